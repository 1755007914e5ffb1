// The account, inventory and progress commands: ban, unban, kick, give,
// item, drop, the four item sets, clearitems, level, exp and the two coin
// commands.
#include <array>
#include <cmath>
#include <random>

#include "backend_client/account_operations.h"
#include "modules/authentication/components.h"
#include "modules/authentication/repository.h"
#include "modules/authentication/unlocks.h"
#include "modules/cheat/ban_list.h"
#include "modules/cheat/executor.h"
#include "modules/cheat/words.h"
#include "modules/drop/components.h"
#include "modules/experience/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::cheat {
namespace account_detail {


constexpr std::array<std::string_view, 23> kHats = {
    "propellerhat", "bushhat",   "cowhat",      "speedhat",   "lamphat",    "furhat",    "bonehat",    "spikehat",
    "crownhat",     "druidhat",  "vampirehat",  "bearhat",    "techhat",    "touristhat", "thiefhat",  "jasonhat",
    "pumpkinhat",   "shooterhat", "sonichat",   "rockethat",  "medicinehat", "santahat", "cactushat"};
constexpr std::array<std::string_view, 6> kShields = {"simpleshield", "goldenshield",  "darkshield",
                                                      "spikeshield",  "diamondshield", "reflectshield"};
constexpr std::array<std::string_view, 36> kWeapons = {
    "sword",       "bow",           "arrow",      "axe",         "club",          "hammer",
    "fireball",    "boneclub",      "goldenbow",  "katana",      "extinguisher",  "goldenaxe",
    "darksword",   "fireballweapon", "goldenhammer", "machete",  "vikingaxe",     "boomerang",
    "fryingpane",  "batwithnails",  "crowbar",    "lasersword",  "spit",          "spear",
    "pickaxe",     "goldenpickaxe", "goldensword", "darkboomerang", "darkthrowingknife", "snowball",
    "darkspear",   "diamondaxe",    "diamondpickaxe", "magicwand", "magicball",    "tool"};
constexpr std::array<std::string_view, 11> kResources = {"log",     "web",     "goldore",    "rock",
                                                         "dust",    "feather", "meat",       "diamond",
                                                         "darkmatter", "fur",  "bone"};


void write_kick(ecs::World& world, ecs::Entity entity, std::string reason) {
  world.fetch_mut<ecs::EventChannel<network::KickEvent>>().write(network::kick(entity, std::move(reason)));
}

// A count word of the item commands: absent or unreadable gives 1; a read
// count outside 1-10,000 refuses the command.
std::optional<std::int32_t> item_count(const Words& words, std::size_t at) {
  if (words.size() <= at) return 1;
  const auto count = read_i32(words[at]);
  if (!count) return 1;
  if (*count < 1 || *count > kMaxItemCount) return std::nullopt;
  return count;
}

void put_into_sender(CheatCommandContext& context, inventory::ItemType kind, std::uint64_t count) {
  auto* inventory = context.world.get_mut<inventory::InventoryComponent>(context.sender);
  if (inventory == nullptr) return;
  auto stack = command_stack(kind, count);
  // What does not fit is lost.
  if (stack) (void)inventory::put_items_into_inventory(*inventory, std::move(*stack));
}

template <std::size_t N>
void give_set(CheatCommandContext& context, const std::array<std::string_view, N>& names, std::uint64_t count) {
  for (const std::string_view name : names) {
    const auto kind = inventory::parse_item_type(name);
    if (kind) put_into_sender(context, *kind, count);
  }
}

void ban(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 3) return;
  const auto minutes = read_f64(words[2]);
  // NaN minutes would answer "banned" while the entry blocks nothing.
  if (!minutes || std::isnan(*minutes)) return;
  const auto found = find_player_by_nickname(context.world, words[1]);
  if (!found) return answer(context, "Can't find player: " + std::string(words[1]));
  if (const std::string* user_id = user_id_of(context.world, found->first)) {
    log_ban(*user_id, *minutes);
    ban_and_store(context.world, context.backlog, *user_id, *minutes);
    answer(context, "Player " + found->second + " was banned for " + std::to_string(whole_minutes(*minutes)) +
                        " minutes");
  }
  write_kick(context.world, found->first, "Banned by Administrator");
}

