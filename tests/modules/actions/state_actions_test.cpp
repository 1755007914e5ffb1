// "time", "cool" and "invisible": their argument records and what they set.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modules/actions/action_world.h"
#include "modules/actions/state_actions.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::actions {
namespace state_actions_test_cases {

using testing::ActionWorld;
using testing::args;
using testing::occurrences;

// An invoker with two items of kind 7 in its active slot, invocations that
// need that item.
struct StateFixture {
  ActionWorld w;
  ecs::Entity invoker = w.world.create_entity();

  StateFixture() { w.hold(invoker, 7, 2); }
  ActionInvocation& queue(std::string_view action, std::shared_ptr<const ConfigNode> value,
                          ActionTarget target = ActionTargetThis{}) {
    ActionInvocation& call = w.queue(invoker, action, std::move(value), std::move(target));
    call.active_item = 7;
    return call;
  }
  float hour() const { return w.world.fetch<environment::DayTime>().hour; }
  std::vector<invisiblepotion::InvisiblePotionUseEvent> uses(ecs::ReaderId reader) {
    const auto read = w.world.fetch<ecs::EventChannel<invisiblepotion::InvisiblePotionUseEvent>>().read(reader);
    return {read.begin(), read.end()};
  }
  ecs::ReaderId use_reader() {
    return w.world.fetch_mut<ecs::EventChannel<invisiblepotion::InvisiblePotionUseEvent>>().register_reader();
  }
};

TEST(StateActionArgs, ReadOrNameWhatIsWrong) {
  struct Case {
    const char* json;
    const char* error;  // "" when it reads
  };
  const Case time_cases[] = {
      {R"({"time": 25})", ""},
      {"[7.5]", ""},
      {R"({"time": "6"})", ""},
      {"{}", "missing field `time` of struct ActionTimeArgs"},
      {"[]", "invalid length 0, expected struct ActionTimeArgs with 1 element"},
      {"null", "invalid type: unit value, expected struct ActionTimeArgs"},
      {R"({"time": 1e300})", "invalid value: hour 1e+300, expected a finite hour of the day"},
  };
  for (const Case& c : time_cases) {
    const auto read = read_action_time_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), *c.error == '\0') << c.json;
    if (!read) {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
  const Case cool_cases[] = {
      {"{}", ""},
      {R"({"any": 1})", ""},
      {"[1, 2]", ""},
      {"null", "invalid type: unit value, expected struct ActionCoolArgs"},
      {"true", "invalid type: boolean `true`, expected struct ActionCoolArgs"},
      {R"("cold")", "invalid type: string \"cold\", expected struct ActionCoolArgs"},
  };
  for (const Case& c : cool_cases) {
    const auto read = read_action_cool_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), *c.error == '\0') << c.json;
    if (!read) {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
  const auto invisible = read_action_invisible_args(nlohmann::json::parse(R"({"timeout": 30})"));
  ASSERT_TRUE(invisible.has_value());
  EXPECT_EQ(invisible->timeout, 30.0f);
  EXPECT_EQ(invisible->damage, 0.0f);
  const auto listed = read_action_invisible_args(nlohmann::json::parse("[5, 0.5]"));
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->damage, 0.5f);
  EXPECT_EQ(read_action_invisible_args(nlohmann::json::parse("3")).error(),
            "invalid type: integer `3`, expected struct ActionInvisibleArgs");
}

TEST(TimeAction, SetsTheHourWithoutARangeCheck) {
  StateFixture f;
  f.queue("time", args(R"({"time": 25})"), ActionTargetPosition{{1, 2}});
  f.w.tick();
  EXPECT_EQ(f.hour(), 25.0f);
  EXPECT_EQ(f.w.held(f.invoker), 1u);
}

// A missing or non-finite hour is logged and ends the invocation; the clock
// and the item stay as they were.
TEST(TimeAction, AnHourThatDoesNotReadEndsTheInvocation) {
  for (const char* json : {"{}", R"({"time": "inf"})", R"({"time": -1e39})"}) {
    StateFixture f;
    f.w.world.fetch_mut<environment::DayTime>().hour = 6.0f;
    velmoran::testing::MemoryLogCapture log;
    f.queue("time", args(json));
    f.w.tick();
    EXPECT_EQ(occurrences(log.text(), "Can't deserialize args of action time"), 1u) << json;
    EXPECT_EQ(f.hour(), 6.0f) << json;
    EXPECT_EQ(f.w.held(f.invoker), 2u) << json;
    EXPECT_EQ(f.w.pending(f.invoker, "time"), nullptr) << json;
  }
}

