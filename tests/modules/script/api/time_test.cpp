// The clocks, the day hour, the global values and the timeouts, called from
// scripts: the forms of register_timeout, when a timer runs within the
// game loop's tick, the hour-changed rule and the 32-bit hour, the shared
// global values and the limits of both stores.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "api_test_world.h"
#include "core/scripts/calls.h"
#include "modules/environment/components.h"
#include "modules/script/components.h"

namespace velmoran::modules::script::time_test_cases {

using api_test_world::ApiWorld;
using core::scripts::ScriptId;
using core::scripts::TimedScriptCalls;

// An ApiWorld whose entities can carry scripts, with a way to run hook
// requests and the queued-call pass as the game loop does after a dispatch.
struct TimerWorld : ApiWorld {
  core::scripts::ScriptCalls calls{cell};

  TimerWorld() {
    ecs().register_component<ScriptComponent>();
    ecs().insert_resource(environment::DayTime{});
  }

  // One tick's script work at TOTAL: the hook requests (newest first), then
  // the queued-call pass.
  void tick(double total) {
    ecs().fetch_mut<core::gameworld::Time>().total = total;
    auto requests = ecs().fetch<core::gameworld::ScriptExecutionQueue>().take_all();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) (*it)(world);
    {
      std::lock_guard guard(world->lock);
      calls.take_due_calls(ecs(), total);
    }
    calls.run_taken_calls();
  }

  // The names the script ID has noted with `mark` since the last look.
  std::vector<std::string> marks(ScriptId id) {
    rhai::Map& state = context().states.at(id).map_mut();
    std::vector<std::string> out;
    if (auto it = state.find("log"); it != state.end() && it->second.is_array()) {
      for (const rhai::Value& v : it->second.as_array()) out.push_back(v.as_string());
    }
    state["log"] = rhai::Value(rhai::Array{});
    return out;
  }

  const std::vector<std::pair<double, core::scripts::ScriptMessage>>& timed() {
    return ecs().fetch<TimedScriptCalls>().entries;
  }
};

constexpr const char* kMark = "fn mark(what) { let l = this.log ?? []; l.push(what); this.log = l; }\n";

TEST(RegisterTimeout, BothFormsQueueTheSameCallAndEntitiesWithoutAScriptIdQueueNothing) {
  TimerWorld w;
  ecs::World& ecs = w.ecs();
  ecs.fetch_mut<core::gameworld::Time>().total = 100.0;
  const auto [scripted, id] = w.scripted("fn ring() {}");
  const ecs::Entity plain = ecs.create_entity();
  const ecs::Entity uncompiled = ecs.create_entity();
  ecs.insert(uncompiled, ScriptComponent{std::nullopt, "fn ring() {}"});
  const ecs::Entity deleted = ecs.create_entity();
  ecs.insert(deleted, ScriptComponent{id, "fn ring() {}"});
  ecs.delete_entity(deleted);
  ecs.maintain();

  struct Case {
    const char* name;
    ecs::Entity target;
    const char* delay;
    bool queued;
  } cases[] = {
      {"integer delay", scripted, "2", true},
      {"float delay", scripted, "2.0", true},
      {"negative integer delay", scripted, "-3", true},
      {"no script", plain, "2", false},
      {"script without an id", uncompiled, "2.0", false},
      {"deleted entity", deleted, "2", false},
      // Never due: it would only take up room in the shared queue.
      {"delay of no number", scripted, "(0.0 / 0.0)", false},
      {"infinite delay", scripted, "(1e308 * 10.0)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ecs.fetch_mut<TimedScriptCalls>().entries.clear();
    EXPECT_EQ(w.value(std::string("this.engine.register_timeout(this.entity, \"ring\", ") + c.delay + ")", c.target),
              "()");
    if (!c.queued) {
      EXPECT_TRUE(w.timed().empty());
      continue;
    }
    ASSERT_EQ(w.timed().size(), 1u);
    const auto& [due, message] = w.timed().front();
    EXPECT_EQ(due, 100.0 + std::stod(c.delay));
    EXPECT_EQ(message.function, "ring");
    EXPECT_TRUE(message.args.empty());
    EXPECT_EQ(message.script_id, id);
  }
}

TEST(RegisterTimeout, RunsInTheFirstPassWhoseTimeHasReachedItsDueTime) {
  TimerWorld w;
  const auto [entity, id] = w.scripted(std::string(kMark) + R"(
    fn on_interact_event(player) {
      this.engine.register_timeout(this.entity, "from_hook", 0);
      this.engine.register_timeout(this.entity, "a_bit_later", 0.001);
      this.engine.register_timeout(this.entity, "first_at_one", 1.0);
      this.engine.register_timeout(this.entity, "second_at_one", 1);
    }
    fn from_hook() { this.mark("from_hook"); this.engine.register_timeout(this.entity, "from_pass", 0.0); }
    fn from_pass() { this.mark("from_pass"); }
    fn a_bit_later() { this.mark("a_bit_later"); }
    fn first_at_one() { this.mark("first_at_one"); }
    fn second_at_one() { this.mark("second_at_one"); }
  )");
  const double start = 10.0;
  w.ecs().fetch_mut<core::gameworld::Time>().total = start;
  w.ecs().fetch<core::gameworld::ScriptExecutionQueue>().push(core::scripts::interaction_request(w.cell, entity, id));

  struct Tick {
    double total;
    std::vector<std::string> ran;
  } ticks[] = {
      // Registered by a hook with delay 0: the same tick's pass. Registered
      // by the pass with delay 0: the next tick's.
      {start, {"from_hook"}},
      {start + 0.0005, {"from_pass"}},
      // Due exactly now runs; 0.001 s later waited for it.
      {start + 0.001, {"a_bit_later"}},
      {start + 0.999, {}},
      // One due time: registration order.
      {start + 1.0, {"first_at_one", "second_at_one"}},
      {start + 2.0, {}},
  };
  for (const Tick& t : ticks) {
    SCOPED_TRACE(t.total);
    w.tick(t.total);
    EXPECT_EQ(w.marks(id), t.ran);
  }
  EXPECT_TRUE(w.timed().empty());
}

TEST(RegisterTimeout, AFullTimedQueueFailsTheScriptAndQueuesNothing) {
  TimerWorld w;
  const auto [entity, id] = w.scripted("fn ring() {}");
  auto& timed = w.ecs().fetch_mut<TimedScriptCalls>();
  for (std::size_t i = 0; i < TimedScriptCalls::kMaxEntries; ++i) ASSERT_TRUE(timed.push(5.0, {"waiting", {}, id}));
  for (const char* delay : {"1", "1.0"}) {
    auto outcome = w.run(std::string("this.engine.register_timeout(this.entity, \"ring\", ") + delay + ")", entity);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error.kind, rhai::ErrorKind::Runtime);
    EXPECT_NE(outcome.error.message.find("100000"), std::string::npos) << outcome.error.message;
  }
  EXPECT_EQ(timed.entries.size(), TimedScriptCalls::kMaxEntries);
  EXPECT_EQ(timed.entries.back().second.function, "waiting");
}

