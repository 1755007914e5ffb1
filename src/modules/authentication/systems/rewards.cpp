#include "backend_client/account_operations.h"
#include "modules/authentication/systems/rewards.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <variant>

#include "core/gameworld/system_registry.h"
#include "modules/authentication/user_cache.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/item_stack.h"
#include "utils/log.h"

namespace velmoran::modules::authentication {
namespace {

constexpr std::string_view kRewardLogTarget = "velmoran::modules::authentication::reward";
constexpr std::string_view kRewardReason = "backend_reward";

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

std::string describe_rewards(const Outcome<std::vector<Reward>>& outcome) {
  switch (outcome.state) {
    case OutcomeState::empty: return "Empty";
    case OutcomeState::failed: return "Failed";
    case OutcomeState::done: break;
  }
  std::string out = "Done([";
  for (std::size_t i = 0; i < outcome.value.size(); ++i) {
    if (i != 0) out += ", ";
    out += describe_reward(outcome.value[i]);
  }
  out += "])";
  return out;
}

void refuse(const Reward& reward, std::string_view why) {
  VLOG_ERROR(kRewardLogTarget, "Can't give reward data: {}, err: {}", reward.data, why);
}

bool is_live_player(const ecs::World& world, ecs::Entity entity) {
  if (!world.is_alive(entity)) return false;
  const auto* kind = world.get<entities::EntityTypeComponent>(entity);
  return kind != nullptr && kind->kind == entities::EntityType::Player;
}

// The first live player entity of the account, in its list's order.
std::optional<ecs::Entity> live_player_of(const ecs::World& world, const AuthCache& cache, std::string_view uid) {
  for (const ecs::Entity entity : user_entities_lookup(cache, uid)) {
    if (is_live_player(world, entity)) return entity;
  }
  return std::nullopt;
}

// The owner and source texts of a stack given to `entity`.
void attribute(const ecs::World& world, ecs::Entity entity, inventory::ItemStack& stack) {
  const auto* link = world.is_alive(entity) ? world.get<AuthenticationComponent>(entity) : nullptr;
  if (link == nullptr) return;
  if (stack.item.personal) stack.lock_hash = inventory::owner_tag(link->user_id);
  stack.source = link->user_id;
}

}  // namespace

RewardSystem::RewardSystem(const Config& config)
    : RewardSystem(config.f32_or("inventory.drop_speed", 0.0f)) {}

RewardSystem::RewardSystem(float drop_speed, const inventory::ItemsDatabase* database)
    : drop_speed_(drop_speed), database_(database) {
  VLOG_INFO(kRewardLogTarget,
            "[STARTUP] Rewards come only from a remote repository, which this server does not have, and no "
            "\"reward\" notification arrives (no publish/subscribe link)");
}

void RewardSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!notify_reader_) {
      notify_reader_ = world.fetch_mut<ecs::EventChannel<accounts::PubSubIncomingEvent>>().register_reader();
    }
    if (!spawn_reader_) {
      spawn_reader_ = world.fetch_mut<ecs::EventChannel<network::PlayerSpawnedEvent>>().register_reader();
    }
    if (const auto* channel = world.try_fetch<RepositoryChannel>()) backlog_.flush(channel->sender);
    take_notifications(world);
    take_spawns(world);
    take_answers(world);
  });
}

void RewardSystem::ask(ecs::World& world, const std::string& uid, const std::string& session_token,
                       ecs::Entity entity) {
  asked_[entity] = uid;
  if (const auto* channel = world.try_fetch<RepositoryChannel>()) {
    (void)backlog_.send(channel->sender, request::TakeRewards{uid, session_token, entity});
  }
}

void RewardSystem::take_notifications(ecs::World& world) {
  const auto events = world.fetch<ecs::EventChannel<accounts::PubSubIncomingEvent>>().read(*notify_reader_);
  auto& cache = world.fetch_mut<AuthCache>();
  for (const accounts::PubSubIncomingEvent& event : events) {
    if (event.channel != "reward") continue;
    auto notify = read_reward_user_notify(event.data);
    if (!notify) continue;
    const auto found = cache.users.find(notify->uid);
    if (found == cache.users.end()) continue;
    if (const auto player = live_player_of(world, cache, notify->uid)) {
      ask(world, found->second.data.id, found->second.data.session_token, *player);
    }
  }
}

void RewardSystem::take_spawns(ecs::World& world) {
  const auto spawns = world.fetch<ecs::EventChannel<network::PlayerSpawnedEvent>>().read(*spawn_reader_);
  for (const network::PlayerSpawnedEvent& spawn : spawns) {
    if (!spawn.user) continue;
    ask(world, spawn.user->id, spawn.user->session_token, spawn.entity);
  }
}

