#include "modules/cheat/systems/cheat.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "core/gameworld/web_command.h"
#include "modules/authentication/user_cache.h"
#include "modules/cheat/web_commands.h"
#include "modules/cheat/words.h"
#include "modules/inventory/grid.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/network/spawning.h"
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran::modules::cheat {
namespace input_detail {

constexpr std::string_view kAuthWord = "auth";

bool is_switch_text(const Words& words) { return words.size() >= 2 && words[0] == kAuthWord; }

// A text that looks like a mistyped switch ("Auth x", " auth x", "auth\tx"):
// its first word, blanks and tabs trimmed, is "auth" in any letter case. It
// runs no command, and is kept from the executor, whose log would show the code.
bool looks_like_switch(std::string_view text) {
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  if (text.size() < kAuthWord.size()) return false;
  for (std::size_t i = 0; i < kAuthWord.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kAuthWord[i]) return false;
  }
  return text.size() == kAuthWord.size() || text[kAuthWord.size()] == ' ' || text[kAuthWord.size()] == '\t';
}

void replace_badges(ecs::World& world, ecs::Entity entity, authentication::BadgeKind badge) {
  authentication::BadgeComponent badges;
  badges.badges = ReplicatedField<std::vector<authentication::BadgeKind>>({badge}, true, true);
  badges.hide_badges = ReplicatedField<bool>(false, true, true);
  world.write<authentication::BadgeComponent>().insert(entity, std::move(badges));
}

// One player's command messages, copied out before any command runs.
struct Pending {
  ecs::Entity sender;
  std::vector<protos::InputCheatMessage> messages;
};

}  // namespace input_detail
using namespace input_detail;

CheatInputSettings read_cheat_input_settings(const Config& config) {
  CheatInputSettings settings;
  settings.password = config.string_or("server.password", "");
  settings.admin_code_secret = config.string_or("server.admin_code_secret", "");
  settings.roles = read_roles(config);
  settings.commands.level_max = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(config.int_or("entities.player.exp.level_max", 30), 1, std::numeric_limits<std::int32_t>::max()));
  settings.commands.max_nickname_length =
      config.get_uint("server.max_nickname_length").value_or(network::kDefaultMaxNicknameLength);
  return settings;
}

CheatInputSystem::CheatInputSystem(const Config& config) : CheatInputSystem(read_cheat_input_settings(config)) {}

CheatInputSystem::CheatInputSystem(CheatInputSettings settings)
    : settings_(std::move(settings)), random_(std::random_device{}()) {}

void CheatInputSystem::setup(ecs::World& world) {
  if (settings_.password.empty()) {
    VLOG_INFO(kCheatLogTarget, "[STARTUP] server.password is empty: the admin password switch is off");
  } else if (settings_.password.find(' ') != std::string::npos) {
    // "auth <code>" takes the code up to the next blank, so such a password never matches.
    VLOG_WARN(kCheatLogTarget,
              "[STARTUP] server.password holds a blank: \"auth <password>\" reads one word, so the password "
              "switch can never match; choose a password without blanks");
  }
  const auto* web_secret = world.try_fetch<SecretAuthKey>();
  if (web_secret == nullptr || web_secret->secret.empty()) {
    VLOG_INFO(kCheatLogTarget, "[STARTUP] administration and authentication posts are off: set server.auth_secret");
  }
  if (settings_.admin_code_secret.empty()) {
    VLOG_INFO(kCheatLogTarget, "[STARTUP] server.admin_code_secret is empty: the admin access code is off");
  }
}

void CheatInputSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>()) backlog_.flush(channel->sender);
    lists_ = {};
    run_web_commands(world, backlog_, lists_, random_);
    handle_admin_auth(world);
    run_commands(world);
    apply_lists(world);
    lists_ = {};
  });
}

