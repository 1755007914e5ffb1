// Open and team chat: which lines are taken, how they are cleaned, who gets
// them (through the real send pass), and what the chat log and nearby
// scripts are given.
#include "modules/chat/systems/chat.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/scripts/context.h"
#include "modules/chat/chat_fixture.h"

namespace velmoran::modules::chat {
namespace chat_cases {

using chat_testing::ChatWorld;
using chat_testing::Heard;
using chat_testing::TestClient;

const std::string kThumb = "\U0001F44D\U0001F3FD";  // one emoji of two code points
std::string repeat(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(ChatText, IsCleanedAsItWillBeShown) {
  struct Case {
    const char* name;
    bool team;
    std::string text;
    std::string cleaned;
  };
  const Case cases[] = {
      {"300 Latin letters keep 256", false, std::string(300, 'a'), std::string(256, 'a')},
      {"300 emoji keep 256 whole", false, repeat(kThumb, 300), repeat(kThumb, 256)},
      {"team chat keeps 255", true, std::string(300, 'a'), std::string(255, 'a')},
      {"a listed word is masked", false, "you fuck", "you ****"},
      {"a line separator cannot split a listed word", false, "fu\u2028ck you", "**** you"},
      {"vertical tabs and paragraph separators go too", false, "a\vb\u2029c", "abc"},
      {"only line separators leave nothing", false, "\u2028\u2028", ""},
      {"team chat keeps line separators", true, "\u2028", "\u2028"},
      {"line feeds stay", false, "a\nb", "a\nb"},
      {"the cut cannot leave a listed word", false, std::string(251, 'a') + " shitty", std::string(251, 'a') + " ****"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.team ? clean_team_chat_text(c.text) : clean_open_chat_text(c.text), c.cleaned) << c.name;
  }
}

TEST(Chat, OpenChatIsTakenUpTo512BytesAndWhenSomethingIsLeft) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> heard;  // none: dropped, and not logged
  };
  const Case cases[] = {
      {"512 bytes", std::string(512, 'a'), std::string(256, 'a')},
      {"513 bytes", std::string(513, 'a'), std::nullopt},
      {"300 emoji are 2,400 bytes", repeat(kThumb, 300), std::nullopt},
      {"a listed word in 300 bytes", "fuck " + std::string(295, 'a'), "**** " + std::string(251, 'a')},
      {"only line separators", "\u2028\u2028\u2028", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChatWorld w;
    TestClient speaker = w.player("Ann");
    TestClient viewer = w.player("Bob");
    w.sees(viewer, speaker);
    w.say(speaker, c.text);
    w.tick();
    const std::vector<Heard> heard = w.heard(viewer);
    if (!c.heard) {
      EXPECT_TRUE(heard.empty());
      EXPECT_TRUE(w.log().lines.empty());
      continue;
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, speaker.id);
    EXPECT_EQ(heard[0].message, *c.heard);
    ASSERT_EQ(w.log().lines.size(), 1u);
    EXPECT_EQ(w.log().text_of(w.log().lines[0]), *c.heard);
    EXPECT_FALSE(w.log().lines[0].is_team);
  }
}

TEST(Chat, OpenChatReachesTheClientsThatHaveTheSpeakerInView) {
  ChatWorld w;
  TestClient speaker = w.player("Ann", {20.0f, 20.0f});
  TestClient viewer = w.player("Bob", {100.0f, 100.0f});
  TestClient neighbour = w.player("Cid", {21.0f, 20.0f});  // close by, but without the speaker in view
  w.sees(viewer, speaker);
  w.say(speaker, "hello");
  w.tick();
  ASSERT_EQ(w.heard(viewer).size(), 1u);
  EXPECT_TRUE(w.heard(neighbour).empty());
  EXPECT_TRUE(w.heard(speaker).empty());
}

TEST(Chat, OnlyThePlayersFirstLineOfEachKindIsTaken) {
  ChatWorld w;
  TestClient speaker = w.player("Ann");
  TestClient viewer = w.player("Bob");
  w.sees(viewer, speaker);
  w.team(7, {&speaker, &viewer});
  w.say(speaker, std::string(513, 'a'));  // the first open line, dropped for its length
  w.say_to_team(speaker, "team one");
  w.say(speaker, "second");
  w.say_to_team(speaker, "team two");
  // A message of the open chat's kind that holds another content comes first
  // for the second player: it counts as that player's line, and is dropped.
  w.net.network(viewer).received.push_back(
      network::AnyMessage{protos::ChatMessageInput::kMessageType, std::make_unique<protos::Ping>()});
  w.say(viewer, "from bob");
  w.tick();
  const std::vector<Heard> heard = w.heard(viewer);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].message, "team one");
  EXPECT_TRUE(heard[0].team);
  ASSERT_EQ(w.log().lines.size(), 1u);
  EXPECT_TRUE(w.log().lines[0].is_team);
}

