// Game event kinds and records in their text forms: display names, the JSON
// the server list and settings use, and the RFC 3339 times.
#include "backend_client/game_event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

namespace velmoran::backend {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Type = GameEventKind::Type;

// 2024-12-24T18:00:00Z.
const EventTime kChristmasEve = EventTime(std::chrono::seconds(1'735'063'200));

TEST(GameEventKindTest, DisplayNamesAreTheClientsSpelling) {
  EXPECT_EQ(game_event_kind_name(Type::IncreasedExpirience), "IncreasedExpirience");
  EXPECT_EQ(game_event_kind_name(static_cast<Type>(12)), "DarkNight");
  EXPECT_EQ(game_event_kind_name(static_cast<Type>(16)), "Sale");
  EXPECT_EQ(game_event_kind_by_display_name("DARKNIGHT"), Type::DarkNight);
  EXPECT_EQ(game_event_kind_by_display_name("increasedExpirience"), Type::IncreasedExpirience);
  EXPECT_EQ(game_event_kind_by_display_name("Dark Night"), std::nullopt);
  EXPECT_EQ(game_event_kind_by_display_name("IncreasedExperience"), std::nullopt);
  // The Kelvin sign lower-cases to "k"; a name longer than every kind's is none.
  EXPECT_EQ(game_event_kind_by_display_name("Dar\u212Anight"), Type::DarkNight);
  EXPECT_EQ(game_event_kind_by_display_name("IncreasedExpirienceIncreased"), std::nullopt);
}

TEST(GameEventKindTest, ReadsTheTaggedFormAndRefusesWhatItDoesNotName) {
  struct Case {
    const char* text;
    std::optional<GameEventKind> kind;
    const char* error_part;
  };
  const Case cases[] = {
      {R"({"type":"sale","coef":0.75})", GameEventKind{Type::Sale, 0.75f}, ""},
      {R"({"type":"halloween","coef":2})", GameEventKind{Type::Halloween, 0.0f}, ""},
      {R"({"coef":1,"type":"increasedcoins"})", GameEventKind{Type::IncreasedCoins, 1.0f}, ""},
      {"18", GameEventKind{Type::Casino, 0.0f}, ""},
      {R"({"type":"Halloween"})", std::nullopt, "unknown variant `Halloween`, expected one of `increasedexpirience`"},
      {R"({"type":"increasedexperience","coef":1})", std::nullopt, "`sale`, `easter`, `casino`"},
      {"19", std::nullopt, "variant index 0 <= i < 19"},
      {"-1", std::nullopt, "variant index 0 <= i < 19"},
      {R"({"type":"sale"})", std::nullopt, "missing field `coef`"},
      {R"({"type":"sale","coef":"half"})", std::nullopt, "missing field `coef`"},
      // The number stands where the name does, so the factor kinds can be
      // chosen by number with their factor.
      {R"({"type":3})", GameEventKind{Type::Halloween, 0.0f}, ""},
      {R"({"type":16,"coef":0.5})", GameEventKind{Type::Sale, 0.5f}, ""},
      {R"({"type":0,"coef":2})", GameEventKind{Type::IncreasedExpirience, 2.0f}, ""},
      {R"({"type":16})", std::nullopt, "missing field `coef`"},
      {R"({"type":19})", std::nullopt, "variant index 0 <= i < 19"},
      {R"({"type":-1})", std::nullopt, "variant index 0 <= i < 19"},
      {R"({"type":2.5,"coef":2})", std::nullopt, "variant index 0 <= i < 19"},
      {"16", std::nullopt, "missing field `coef`"},
      {R"({"type":null})", std::nullopt, "internally tagged enum GameEventKind"},
      {R"({"coef":0.5})", std::nullopt, "internally tagged enum GameEventKind"},
      {R"("halloween")", std::nullopt, "internally tagged enum GameEventKind"},
      {"{", std::nullopt, "not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto kind = read_game_event_kind_json(c.text);
    if (c.kind) {
      ASSERT_TRUE(kind.has_value()) << kind.error();
      EXPECT_EQ(*kind, *c.kind);
    } else {
      ASSERT_FALSE(kind.has_value());
      EXPECT_THAT(kind.error(), HasSubstr(c.error_part));
    }
  }
}

TEST(GameEventKindTest, WritesTheTaggedFormWithTheShortestExactFactor) {
  EXPECT_EQ(game_event_kind_json({Type::Sale, 0.75f}), R"({"type":"sale","coef":0.75})");
  EXPECT_EQ(game_event_kind_json({Type::IncreasedDrop, 0.1f}), R"({"type":"increaseddrop","coef":0.1})");
  EXPECT_EQ(game_event_kind_json({Type::Halloween, 3.0f}), R"({"type":"halloween"})");
  EXPECT_EQ(game_event_kind_json({Type::Sale, std::numeric_limits<float>::quiet_NaN()}),
            R"({"type":"sale","coef":null})");
  EXPECT_EQ(*read_game_event_kind_json(game_event_kind_json({Type::Sale, 0.75f})), (GameEventKind{Type::Sale, 0.75f}));
}

TEST(GameEventRecordTest, TimesCarryTheFewestExactFractionDigits) {
  struct Case {
    EventTime time;
    const char* text;
  };
  const Case cases[] = {
      {kChristmasEve, "2024-12-24T18:00:00Z"},
      {kChristmasEve + 500ms, "2024-12-24T18:00:00.500Z"},
      {kChristmasEve + 1500us, "2024-12-24T18:00:00.001500Z"},
      {kChristmasEve + 7ns, "2024-12-24T18:00:00.000000007Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(event_time_text(c.time), c.text);
  EXPECT_EQ(event_unix_seconds(kChristmasEve + 500ms), 1'735'063'200);
}

// A "never ends" finish beyond what 64-bit nanoseconds hold stands at the
// last time they hold: the event still finishes after it starts.
TEST(GameEventRecordTest, AFinishBeyondTheYear2262StaysAfterTheStart) {
  const std::string text =
      R"({"id":"x","header":"h","description":"d","start_time":"2024-12-24T18:00:00Z",)"
      R"("finish_time":"9999-12-31T23:59:59Z","kind":{"type":"halloween"}})";
  const auto event = read_game_event_json(text);
  ASSERT_TRUE(event.has_value()) << event.error();
  EXPECT_GT(event->finish_time, event->start_time);
  EXPECT_EQ(event->finish_time, EventTime::max());
}

TEST(GameEventRecordTest, JsonFormReadsBackAndEscapesTheBackendsTexts) {
  const GameEvent event{"id \"1\"", "Sale\n50%", "back\\slash \x01", kChristmasEve + 500ms, kChristmasEve + 1h,
                        GameEventKind{Type::Sale, 0.5f}};
  const std::string json = game_event_json(event);
  EXPECT_EQ(json,
            R"({"id":"id \"1\"","header":"Sale\n50%","description":"back\\slash \u0001",)"
            R"("start_time":"2024-12-24T18:00:00.500Z","finish_time":"2024-12-24T19:00:00Z",)"
            R"("kind":{"type":"sale","coef":0.5}})");
  const auto back = read_game_event_json(json);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(back->id, event.id);
  EXPECT_EQ(back->header, event.header);
  EXPECT_EQ(back->description, event.description);
  EXPECT_EQ(back->start_time, event.start_time);
  EXPECT_EQ(back->finish_time, event.finish_time);
  EXPECT_EQ(back->kind, event.kind);

  // Offsets are turned into UTC; missing members and bad kinds are refused.
  const auto shifted = read_game_event_json(
      R"({"id":"","header":"","description":"","start_time":"2024-12-24T19:00:00+01:00",)"
      R"("finish_time":"2024-12-25T00:00:00Z","kind":{"type":"christmas"}})");
  ASSERT_TRUE(shifted.has_value()) << shifted.error();
  EXPECT_EQ(shifted->start_time, kChristmasEve);
  EXPECT_THAT(read_game_event_json(R"({"id":"a"})").error(), HasSubstr("header"));
  EXPECT_THAT(read_game_event_json(R"({"id":"","header":"","description":"","start_time":"2024-12-24T19:00:00Z",)"
                                   R"("finish_time":"2024-12-25T00:00:00Z","kind":{"type":"xmas"}})")
                  .error(),
              HasSubstr("unknown variant `xmas`"));
}

}  // namespace
}  // namespace velmoran::backend