void CheatInputSystem::handle_admin_auth(ecs::World& world) {
  const double now = world.fetch<core::gameworld::Time>().total;
  if (!(now - last_forget_ < SwitchAttempts::kWindowSeconds / 6.0)) {
    attempts_.forget_old(now);
    last_forget_ = now;
  }
  const std::string& map_hash = world.fetch<core::gameworld::Map>().hash;
  const auto& links = world.read<authentication::AuthenticationComponent>();
  std::vector<std::pair<ecs::Entity, authentication::BadgeKind>> switches;
  ecs::join(world.entities(), world.read<network::NetworkComponent>())
      .each([&](ecs::Entity entity, const network::NetworkComponent& network) {
        for (const auto* message : network::received_messages<protos::InputCheatMessage>(network)) {
          if (message->command.size() > kMaxCommandBytes) continue;
          const Words words = collect_words(message->command);
          if (!is_switch_text(words)) continue;
          // Only a signed-in player can switch: the switch is logged by user id.
          const auto* link = links.get(entity);
          if (link == nullptr) continue;
          const std::optional<std::string> no_address;
          const std::optional<std::string>& address = network.connection ? network.connection->address : no_address;
          const auto verdict = attempts_.judge(link->user_id, address, now);
          if (verdict == SwitchAttempts::Verdict::refused_newly) {
            VLOG_WARN(kCheatLogTarget,
                      "[USER][CHEAT] admin switch attempts of {} from {} are refused: {} failed within a minute",
                      debug_text(link->user_id), address ? *address : std::string("unknown_ip"),
                      SwitchAttempts::kMaxFailures);
          }
          if (verdict != SwitchAttempts::Verdict::check) continue;
          const std::string_view code = words[1];
          std::optional<authentication::BadgeKind> badge;
          if (!settings_.password.empty() &&
              core::web_command::web_command_secret_accepted(settings_.password, code)) {
            badge = kAdministratorBadge;
          } else if (check_admin_code(code, map_hash, settings_.admin_code_secret)) {
            badge = kDeveloperBadge;
          }
          if (!badge) {
            attempts_.record_failure(link->user_id, address, now);
            continue;
          }
          VLOG_INFO(kCheatLogTarget, "[USER][CHEAT] {} switched to {} mode", debug_text(link->user_id),
                    *badge == kAdministratorBadge ? "admin" : "developer");
          switches.emplace_back(entity, *badge);
        }
      });
  for (const auto& [entity, badge] : switches) replace_badges(world, entity, badge);
}

void CheatInputSystem::run_commands(ecs::World& world) {
  std::vector<Pending> pending;
  ecs::join(world.entities(), world.read<network::NetworkComponent>(), world.read<authentication::BadgeComponent>(),
            world.read<inventory::InventoryComponent>(), world.read<character::SpeedComponent>())
      .each([&](ecs::Entity entity, const network::NetworkComponent& network, const authentication::BadgeComponent&,
                const inventory::InventoryComponent&, const character::SpeedComponent&) {
        Pending entry{entity, {}};
        for (const auto* message : network::received_messages<protos::InputCheatMessage>(network)) {
          if (message->command.size() > kMaxCommandBytes) continue;
          // The switch, and what looks like a mistyped one, never reach the
          // executor, whose log would show the code.
          if (looks_like_switch(message->command)) continue;
          entry.messages.push_back(*message);
        }
        if (!entry.messages.empty()) pending.push_back(std::move(entry));
      });
  const auto& admin_ids = world.fetch<AdminList>().ids;
  for (const Pending& entry : pending) {
    for (const protos::InputCheatMessage& message : entry.messages) {
      if (!world.is_alive(entry.sender)) break;
      const auto* link = world.get<authentication::AuthenticationComponent>(entry.sender);
      authentication::CachedUser* record =
          link != nullptr ? authentication::user_cache_lookup(world.fetch_mut<authentication::AuthCache>(), link->user_id)
                          : nullptr;
      CheatCommandContext context{world,           entry.sender,       record,  link ? &link->user_id : nullptr,
                                  settings_.roles, admin_ids,          settings_.commands,
                                  lists_,          backlog_,           random_};
      execute_cheat_command(context, CheatMessage{message.command, message.x, message.y});
    }
  }
}

void CheatInputSystem::apply_lists(ecs::World& world) {
  auto& inventories = world.write<inventory::InventoryComponent>();
  for (auto& [entity, stack] : lists_.pending_item_gives) {
    auto* inventory = world.is_alive(entity) ? inventories.get_mut(entity) : nullptr;
    // What does not fit is lost.
    if (inventory != nullptr) (void)inventory::put_items_into_inventory(*inventory, std::move(stack));
  }
  for (const ecs::Entity entity : lists_.inventories_to_clear) {
    auto* inventory = world.is_alive(entity) ? inventories.get_mut(entity) : nullptr;
    if (inventory == nullptr) continue;
    inventory->grid.is_dirty = true;
    for (auto& slot : inventory->grid.slots) {
      slot.stack.reset();
      slot.is_dirty = true;
    }
    inventory->cursor.set({});
    inventory->hat_slot.set({});
    inventory->shield_slot.set({});
  }
  auto& networks = world.write<network::NetworkComponent>();
  for (CheatAnswer& entry : lists_.command_answers) {
    auto* network = world.is_alive(entry.recipient) ? networks.get_mut(entry.recipient) : nullptr;
    if (network == nullptr) continue;
    protos::RPCSystemMessage message;
    message.message = std::move(entry.text);
    network::queue_message(*network, std::move(message));
  }
}

}  // namespace velmoran::modules::cheat