TEST(CoolAction, LowersTheTemperatureBy99WithoutALowerBound) {
  StateFixture f;
  environment::TemperatureComponent warm;
  warm.temperature.value = 20.0f;
  f.w.world.insert(f.invoker, warm);
  f.queue("cool", args("{}"));
  f.w.tick();
  const auto& temperature = f.w.world.get<environment::TemperatureComponent>(f.invoker)->temperature;
  EXPECT_EQ(temperature.value, -79.0f);
  EXPECT_TRUE(temperature.dirty);
  EXPECT_TRUE(temperature.is_setted);
  f.queue("cool", args("[]"));
  f.w.tick();
  EXPECT_EQ(f.w.world.get<environment::TemperatureComponent>(f.invoker)->temperature.value, -178.0f);
  EXPECT_EQ(f.w.held(f.invoker), 0u);
}

// Without a temperature, or aimed elsewhere than at the invoker, nothing is
// used; a target kind other than This is logged once.
TEST(CoolAction, NeedsATemperatureAndTheInvokerAsTarget) {
  StateFixture f;
  f.queue("cool", args("{}"));
  f.w.tick();
  EXPECT_EQ(f.w.held(f.invoker), 2u);
  EXPECT_EQ(f.w.pending(f.invoker, "cool"), nullptr);

  f.w.world.insert(f.invoker, environment::TemperatureComponent{});
  velmoran::testing::MemoryLogCapture log;
  f.queue("cool", args("{}"), ActionTargetEntities{{f.invoker}});
  f.w.tick();
  EXPECT_EQ(occurrences(log.text(), "err: a target of kind Entities is not supported"), 1u);
  EXPECT_EQ(f.w.world.get<environment::TemperatureComponent>(f.invoker)->temperature.value, 0.0f);
  EXPECT_EQ(f.w.held(f.invoker), 2u);
}

// One use event per target in list order, repeats and dead entities
// included; the invoker for This; none for an empty list, which still uses
// the item; a point means nobody and uses nothing.
TEST(InvisibleAction, WritesOneUsePerTarget) {
  struct Case {
    const char* name;
    bool listed;  // Entities [a, b, a] instead of This
    bool empty_list = false;
    bool position = false;
  };
  const Case cases[] = {
      {"this", false},
      {"entities", true},
      {"empty list", true, true},
      {"position", false, false, true},
  };
  for (const Case& c : cases) {
    StateFixture f;
    const ecs::Entity a = f.w.world.create_entity();
    const ecs::Entity b = f.w.world.create_entity();
    f.w.world.delete_entity(b);
    const ecs::ReaderId reader = f.use_reader();
    ActionTarget target = ActionTargetThis{};
    std::vector<ecs::Entity> expected = {f.invoker};
    if (c.listed) {
      target = ActionTargetEntities{c.empty_list ? ActionTargetList{} : ActionTargetList{a, b, a}};
      expected = c.empty_list ? std::vector<ecs::Entity>{} : std::vector{a, b, a};
    }
    if (c.position) {
      target = ActionTargetPosition{{3, 4}};
      expected.clear();
    }
    f.queue("invisible", args(R"({"timeout": 30, "damage": 0.02})"), std::move(target));
    f.w.tick();
    const auto uses = f.uses(reader);
    ASSERT_EQ(uses.size(), expected.size()) << c.name;
    for (std::size_t i = 0; i < uses.size(); ++i) {
      EXPECT_EQ(uses[i].entity, expected[i]) << c.name;
      EXPECT_EQ(uses[i].timeout, 30.0f) << c.name;
      EXPECT_EQ(uses[i].damage, 0.02f) << c.name;
    }
    EXPECT_EQ(f.w.held(f.invoker), c.position ? 2u : 1u) << c.name;
    EXPECT_EQ(f.w.pending(f.invoker, "invisible"), nullptr) << c.name;
  }
}

// Each of the three answers yes to a dry run while it could act, every tick,
// and changes nothing until the dry run is cleared.
TEST(StateActions, ADryRunChangesNothingUntilItIsCleared) {
  StateFixture f;
  environment::TemperatureComponent warm;
  warm.temperature.value = 20.0f;
  f.w.world.insert(f.invoker, warm);
  const ecs::ReaderId reader = f.use_reader();
  for (const auto& [action, json] : {std::pair{"time", R"({"time": 13})"}, std::pair{"cool", "{}"},
                                     std::pair{"invisible", "{}"}}) {
    ActionInvocation& call = f.queue(action, args(json));
    call.dry_run = true;
    call.energy = 10;
  }
  for (int i = 0; i < 3; ++i) {
    f.w.tick();
    for (const char* action : {"time", "cool", "invisible"}) ASSERT_NE(f.w.pending(f.invoker, action), nullptr);
  }
  EXPECT_EQ(f.hour(), 0.0f);
  EXPECT_EQ(f.w.world.get<environment::TemperatureComponent>(f.invoker)->temperature.value, 20.0f);
  EXPECT_TRUE(f.uses(reader).empty());
  EXPECT_EQ(f.w.held(f.invoker), 2u);
  f.w.pending(f.invoker, "time")->dry_run = false;
  f.w.tick();
  EXPECT_EQ(f.hour(), 13.0f);
  EXPECT_EQ(f.w.held(f.invoker), 1u);
}

}  // namespace state_actions_test_cases
}  // namespace velmoran::modules::actions
