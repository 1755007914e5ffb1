#pragma once
// `chat` (timer "ChatSystem"): the players' open and team chat. Of each
// player's requests of the tick it takes the first `ChatMessageInput` and the
// first `TeamChatMessageInput`; a text over 512 bytes, or one that is empty
// once cleaned, is dropped without an answer. An accepted line goes to the
// chat log (`ChatLog`) and then:
//   - open chat: to the clients that have the speaker in view, and to the
//     scripts of the entities within 5 world units ("on_chat_message" with
//     the speaker and the text); in the trade game mode a line naming a
//     payment word goes back to its writer alone;
//   - team chat (from a speaker with a name and an appearance): to the
//     members of the speaker's team, with the speaker's nickname, colour and
//     whether the speaker is the team's admin; nobody gets it from a player
//     in no team.
// Spectators and other kinds cannot chat.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "core/scripts/calls.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/chat/components.h"
#include "modules/gamemode/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/script/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::chat {

// A longer chat text (either kind) is dropped.
inline constexpr std::size_t kMaxChatInputBytes = 512;
// User-perceived characters kept of an open and of a team chat text.
inline constexpr std::size_t kOpenChatCharacters = 256;
inline constexpr std::size_t kTeamChatCharacters = 255;
// Scripts of entities closer than this to the speaker hear open chat.
inline constexpr float kChatHookRadius = 5.0f;
inline constexpr std::string_view kChatHookFunction = "on_chat_message";

// In the trade game mode an open chat line holding one of these anywhere is
// shown to its writer alone. Line and words are compared in the word
// filter's lookup form (wordsieve::lookup_form), so capitals, look-alike
// letters, invisible characters and marks do not hide a word.
inline constexpr std::array<std::string_view, 5> kTradeModeBlockedWords = {"тинькоф", "сбер", "киви", "рублей",
                                                                           "рубли"};

// An open chat text as it is sent: line and paragraph separators and
// vertical tabs removed, cut to 256 characters, then passed through the word
// filter. The filter sees the text as it will be shown, so a removed
// separator cannot join the halves of a word it let through, nor the cut
// leave a listed word from a longer one.
std::string clean_open_chat_text(std::string_view text);
// A team chat text as it is sent: cut to 255 characters, then filtered.
std::string clean_team_chat_text(std::string_view text);

bool holds_trade_mode_blocked_word(std::string_view text);

class ChatSystem {
 public:
  static constexpr std::string_view name = "chat";
  static constexpr std::string_view timer_name = "ChatSystem";
  using Reads = ecs::Types<id::IdComponent, entities::EntityTypeComponent, TransformComponent, teams::NameComponent,
                           accounts::AppearanceComponent, teams::TeamManager, gamemode::GameModeResource,
                           core::scripts::ScriptContextRef>;
  using Writes = ecs::Types<network::NetworkComponent, network::NetworkBroadcastQueue, script::ScriptBroadcasts,
                            ChatLog, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  void run(ecs::World& world);

 private:
  struct Reply {
    ecs::Entity recipient;
    std::string text;
    std::uint64_t speaker_id = 0;
  };

  void handle_chat_message(ecs::World& world, const network::NetworkComponent& network, ecs::Entity speaker,
                           std::uint64_t speaker_id);
  void handle_team_chat_message(ecs::World& world, const network::NetworkComponent& network, ecs::Entity speaker,
                                std::uint64_t speaker_id);

  // Lines shown to their writer alone, delivered once every player was handled.
  std::vector<Reply> replies_;
};

}  // namespace velmoran::modules::chat