TEST(ServerTime, IsTheTicksTimeThroughoutACall) {
  TimerWorld w;
  w.ecs().fetch_mut<core::gameworld::Time>().total = 12.5;
  EXPECT_EQ(w.value("let a = this.engine.get_server_time(); let b = get_server_time(this.engine); [a, b]"),
            "[12.5, 12.5]");
}

TEST(DaytimeHour, SetKeepsA32BitHourAndRaisesTheFlagWhenTheWholeHourChanges) {
  struct Case {
    float before;
    bool flag_before;
    const char* argument;
    std::string read_back;  // get_daytime_hour afterwards, in debug form
    bool flag_after;
  } cases[] = {
      {5.2f, false, "5.9", "5.900000095367432", false},
      {5.2f, false, "6.1", "6.099999904632568", true},
      {5.2f, true, "5.9", "5.900000095367432", true},  // an equal whole hour leaves the flag as it was
      {5.2f, false, "5.7", "5.699999809265137", false},
      {5.2f, false, "13", "13.0", true},
      {5.2f, false, "\"13\"", "0.0", true},
      {0.5f, false, "\"noon\"", "0.0", false},
      {5.2f, false, "()", "0.0", true},
      {5.2f, false, "0.0 / 0.0", "0.0", true},  // NaN counts as no number
      {5.2f, false, "1.0 / 0.0", "0.0", true},  // so does infinity
      {5.2f, false, "25", "25.0", true},        // no range check
      {5.2f, false, "-5.5", "-5.5", true},      // no range check below 0 either
      {-0.5f, false, "0.5", "0.5", false},      // truncated toward zero, both are hour 0
      {5.2f, false, "1e300", "3.4028234663852886e38", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    TimerWorld w;
    auto& day = w.ecs().fetch_mut<environment::DayTime>();
    day.hour = c.before;
    day.hour_changed = c.flag_before;
    EXPECT_EQ(w.value(std::string("this.engine.set_daytime_hour(") + c.argument + ")"), "()");
    EXPECT_EQ(w.value("this.engine.get_daytime_hour()"), c.read_back);
    EXPECT_EQ(day.hour_changed, c.flag_after);
  }
}

TEST(GlobalValues, AreSharedByEveryScriptAndReadAsCopies) {
  TimerWorld w;
  EXPECT_EQ(w.value("this.engine.get_global_value(\"door\")"), "()");
  EXPECT_EQ(w.value("this.engine.set_global_value(\"door\", 7)"), "()");
  // Another script, as of another entity, reads it.
  EXPECT_EQ(w.value("get_global_value(this.engine, \"door\")"), "7");
  EXPECT_EQ(w.value("this.engine.set_global_value(\"door\", \"open\")"), "()");
  EXPECT_EQ(w.value("this.engine.get_global_value(\"door\")"), "\"open\"");
  EXPECT_EQ(w.value("this.engine.get_global_value(\"Door\")"), "()") << "keys are exact text";
  EXPECT_EQ(w.value("this.engine.set_global_value(\"map\", #{a: [1, 2]});"
                    "let m = this.engine.get_global_value(\"map\"); m.a.push(3); m.b = 1;"
                    "this.engine.get_global_value(\"map\")"),
            "#{\"a\": [1, 2]}");
  EXPECT_EQ(w.context().globals->values.size(), 2u);
}

TEST(GlobalValues, ANewKeyBeyondTheLimitFailsTheScriptAndAKnownOneIsReplaced) {
  TimerWorld w;
  core::scripts::ScriptGlobals& globals = *w.context().globals;
  auto& values = globals.values;
  for (std::size_t i = 0; i < core::scripts::ScriptGlobals::kMaxEntries; ++i) {
    ASSERT_FALSE(globals.set("k" + std::to_string(i), rhai::Value(1)));
  }
  auto outcome = w.run("this.engine.set_global_value(\"one more\", 1)");
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error.kind, rhai::ErrorKind::Runtime);
  EXPECT_NE(outcome.error.message.find("100000"), std::string::npos) << outcome.error.message;
  EXPECT_EQ(values.count("one more"), 0u);
  EXPECT_EQ(w.value("this.engine.set_global_value(\"k7\", 8); this.engine.get_global_value(\"k7\")"), "8");
  EXPECT_EQ(values.size(), core::scripts::ScriptGlobals::kMaxEntries);
}

}  // namespace velmoran::modules::script::time_test_cases
