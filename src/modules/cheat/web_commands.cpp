#include "modules/cheat/web_commands.h"

#include <cmath>
#include <limits>
#include <variant>

#include "core/argconfig/server_settings.h"
#include "core/ecs/join.h"
#include "core/gameworld/web_command.h"
#include "modules/authentication/components.h"
#include "modules/cheat/ban_list.h"
#include "modules/cheat/words.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/components.h"
#include "modules/teams/components.h"

namespace velmoran::modules::cheat {
namespace web_detail {


void kick(ecs::World& world, ecs::Entity entity, const char* reason) {
  world.fetch_mut<ecs::EventChannel<network::KickEvent>>().write(network::kick(entity, reason));
}

void run_one(ecs::World& world, authentication::RepositoryBacklog& backlog, CheatRunLists& lists,
             std::string_view command) {
  if (command.size() > kMaxCommandBytes) return;
  const Words words = collect_words(command);
  const std::string_view word = words.front();
  if (word == "ban" && words.size() >= 3) {
    const auto minutes = read_f64(words[2]);
    if (!minutes || std::isnan(*minutes)) return;
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return;
    if (const std::string* user_id = user_id_of(world, found->first)) {
      log_ban(*user_id, *minutes);
      ban_and_store(world, backlog, *user_id, *minutes);
    }
    kick(world, found->first, "Banned by Administrator");
  } else if (word == "give" && words.size() >= 3) {
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return;
    const auto kind = inventory::parse_item_type(words[2]);
    if (!kind || *kind == kCoinKind) return;
    std::int32_t count = 1;
    if (words.size() >= 4) {
      if (const auto read = read_i32(words[3])) count = *read;
    }
    if (count < 1 || count > kMaxItemCount) return;
    auto stack = command_stack(*kind, static_cast<std::uint64_t>(count));
    if (stack) lists.pending_item_gives.emplace_back(found->first, std::move(*stack));
  } else if (word == "kick" && words.size() >= 2) {
    if (const auto found = find_player_by_nickname(world, words[1])) kick(world, found->first, "By Administrator");
  } else if (word == "unban" && words.size() >= 2) {
    // A banned user is not in the world to be named: the exact user id lifts its ban.
    const std::string typed(words[1]);
    if (world.fetch<admin::BanList>().until.contains(typed)) return unban_and_store(world, backlog, typed);
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return;
    if (const std::string* user_id = user_id_of(world, found->first)) unban_and_store(world, backlog, *user_id);
  } else if (word == "kick_all" && words.size() >= 2) {
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return;
    ecs::join(world.entities(), world.read<teams::NameComponent>())
        .each([&](ecs::Entity entity, const teams::NameComponent& name) {
          if (name.name.value == found->second) kick(world, entity, "By Administrator");
        });
  }
}

}  // namespace web_detail

void run_web_commands(ecs::World& world, authentication::RepositoryBacklog& backlog, CheatRunLists& lists,
                      std::mt19937_64&) {
  const auto* queue = world.try_fetch<core::web_command::WebCommandQueue>();
  if (queue == nullptr) return;
  const std::string& server_secret = world.fetch<SecretAuthKey>().secret;
  for (const auto& command : queue->commands) {
    const auto* cheat = std::get_if<core::web_command::Cheat>(&command);
    if (cheat == nullptr || !core::web_command::web_command_secret_accepted(server_secret, cheat->secret)) continue;
    web_detail::run_one(world, backlog, lists, cheat->command);
  }
}

}  // namespace velmoran::modules::cheat