TEST(Chat, OpenChatComesBeforeTeamChatOfTheSameTick) {
  ChatWorld w;
  TestClient speaker = w.player("Ann");
  w.say_to_team(speaker, "team");
  w.say(speaker, "open");
  w.tick();
  ASSERT_EQ(w.log().lines.size(), 2u);
  EXPECT_EQ(w.log().text_of(w.log().lines[0]), "open");
  EXPECT_EQ(w.log().text_of(w.log().lines[1]), "team");
}

TEST(Chat, SpectatorsCannotChat) {
  ChatWorld w;
  TestClient speaker = w.player("Ann");
  TestClient viewer = w.player("Bob");
  w.sees(viewer, speaker);
  w.world().get_mut<entities::EntityTypeComponent>(speaker.entity)->kind = entities::EntityType::Spectator;
  w.say(speaker, "hello");
  w.say_to_team(speaker, "hello");
  w.tick();
  EXPECT_TRUE(w.heard(viewer).empty());
  EXPECT_TRUE(w.log().lines.empty());
}

TEST(Chat, InTheTradeModeAPaymentWordReachesOnlyItsWriter) {
  struct Case {
    gamemode::GameMode mode;
    const char* text;
    bool private_line;
  };
  const Case cases[] = {
      {gamemode::GameMode::Trade, "Кину на СБЕР, ок?", true},
      {gamemode::GameMode::Trade, "за 100 РУБЛЕЙ", true},
      {gamemode::GameMode::Trade, "trade wood for stone", false},
      {gamemode::GameMode::Standard, "Кину на СБЕР, ок?", false},
      // The words are looked for in the word filter's lookup form.
      {gamemode::GameMode::Trade, "pay me 100 \u0440\u0443\u0431\u043b" "e\u0439 now", true},  // a Latin e
      {gamemode::GameMode::Trade, "на с\u200Bбер", true},                     // a zero-width space
      {gamemode::GameMode::Trade, "КИВu\u0306", true},                       // a Latin u with a breve for и
      {gamemode::GameMode::Trade, "рублеи\u0306", true},                     // a decomposed й
      {gamemode::GameMode::Trade, "kiwi fruit", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ChatWorld w;
    w.world().fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    TestClient speaker = w.player("Ann");
    TestClient viewer = w.player("Bob");
    w.sees(viewer, speaker);
    w.say(speaker, c.text);
    w.tick();
    EXPECT_EQ(w.heard(viewer).size(), c.private_line ? 0u : 1u);
    const std::vector<Heard> own = w.heard(speaker);
    if (c.private_line) {
      ASSERT_EQ(own.size(), 1u);
      EXPECT_EQ(own[0].message, c.text);
      EXPECT_EQ(own[0].id, speaker.id);
    } else {
      EXPECT_TRUE(own.empty());
    }
    EXPECT_EQ(w.log().lines.size(), 1u) << "the line is logged either way";
  }
}

TEST(TeamChat, ReachesTheTeamWithTheSpeakersNameColourAndRank) {
  ChatWorld w;
  TestClient admin = w.player("Ann", {20.0f, 20.0f}, 1.0f);
  TestClient member = w.player("Bob", {20.0f, 20.0f}, 3.5f);
  TestClient outsider = w.player("Cid");
  w.team(5, {&admin, &member});
  w.sees(outsider, member);
  w.say_to_team(member, "hi team");
  w.tick();
  for (TestClient* client : {&admin, &member}) {
    const std::vector<Heard> heard = w.heard(*client);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].team);
    EXPECT_EQ(heard[0].id, member.id);
    EXPECT_EQ(heard[0].nickname, "Bob");
    EXPECT_FALSE(heard[0].is_admin);
    EXPECT_EQ(heard[0].primary_color_idx, 3.5f);
    EXPECT_EQ(heard[0].message, "hi team");
  }
  EXPECT_TRUE(w.heard(outsider).empty());

  w.say_to_team(admin, "orders");
  w.tick();
  const std::vector<Heard> heard = w.heard(member);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_TRUE(heard[0].is_admin);
  EXPECT_EQ(heard[0].nickname, "Ann");
}