void unban(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  // A banned user is not in the world to be named: the exact user id lifts its ban.
  const std::string typed(words[1]);
  if (context.world.fetch<admin::BanList>().until.contains(typed)) {
    unban_and_store(context.world, context.backlog, typed);
    return answer(context, "User " + typed + " was unbanned");
  }
  const auto found = find_player_by_nickname(context.world, words[1]);
  if (!found) return answer(context, "Can't find player: " + typed);
  if (const std::string* user_id = user_id_of(context.world, found->first)) {
    unban_and_store(context.world, context.backlog, *user_id);
    answer(context, "Player " + found->second + " was unbanned");
  }
}

void kick(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto found = find_player_by_nickname(context.world, words[1]);
  if (!found) return answer(context, "Can't find player " + std::string(words[1]));
  write_kick(context.world, found->first, "By Administrator");
  answer(context, "Player " + found->second + " was kicked");
}

void give(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto found = find_player_by_nickname(context.world, words[1]);
  if (!found || words.size() < 3) return;
  const auto kind = inventory::parse_item_type(words[2]);
  if (!kind || *kind == kCoinKind) return;
  const auto count = item_count(words, 3);
  if (!count) return;
  auto stack = command_stack(*kind, static_cast<std::uint64_t>(*count));
  if (stack) context.lists.pending_item_gives.emplace_back(found->first, std::move(*stack));
}

void item(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto kind = inventory::parse_item_type(words[1]);
  if (!kind) return;
  if (*kind == kCoinKind) {
    // Coins only with the confirmation count, read from the command.
    if (words.size() < 3 || read_i32(words[2]) != kCoinConfirmation) return;
    return put_into_sender(context, *kind, kCoinConfirmation);
  }
  const auto count = item_count(words, 2);
  if (count) put_into_sender(context, *kind, static_cast<std::uint64_t>(*count));
}

void drop(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto kind = inventory::parse_item_type(words[1]);
  if (!kind || *kind == kCoinKind) return;
  const auto count = item_count(words, 2);
  if (!count) return;
  const auto* transform = context.world.get<TransformComponent>(context.sender);
  if (transform == nullptr) return;
  auto first = command_stack(*kind, 1, false);
  if (!first) return;
  // A kind whose record allows no stack at all still drops one item a stack.
  const std::uint64_t limit = std::max<std::uint64_t>(first->stack_limit(), 1);
  const Vec2 at = transform->position.value;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto& drops = context.world.fetch_mut<ecs::EventChannel<drop::DropEvent>>();
  for (std::uint64_t left = static_cast<std::uint64_t>(*count); left > 0;) {
    const std::uint64_t n = std::min(left, limit);
    auto stack = command_stack(*kind, n, false);
    drop::DropEvent event;
    event.stack = std::move(*stack);
    event.entity = context.sender;
    event.position = {at.x, at.y};
    const float dx = unit(context.random) - 0.5f;
    const float dy = unit(context.random) - 0.5f;
    event.direction = {dx, dy};
    drops.write(std::move(event));
    left -= n;
  }
}

void hats(CheatCommandContext& context, const CheatMessage&, const Words&) { give_set(context, kHats, 1); }
void shields(CheatCommandContext& context, const CheatMessage&, const Words&) { give_set(context, kShields, 1); }
void weapons(CheatCommandContext& context, const CheatMessage&, const Words&) { give_set(context, kWeapons, 1); }
void resources(CheatCommandContext& context, const CheatMessage&, const Words&) {
  give_set(context, kResources, 500);
}