// Coins go to the account, never out of it: a count outside 0..2^31-1 is
// refused by the caller before this. The account is the entity's, or the
// one its rewards were asked for when the entity is gone.
void RewardSystem::give_coins(ecs::World& world, ecs::Entity entity, const std::string& uid, std::int64_t count) {
  if (count == 0 || uid.empty()) return;
  auto& cache = world.fetch_mut<AuthCache>();
  std::string session_token;
  if (const auto found = cache.users.find(uid); found != cache.users.end()) {
    session_token = found->second.data.session_token;
  }
  const auto* channel = world.try_fetch<RepositoryChannel>();
  if (channel == nullptr) return;
  (void)backlog_.send(channel->sender, request::ChangeCoins{uid, std::move(session_token), entity,
                                                            static_cast<std::int32_t>(count), false,
                                                            backend::new_operation_id()});
}

// The second pass of a quest reward: each entry named after a weapon skin
// unlocks that skin for the account, is worn at once and, when the skin's
// item is in hand, shows on it.
void RewardSystem::give_weapon_skins(ecs::World& world, ecs::Entity receiver,
                                     const std::unordered_map<std::string, std::int32_t>& entries) {
  const auto* skins = world.try_fetch<appearance::WeaponSkins>();
  if (skins == nullptr || skins->entries.empty()) return;
  auto& unlocks = world.fetch_mut<ecs::EventChannel<UnlockEvent>>();
  const bool alive = world.is_alive(receiver);
  for (const auto& [entry_name, value] : entries) {
    if (value == 0) continue;
    const auto skin = skins->entries.find(entry_name);
    if (skin == skins->entries.end()) continue;
    const inventory::ItemType kind = skin->second.item_type;
    const std::int32_t number = skin->second.id;
    unlocks.write(UnlockEvent{unlockable::ItemSkin{kind, number}, receiver, false, true});
    if (!alive) continue;
    if (auto* appearance = world.get_mut<accounts::AppearanceComponent>(receiver)) {
      appearance->weapon_skins[kind] = number;
    }
    if (auto* inventory = world.get_mut<inventory::InventoryComponent>(receiver);
        inventory != nullptr && inventory->active_item_type.get() == kind) {
      inventory->active_item_skin_idx.set(static_cast<std::uint32_t>(number));
    }
  }
}