TEST(TeamChat, WithoutATeamIsLoggedButReachesNobody) {
  ChatWorld w;
  TestClient speaker = w.player("Ann");
  TestClient viewer = w.player("Bob");
  w.sees(viewer, speaker);
  w.sees(speaker, speaker);
  w.say_to_team(speaker, "anyone?");
  w.tick();
  EXPECT_TRUE(w.heard(speaker).empty());
  EXPECT_TRUE(w.heard(viewer).empty());
  ASSERT_EQ(w.log().lines.size(), 1u);
  EXPECT_TRUE(w.log().lines[0].is_team);
}

TEST(TeamChat, NeedsANameAndAnAppearance) {
  for (const bool without_name : {true, false}) {
    ChatWorld w;
    TestClient speaker = w.player("Ann");
    w.team(5, {&speaker});
    if (without_name) {
      w.world().remove<teams::NameComponent>(speaker.entity);
    } else {
      w.world().remove<accounts::AppearanceComponent>(speaker.entity);
    }
    w.say_to_team(speaker, "hello");
    w.tick();
    EXPECT_TRUE(w.heard(speaker).empty()) << without_name;
    EXPECT_TRUE(w.log().lines.empty()) << without_name;
  }
}

TEST(Chat, ScriptsNearTheSpeakerHearOpenChatOnly) {
  core::scripts::ScriptContextCell cell{core::scripts::build_game_engine()};
  ChatWorld w;
  w.world().insert_resource(core::scripts::ScriptContextRef{&cell});
  TestClient speaker = w.player("Ann", {30.0f, 40.0f});
  w.say(speaker, "open fuck");
  w.say_to_team(speaker, "team");
  w.tick();
  const auto& requests = w.world().fetch<script::ScriptBroadcasts>().requests;
  ASSERT_EQ(requests.size(), 1u);
  const auto* near = std::get_if<script::ScriptBroadcastInRadius>(&requests[0]);
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(near->function, "on_chat_message");
  EXPECT_EQ(near->radius, 5.0f);
  EXPECT_EQ(near->position.x, 30.0f);
  EXPECT_EQ(near->position.y, 40.0f);
  ASSERT_EQ(near->args.size(), 2u);
  EXPECT_EQ(core::scripts::entity_of(cell.context.types, near->args[0]), speaker.entity);
  ASSERT_TRUE(near->args[1].is_string());
  EXPECT_EQ(near->args[1].as_string(), "open ****");

  // A speaker without a position has no surroundings to tell.
  w.world().fetch_mut<script::ScriptBroadcasts>().requests.clear();
  w.world().remove<TransformComponent>(speaker.entity);
  w.say(speaker, "again");
  w.tick();
  EXPECT_TRUE(w.world().fetch<script::ScriptBroadcasts>().requests.empty());
}

TEST(Chat, RecordsItsTimeAsTheChatSystem) {
  ChatWorld w;
  w.tick();
  const auto& records = w.world().fetch<core::gameworld::PerfStatistics>().records;
  EXPECT_TRUE(records.contains("ChatSystem"));
  EXPECT_FALSE(records.contains("SetViewportSizeSystem"));
}

}  // namespace chat_cases
}  // namespace velmoran::modules::chat
