// The clock: the hour's advance and wrap, the flags, the notices and answers
// it sends, its settings, and the daily rewards by leaderboard place.
#include "modules/environment/systems/daytime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::environment {
namespace {

namespace item = inventory::item;

// Broken JSON marks the test as failed but still yields an empty Config, so the caller runs on
// without reading a value that is not there. EXPECT is used because ASSERT needs a function that
// returns void.
Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << json;
  return config ? std::move(config).value() : Config{};
}

// Stands in for the item records: only coin, log and sword are known. The reward test relies on
// the arrow having no record, which makes the system leave it out.
std::optional<inventory::ItemInfo> test_records(inventory::ItemType kind) {
  if (kind != item::Coin && kind != item::Log && kind != item::Sword) return std::nullopt;
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = kind == item::Sword ? 1 : 100;
  return info;
}

// The hour to start from is passed both in the clock and as the previous step's hour, so the flags
// here reflect the advance alone.
TEST(DayTimeAdvance, WrapsPastTwentyFourIntoWholeDays) {
  struct Case {
    const char* name;
    float hour;
    double hours;
    float hour_after;
    std::int32_t day_after;
    bool hour_changed;
    bool day_changed;
  };
  // Whole days come off only once the sum is past 24: 23.5 + 0.5 stays 24.0 on day 0, while 23 +
  // 25 = 48 becomes 0.0 and counts two days. In the row with ten days, 1 + 240.5 = 241.5 ends at
  // 1.5; hour_changed stays false because the whole hour is 1 before and after, so a changed day
  // does not imply a changed hour.
  const Case cases[] = {
      {"within the hour", 5.2f, 0.5, 5.7f, 0, false, false},
      {"into the next hour", 5.9f, 0.2, 6.1f, 0, true, false},
      {"past midnight", 23.9f, 0.2, 0.1f, 1, true, true},
      {"24 itself stays a tick", 23.5f, 0.5, 24.0f, 0, true, false},
      {"pushed past 24 twice", 23.0f, 26.0, 1.0f, 2, true, true},
      {"pushed past 24 many times", 1.0f, 24.0 * 10 + 0.5, 1.5f, 10, false, true},
      {"exactly 48", 23.0f, 25.0, 0.0f, 2, true, true},
      {"a stopped clock", 7.5f, 0.0, 7.5f, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DayTime day{.hour = c.hour};
    advance_day_time(day, c.hour, c.hours);
    // The hour is a 32-bit float, so sums such as 23.9 + 0.2 - 24 are only near 0.1.
    EXPECT_NEAR(day.hour, c.hour_after, 1e-4);
    EXPECT_GE(day.hour, 0.0f);
    EXPECT_LE(day.hour, 24.0f);
    EXPECT_EQ(day.day, c.day_after);
    EXPECT_EQ(day.hour_changed, c.hour_changed);
    EXPECT_EQ(day.day_changed, c.day_changed);
  }
}

TEST(DayTimeAdvance, FlagComparesWithThePreviousStepsHour) {
  // A script moved the hour from 5.2 to 6.1 between two steps: this step
  // announces it although its own advance stays within hour 6.
  DayTime day{.hour = 6.1f};
  advance_day_time(day, 5.2f, 0.01);
  EXPECT_TRUE(day.hour_changed);
  // The next step, still in hour 6, clears it again.
  const float last = day.hour;
  // The previous hour is now about 6.11 and the new one about 6.12, both within hour 6. The flag
  // is worked out anew in each step, not kept until someone reads it.
  advance_day_time(day, last, 0.01);
  EXPECT_FALSE(day.hour_changed);
}

// A script may leave any value in the hour, so the step has to bring NaN, the infinities and
// negative hours back into the day's range without overflowing the day count.
TEST(DayTimeAdvance, BrokenHoursAndTheDayLimitStayInRange) {
  DayTime nan_hour{.hour = std::numeric_limits<float>::quiet_NaN()};
  advance_day_time(nan_hour, 3.0f, 0.5);
  EXPECT_EQ(nan_hour.hour, 0.0f);

  DayTime infinite{.hour = std::numeric_limits<float>::infinity(), .day = 3};
  advance_day_time(infinite, 3.0f, 0.5);
  EXPECT_GE(infinite.hour, 0.0f);
  EXPECT_LT(infinite.hour, 24.0f);
  // An infinite hour holds more whole days than the counter can, so the count stops at the largest
  // 32-bit value.
  EXPECT_EQ(infinite.day, std::numeric_limits<std::int32_t>::max());

  DayTime negative{.hour = -5.0f, .day = 2};
  advance_day_time(negative, -5.0f, 0.1);
  // -5 + 0.1 = -4.9, and adding 24 gives 19.1. Wrapping upwards does not take a day back: the
  // count stays at 2.
  EXPECT_NEAR(negative.hour, 19.1f, 1e-4);
  EXPECT_EQ(negative.day, 2);
  DayTime far_below{.hour = -std::numeric_limits<float>::infinity()};
  advance_day_time(far_below, 3.0f, 0.5);
  EXPECT_EQ(far_below.hour, 0.0f);

  // 23 + 2 = 25 would begin another day, but the count is already at its largest value and must
  // stay there, since signed overflow is undefined.
  DayTime last_day{.hour = 23.0f, .day = std::numeric_limits<std::int32_t>::max()};
  advance_day_time(last_day, 23.0f, 2.0);
  EXPECT_EQ(last_day.day, std::numeric_limits<std::int32_t>::max());
}

// Both bounds are inclusive for the night: 20.0 and 6.0 are night, 19.99 and 6.01 are day.
TEST(DayTimeNight, BoundsBelongToTheNight) {
  struct Case {
    float hour;
    bool night;
  };
  const Case cases[] = {{6.0f, true}, {6.01f, false}, {12.0f, false}, {19.99f, false}, {20.0f, true}, {0.0f, true},
                        {23.9f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    EXPECT_EQ(is_night(DayTime{.hour = c.hour, .night_start = 20.0f, .night_end = 6.0f}), c.night);
  }
}

// In the last row 1e300 is a finite double but too large for a 32-bit float, so it counts as
// non-finite and gives 0. A tick of 0 means a clock that stands still.
TEST(DayTimeSettings, ClockKeysCountAsZeroWhenMissingNonFiniteOrNegative) {
  struct Case {
    const char* json;
    double tick;
    float night_start;
    float night_end;
  };
  const Case cases[] = {
      {R"({"daytime": {"tick": 0.5, "max_night_hour": 20, "min_night_hour": 6}})", 0.5, 20.0f, 6.0f},
      {R"({})", 0.0, 0.0f, 0.0f},
      {R"({"daytime": {"tick": -1, "max_night_hour": "x", "min_night_hour": [6]}})", 0.0, 0.0f, 0.0f},
      {R"({"daytime": {"tick": "inf", "max_night_hour": "nan", "min_night_hour": 1e300}})", 0.0, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const DayTimeSystem system(config_of(c.json), &test_records);
    EXPECT_EQ(system.tick(), c.tick);
    EXPECT_EQ(system.night_start(), c.night_start);
    EXPECT_EQ(system.night_end(), c.night_end);
  }
}

// A reward's position in the list is the leaderboard place, so the empty object matters: it keeps
// place two without a reward instead of moving the sword up. Item names match regardless of case,
// as "Sword" and "coin" show.
TEST(DayTimeSettings, ScoreRewardsReadByPlaceOrFailNamingTheKey) {
  const auto good =
      read_score_rewards(config_of(R"({"daytime": {"score_rewards": [{"coin": 100, "log": 20}, {}, {"Sword": 1}]}})"));
  // The sizes are asserted before anything is indexed; with EXPECT a short list would be read past
  // its end.
  ASSERT_TRUE(good.has_value()) << good.error();
  ASSERT_EQ(good->size(), 3u);
  ASSERT_EQ((*good)[0].items.size(), 2u);
  EXPECT_EQ((*good)[0].items[0].kind, item::Coin);
  EXPECT_EQ((*good)[0].items[0].count, 100);
  EXPECT_EQ((*good)[0].items[1].kind, item::Log);
  EXPECT_TRUE((*good)[1].items.empty());
  EXPECT_EQ((*good)[2].items[0].kind, item::Sword);

  // An absent list is valid and means no rewards, unlike a list of the wrong shape, which is an
  // error.
  const auto absent = read_score_rewards(config_of(R"({"daytime": {}})"));
  ASSERT_TRUE(absent.has_value());
  EXPECT_TRUE(absent->empty());

  // Each row breaks one rule: the list must be an array, its entries objects, the names known
  // items, and the counts whole numbers from 1 up to the 32-bit limit. 2147483648 is one above
  // that limit. One bad entry fails the whole list, even after a good one.
  const char* bad[] = {
      R"({"daytime": {"score_rewards": {"coin": 1}}})",
      R"({"daytime": {"score_rewards": [{"coin": 1}, 5]}})",
      R"({"daytime": {"score_rewards": [{"nosuchitem": 1}]}})",
      R"({"daytime": {"score_rewards": [{"coin": 0}]}})",
      R"({"daytime": {"score_rewards": [{"coin": -5}]}})",
      R"({"daytime": {"score_rewards": [{"coin": 2.5}]}})",
      R"({"daytime": {"score_rewards": [{"coin": "10"}]}})",
      R"({"daytime": {"score_rewards": [{"coin": 2147483648}]}})",
  };
  for (const char* json : bad) {
    SCOPED_TRACE(json);
    const auto rewards = read_score_rewards(config_of(json));
    ASSERT_FALSE(rewards.has_value());
    // The message must name the setting, so that whoever edits the configuration can find it.
    EXPECT_NE(rewards.error().find("daytime.score_rewards"), std::string::npos) << rewards.error();
  }
}

// A world with players, a clock at `hour` and 1 s ticks.
struct ClockWorld {
  ecs::World world;
  DayTimeSystem system;
  ecs::ReaderId adds;

  // The system is built from the settings first; its setup runs last, once the components and
  // resources are in place.
  explicit ClockWorld(const std::string& settings) : system(config_of(settings), &test_records) {
    world.register_component<network::NetworkComponent>();
    world.register_component<score::ScoreComponent>();
    world.register_component<teams::NameComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.insert_resource(core::gameworld::Time{1.0, 0.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(ecs::EventChannel<inventory::InventoryAddEvent>{});
    // The reader is registered before any step runs, so it sees each event written from then on.
    adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().register_reader();
    system.setup(world);
  }

  // Creates a player that can be ranked. A negative score wraps in the cast, so -4 is stored as
  // 4294967292; read as unsigned it would lead the board, yet the reward test expects such a
  // player to win nothing.
  ecs::Entity player(std::int32_t score, double survival_start = 0.0) {
    const ecs::Entity e = world.create_entity();
    score::ScoreComponent points;
    points.score.value = static_cast<std::uint32_t>(score);
    world.insert(e, points);
    world.insert(e, teams::NameComponent{{"p" + std::to_string(e.index), true, false}});
    network::NetworkComponent network;
    network.survival_start = survival_start;
    world.insert(e, std::move(network));
    // The id is offset by 1000 from the entity index, so a message that carried the index instead
    // of the id would fail the comparison.
    world.insert(e, id::IdComponent{1000 + e.index});
    world.insert(e, progression::SkillTreeComponent{});
    world.maintain();
    return e;
  }

  // Puts the request straight into the received messages, where the next run of the system finds
  // it.
  void ask(ecs::Entity e) {
    world.get_mut<network::NetworkComponent>(e)->received.push_back(protos::make_message(protos::PlayerRequestDayTime{}));
  }

  // Collects the queued broadcasts of one message type and skips the others. The pointers lead
  // into the queue, so they must not be used after its items are cleared or added to.
  template <class T>
  std::vector<const T*> broadcasts() {
    std::vector<const T*> out;
    for (const auto& entry : world.fetch<network::NetworkBroadcastQueue>().items) {
      // Checked for each entry, whatever its type: nothing the clock sends this way may go to a
      // smaller audience.
      EXPECT_TRUE(std::holds_alternative<network::BroadcastToAll>(entry.recipients));
      const auto* message = std::get_if<protos::AnyMessage>(&entry.payload);
      if (const T* typed = message ? message->as<T>() : nullptr) out.push_back(typed);
    }
    return out;
  }

  // Answers go to the player's own outgoing messages, not the broadcast queue, so hourly notices
  // never mix with them. The pointers last only while that list is unchanged.
  std::vector<const protos::DayTimeMessage*> answers(ecs::Entity e) {
    std::vector<const protos::DayTimeMessage*> out;
    for (const auto& m : world.get<network::NetworkComponent>(e)->outgoing) {
      if (const auto* typed = m.as<protos::DayTimeMessage>()) out.push_back(typed);
    }
    return out;
  }

  // Reading moves the reader on, so each call returns only the events written since the one
  // before. They are copied out and stay usable after later runs.
  std::vector<inventory::InventoryAddEvent> added() {
    const auto events = world.fetch<ecs::EventChannel<inventory::InventoryAddEvent>>().read(adds);
    return {events.begin(), events.end()};
  }
};

TEST(DayTimeSystem, SetupStartsAtMidnightOfDayZeroWithTheSettings) {
  ClockWorld w(R"({"daytime": {"tick": 0.25, "max_night_hour": 20, "min_night_hour": 6}})");
  const DayTime& day = w.world.fetch<DayTime>();
  EXPECT_EQ(day.hour, 0.0f);
  EXPECT_EQ(day.day, 0);
  EXPECT_EQ(day.tick, 0.25);
  EXPECT_EQ(day.night_start, 20.0f);
  EXPECT_EQ(day.night_end, 6.0f);
}

// The hours run 0.4, 0.8, 1.2, 1.6, 2.0, 2.4, so the whole hour changes in the third and fifth
// steps only. The notice carries the exact hour, 1.2, not the whole hour 1.
TEST(DayTimeSystem, AnnouncesEachNewWholeHourOnceToEveryone) {
  ClockWorld w(R"({"daytime": {"tick": 0.4}})");
  std::vector<float> announced;
  for (int i = 0; i < 6; ++i) {  // 0.4 ... 2.4 h
    // Emptied before each run, so a notice from an earlier step is not counted again.
    w.world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    w.system.run(w.world);
    for (const auto* notice : w.broadcasts<protos::DayTimeMessage>()) announced.push_back(notice->hour);
  }
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_NEAR(announced[0], 1.2f, 1e-5);
  EXPECT_NEAR(announced[1], 2.0f, 1e-5);
}

TEST(DayTimeSystem, SeveralRequestsInATickGetOneAnswer) {
  ClockWorld w(R"({"daytime": {"tick": 0.5}})");
  const ecs::Entity eager = w.player(0);
  const ecs::Entity once = w.player(0);
  const ecs::Entity silent = w.player(0);
  w.ask(eager);
  w.ask(eager);
  w.ask(eager);
  w.ask(once);
  w.system.run(w.world);
  ASSERT_EQ(w.answers(eager).size(), 1u);
  // The answer holds the hour after this step's advance: 0 + 0.5, not the 0 at which the step
  // began.
  EXPECT_FLOAT_EQ(w.answers(eager)[0]->hour, 0.5f);
  EXPECT_EQ(w.answers(once).size(), 1u);
  EXPECT_TRUE(w.answers(silent).empty());
}

// The players are created out of ranking order, so the order of creation cannot pass for the right
// one. By score, then by earlier survival_start, the places are first (50), second (10, since 1.0)
// and third (10, since 5.0).
TEST(DayTimeSystem, NewDayRewardsPlacesByScoreAboveZero) {
  ClockWorld w(R"({"daytime": {"tick": 1, "score_rewards": [{"coin": 100, "arrow": 3, "log": 20}, {}, {"sword": 1}, {"coin": 5}]}})");
  const ecs::Entity third = w.player(10, 5.0);
  const ecs::Entity first = w.player(50);
  const ecs::Entity zero = w.player(0);
  const ecs::Entity second = w.player(10, 1.0);  // same score, longer alive: ahead of `third`
  const ecs::Entity negative = w.player(-4);
  (void)zero;
  (void)negative;
  // Set by hand so that a single step of one hour crosses midnight: 23.5 + 1 = 24.5, which wraps
  // to 0.5.
  w.world.fetch_mut<DayTime>().hour = 23.5f;

  w.system.run(w.world);  // 24.5 h: day 1 begins
  ASSERT_TRUE(w.world.fetch<DayTime>().day_changed);

  const auto rewarded = w.broadcasts<protos::LeaderboardRewarded>();
  // The second place's table is empty; the fourth place has no player with a
  // score above 0; arrows have no record here and are left out.
  ASSERT_EQ(rewarded.size(), 2u);
  EXPECT_EQ(rewarded[0]->id, 1000u + first.index);
  // Types and counts are parallel lists: the coin at index 0 goes with 100, the log with 20.
  // Dropping the arrow must remove it from both.
  EXPECT_EQ(rewarded[0]->item_types, (std::vector<std::int32_t>{item::Coin, item::Log}));
  EXPECT_EQ(rewarded[0]->item_counts, (std::vector<std::int32_t>{100, 20}));
  EXPECT_EQ(rewarded[1]->id, 1000u + third.index);
  EXPECT_EQ(rewarded[1]->item_types, (std::vector<std::int32_t>{item::Sword}));

  const auto adds = w.added();
  // One event per item stack: coin and log for the first place, the sword for the third.
  ASSERT_EQ(adds.size(), 3u);
  EXPECT_EQ(adds[0].entity, first);
  EXPECT_EQ(adds[0].stack.kind(), item::Coin);
  EXPECT_EQ(adds[0].stack.count, 100u);
  EXPECT_EQ(adds[1].stack.kind(), item::Log);
  EXPECT_EQ(adds[2].entity, third);
  EXPECT_EQ(adds[2].stack.kind(), item::Sword);
  // Each stack needs an identity of its own, even when two go to the same player in one step.
  EXPECT_NE(adds[0].stack.uuid, adds[1].stack.uuid);
  for (const auto& add : adds) {
    EXPECT_EQ(add.reason, "daytime");
    EXPECT_TRUE(add.drop_overflow);
    EXPECT_NE(add.entity, second);
  }

  // The rest of the day pays nothing more.
  w.world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
  // This step goes from 0.5 to 1.5 and begins no day. The earlier add events do not show up again
  // because the reader has already passed them.
  w.system.run(w.world);
  EXPECT_TRUE(w.broadcasts<protos::LeaderboardRewarded>().empty());
  EXPECT_TRUE(w.added().empty());
}

}  // namespace
}  // namespace velmoran::modules::environment
