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
#include "utils/log.h"
#include "utils/text.h"

namespace velmoran::modules::cheat {
namespace web_detail {

void kick(ecs::World& world, ecs::Entity entity, const char* reason) {
  world.fetch_mut<ecs::EventChannel<network::KickEvent>>().write(network::kick(entity, reason));
}

// Carries out one command and gives the answer an administrator in the game
// would get (or what was done, for commands that answer nothing there).
std::string run_one(ecs::World& world, authentication::RepositoryBacklog& backlog, CheatRunLists& lists,
                    std::string_view command) {
  const Words words = collect_words(command);
  const std::string_view word = words.front();
  if (word == "ban" && words.size() >= 3) {
    const auto minutes = read_f64(words[2]);
    if (!minutes || std::isnan(*minutes)) return "nothing done: use format ban <name> <minutes>";
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return "Can't find player: " + std::string(words[1]);
    std::string answer = "Player " + found->second + " was kicked (no user id to ban)";
    if (const std::string* user_id = user_id_of(world, found->first)) {
      log_ban(*user_id, *minutes);
      ban_and_store(world, backlog, *user_id, *minutes);
      answer = "Player " + found->second + " was banned for " + std::to_string(whole_minutes(*minutes)) + " minutes";
    }
    kick(world, found->first, "Banned by Administrator");
    return answer;
  }
  if (word == "give" && words.size() >= 3) {
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return "Can't find player " + std::string(words[1]);
    const auto kind = inventory::parse_item_type(words[2]);
    if (!kind || *kind == kCoinKind) return "nothing done: no item " + std::string(words[2]) + " to give";
    std::int32_t count = 1;
    if (words.size() >= 4) {
      if (const auto read = read_i32(words[3])) count = *read;
    }
    if (count < 1 || count > kMaxItemCount) {
      return "nothing done: give 1 to " + std::to_string(kMaxItemCount) + " items at a time";
    }
    auto stack = command_stack(*kind, static_cast<std::uint64_t>(count));
    if (!stack) return "nothing done: no item " + std::string(words[2]) + " to give";
    lists.pending_item_gives.emplace_back(found->first, std::move(*stack));
    return "Player " + found->second + " gets " + std::to_string(count) + " " + std::string(words[2]);
  }
  if (word == "kick" && words.size() >= 2) {
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return "Can't find player " + std::string(words[1]);
    kick(world, found->first, "By Administrator");
    return "Player " + found->second + " was kicked";
  }
  if (word == "unban" && words.size() >= 2) {
    // A banned user is not in the world to be named: the exact user id lifts its ban.
    const std::string typed(words[1]);
    if (world.fetch<admin::BanList>().until.contains(typed)) {
      unban_and_store(world, backlog, typed);
      return "User " + typed + " was unbanned";
    }
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return "Can't find player: " + typed;
    const std::string* user_id = user_id_of(world, found->first);
    if (user_id == nullptr) return "nothing done: player " + found->second + " has no user id";
    unban_and_store(world, backlog, *user_id);
    return "Player " + found->second + " was unbanned";
  }
  if (word == "kick_all" && words.size() >= 2) {
    const auto found = find_player_by_nickname(world, words[1]);
    if (!found) return "Can't find player " + std::string(words[1]);
    std::size_t kicked = 0;
    ecs::join(world.entities(), world.read<teams::NameComponent>())
        .each([&](ecs::Entity entity, const teams::NameComponent& name) {
          if (name.name.value != found->second) return;
          kick(world, entity, "By Administrator");
          ++kicked;
        });
    return std::to_string(kicked) + " players named " + found->second + " were kicked";
  }
  return "nothing done: the web commands are ban <name> <minutes>, give <name> <item> [count], kick <name>, "
         "unban <name or user id> and kick_all <name>";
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
    if (cheat->command.size() > kMaxCommandBytes) {
      VLOG_INFO(kCheatLogTarget, "[WEB][CHEAT] a command of {} bytes is ignored: at most {}", cheat->command.size(),
                kMaxCommandBytes);
      continue;
    }
    // A posted command has nobody to answer: its answer goes into the log.
    std::string line = "[WEB][CHEAT] ";
    append_debug_escaped(line, cheat->command);
    line += " -> ";
    append_debug_escaped(line, web_detail::run_one(world, backlog, lists, cheat->command));
    VLOG_INFO(kCheatLogTarget, "{}", line);
  }
}

}  // namespace velmoran::modules::cheat