void clearitems(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto found = find_player_by_nickname(context.world, words[1]);
  if (found) context.lists.inventories_to_clear.push_back(found->first);
}

void level(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto n = read_i32(words[1]);
  // Rank and unlock loops run once per level: the cap bounds them.
  if (!n || *n < 1 || *n > context.settings.level_max) return;
  if (auto* record = context.sender_record; record != nullptr && !record->rank_sync_in_flight) {
    record->best_level = *n;
    record->best_experience = 0;
    record->best_entity = context.sender;
    record->progress_state = 2;
  }
  if (auto* experience = context.world.get_mut<experience::ExperienceComponent>(context.sender)) {
    experience->level.set(*n);
    experience->current_exp.set(0);
  }
}

void exp(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  const auto n = read_i32(words[1]);
  if (!n) return;
  auto* channel = context.world.try_fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();
  if (channel == nullptr) return;
  experience::ExperienceEvent event;
  event.kind = experience::ExperienceKind::Direct;
  event.amount = *n;
  event.entity = context.sender;
  channel->write(event);
}

void coins(CheatCommandContext& context, const Words& words, bool set) {
  if (words.size() < 2) return;
  const auto n = read_i32(words[1]);
  if (!n || context.sender_record == nullptr) return;
  const auto* channel = context.world.try_fetch<authentication::RepositoryChannel>();
  if (channel == nullptr) return;
  authentication::request::ChangeCoins request;
  request.uid = context.sender_record->data.id;
  request.session_token = context.sender_record->data.session_token;
  request.entity = context.sender;
  request.amount = *n;
  request.set = set;
  // An addition carries its own id, so a repeated delivery adds once.
  if (!set) request.operation_id = backend::new_operation_id();
  (void)context.backlog.send(channel->sender, std::move(request));
}
void set_coins(CheatCommandContext& context, const CheatMessage&, const Words& words) { coins(context, words, true); }
void change_coins(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  coins(context, words, false);
}

// "unlock [name] what": an item kind, else an entity kind (a building), else
// a skin number; the unlock handler applies it to the target's account,
// tells its clients without the news mark and stores it.
void unlock(CheatCommandContext& context, const CheatMessage&, const Words& words) {
  if (words.size() < 2) return;
  ecs::Entity target = context.sender;
  std::string_view what = words[1];
  if (words.size() >= 3) {
    const auto found = find_player_by_nickname(context.world, words[1]);
    if (!found) return;
    target = found->first;
    what = words[2];
  }
  std::optional<authentication::Unlockable> unlockable;
  if (const auto kind = inventory::parse_item_type(what)) {
    unlockable = authentication::unlockable::Item{*kind};
  } else if (const auto building = entities::parse_entity_type(what)) {
    unlockable = authentication::unlockable::Building{*building};
  } else if (const auto skin = read_i32(what)) {
    unlockable = authentication::unlockable::Skin{*skin};
  }
  if (!unlockable) return;
  auto* channel = context.world.try_fetch_mut<ecs::EventChannel<authentication::UnlockEvent>>();
  if (channel != nullptr) channel->write(authentication::UnlockEvent{*unlockable, target, false, true});
}

inline constexpr CheatCommand kAccountCommands[] = {
    {"exp", false, exp},
    {"ban", true, ban},
    {"give", false, give},
    {"kick", false, kick},
    {"drop", false, drop},
    {"item", false, item},
    {"hats", false, hats},
    {"level", false, level},
    {"unban", false, unban},
    {"weapons", false, weapons},
    {"shields", false, shields},
    {"set_coins", false, set_coins},
    {"resources", false, resources},
    {"clearitems", false, clearitems},
    {"unlock", false, unlock},
    {"change_coins", false, change_coins},
};

}  // namespace account_detail

std::span<const CheatCommand> account_commands() { return account_detail::kAccountCommands; }

}  // namespace velmoran::modules::cheat