void RewardSystem::take_answers(ecs::World& world) {
  const auto& answers = world.fetch<ResponseQueue>().answers;
  if (answers.empty()) return;
  const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
  auto& cache = world.fetch_mut<AuthCache>();
  auto& analytics = world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
  auto& adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>();
  for (const RepositoryResponse& answer : answers) {
    const auto* rewards = std::get_if<response::Rewards>(&answer);
    if (rewards == nullptr) continue;
    print_line("Rewards taken: " + describe_rewards(rewards->rewards));

    // Whose rewards these are: the named entity's account, or the account
    // they were asked for; and who receives the items: the named entity
    // while it lives, else that account's live player.
    const ecs::Entity named = rewards->entity;
    std::string uid;
    if (const auto asked = asked_.find(named); asked != asked_.end()) {
      uid = asked->second;
      asked_.erase(asked);
    }
    ecs::Entity receiver = named;
    if (const auto* link = world.is_alive(named) ? world.get<AuthenticationComponent>(named) : nullptr) {
      uid = link->user_id;
    } else if (!uid.empty()) {
      if (const auto player = live_player_of(world, cache, uid)) receiver = *player;
    }
    if (!rewards->rewards.is_done()) continue;

    // What the account has no live player to take now is kept for its next spawn.
    const bool has_receiver = world.is_alive(receiver) && world.has<inventory::InventoryComponent>(receiver);
    std::vector<Reward> kept;
    for (const Reward& reward : rewards->rewards.value) {
      print_line("Reward: " + describe_reward(reward));
      if (reward.ty == "coins") {
        auto coins = read_coin_reward(reward.data);
        if (!coins) continue;
        if (coins->count < 0 || coins->count > std::numeric_limits<std::int32_t>::max()) {
          refuse(reward, "a coin count outside 0..2147483647");
          continue;
        }
        analytics.write(accounts::AnalyticsEvent{
            named, "player_get_reward", {{"item_type", "coins"}, {"count", std::to_string(coins->count)}}});
        give_coins(world, receiver, uid, coins->count);
      } else if (reward.ty == "item") {
        auto item = read_item_reward(reward.data);
        if (!item) {
          VLOG_ERROR(kRewardLogTarget, "Can't parse reward data: {}, err: {}", reward.data, item.error());
          continue;
        }
        if (item->id < 0 || item->id > std::numeric_limits<std::uint32_t>::max()) continue;
        const inventory::ItemType kind = inventory::item_type_from_index(static_cast<std::uint32_t>(item->id));
        if (kind == inventory::kNoItem) continue;
        if (item->count < 0) continue;  // gives nothing, and never takes
        if (item->count > kMaxRewardItems) {
          refuse(reward, "an item count above 10000");
          continue;
        }
        if (!has_receiver) {
          kept.push_back(reward);
          continue;
        }
        // A kind the items settings do not configure has no stack to make.
        std::optional<inventory::ItemInfo> info = inventory::find_item_record_in(database, kind);
        if (!info) continue;
        analytics.write(accounts::AnalyticsEvent{
            receiver,
            "player_get_reward",
            {{"item_type", std::string(inventory::item_type_name(kind))}, {"count", std::to_string(item->count)}}});
        if (item->count == 0) continue;
        const auto count = static_cast<std::uint64_t>(item->count);
        if (info->stack == 1) {
          for (std::uint64_t i = 0; i < count; ++i) {
            inventory::ItemStack stack = inventory::make_item_stack(*info, 1);
            attribute(world, receiver, stack);
            adds.write(inventory::InventoryAddEvent{std::move(stack), std::string(kRewardReason), receiver, true});
          }
        } else {
          inventory::ItemStack stack = inventory::make_item_stack(std::move(*info), count);
          attribute(world, receiver, stack);
          adds.write(inventory::InventoryAddEvent{std::move(stack), std::string(kRewardReason), receiver, true});
        }
      } else if (reward.ty == "quest") {
        print_line("Try to deserialize quest reward");
        auto entries = read_quest_reward(reward.data);
        if (!entries) continue;
        // The coins go to the account now; the rest waits for the player.
        std::unordered_map<std::string, std::int32_t> for_later;
        for (const auto& [entry_name, value] : *entries) {
          auto kind = inventory::parse_item_type(entry_name);
          if (!kind) continue;
          print_line("Rewarding");
          if (*kind == inventory::item::Coin) {
            if (value < 0) {
              refuse(reward, "a coin count outside 0..2147483647");
              continue;
            }
            give_coins(world, receiver, uid, value);
            continue;
          }
          if (value <= 0) continue;
          if (value > kMaxRewardItems) {
            refuse(reward, "an item count above 10000");
            continue;
          }
          if (!has_receiver) {
            for_later[entry_name] = value;
            continue;
          }
          auto* inventory = world.get_mut<inventory::InventoryComponent>(receiver);
          std::optional<inventory::ItemInfo> info = inventory::find_item_record_in(database, *kind);
          if (!info) continue;
          inventory::ItemStack stack = inventory::make_item_stack(std::move(*info), static_cast<std::uint64_t>(value));
          attribute(world, receiver, stack);
          std::optional<inventory::ItemStack> rest = inventory::put_items_into_inventory(*inventory, std::move(stack));
          if (!rest) continue;
          const auto* transform = world.get<TransformComponent>(receiver);
          if (transform == nullptr) continue;
          const float angle = transform->rotation.value;
          world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().write(drop::DropEvent{
              std::move(*rest), receiver, drop::Vec2f{transform->position.value.x, transform->position.value.y},
              drop::Vec2f{std::cos(angle) * drop_speed_, std::sin(angle) * drop_speed_}});
        }
        if (!has_receiver) {
          // The entries named after weapon skins wait too.
          for (const auto& [entry_name, value] : *entries) {
            if (!inventory::parse_item_type(entry_name) && value != 0) for_later[entry_name] = value;
          }
          if (!for_later.empty()) kept.push_back(Reward{reward.uid, reward.ty, write_quest_reward(for_later)});
          continue;
        }
        give_weapon_skins(world, receiver, *entries);
      }
    }
    keep(world, uid, std::move(kept));
  }
}

void RewardSystem::keep(ecs::World& world, const std::string& uid, std::vector<Reward> rewards) {
  if (rewards.empty()) return;
  const auto* channel = world.try_fetch<RepositoryChannel>();
  if (uid.empty() || channel == nullptr) {
    VLOG_ERROR(kRewardLogTarget, "{} rewards have no player and no account to be kept for", rewards.size());
    return;
  }
  std::string session_token;
  if (const auto found = world.fetch<AuthCache>().users.find(uid); found != world.fetch<AuthCache>().users.end()) {
    session_token = found->second.data.session_token;
  }
  VLOG_INFO(kRewardLogTarget, "{} rewards of {} kept for its next spawn", rewards.size(), uid);
  (void)backlog_.send(channel->sender, request::KeepRewards{uid, std::move(session_token), std::move(rewards)});
}

}  // namespace velmoran::modules::authentication
