// Calls of script functions: the outcome texts of one call, what `this` and
// the scope keep, the hook requests with their arguments and log lines, the
// queued-call pass and its timing within the game loop's tick.
#include "core/scripts/calls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/ecs/dispatcher.h"
#include "core/gameworld/game_loop.h"
#include "core/gameworld/log_capture.h"
#include "core/scripts/script_test_world.h"

namespace velmoran::core::scripts {
namespace calls_test_cases {

using script_test_world::ScriptWorld;

bool has_line(const std::string& log, const std::string& line) { return log.find(line + "\n") != std::string::npos; }

// Whether LOG holds the parts of EXPECTED around its "..." (anything but a line break), in order.
bool has_in_order(const std::string& log, const std::string& expected) {
  const auto gap = expected.find("...");
  const std::string head = expected.substr(0, gap);
  const auto at = log.find(head);
  if (at == std::string::npos || gap == std::string::npos) return at != std::string::npos;
  const std::string tail = expected.substr(gap + 3);
  const auto rest = log.find(tail, at + head.size());
  return rest != std::string::npos && log.find('\n', at) >= rest;
}

TEST(CallScriptFunction, FailsWithTheTextOfEachCase) {
  ScriptWorld w;
  const ScriptId id = w.compile(R"(
    fn quiet() { this.ran = true; }
    fn number() { this.ran = true; 7 }
    fn two(a, b) {}
    fn boom() { throw "boom"; }
    fn divide() { 1 / 0 }
  )");
  const std::string n = std::to_string(id);
  struct Case {
    ScriptId id;
    const char* function;
    std::vector<rhai::Value> args;
    std::string expected;  // the whole text, or its start for engine errors
  } cases[] = {
      {id, "quiet", {}, "ok"},
      {id, "number", {}, "Can't execute: " + n},
      {id, "missing", {}, "Can't find script " + n + " or func: missing"},
      {id + 5, "quiet", {}, "Can't find script " + std::to_string(id + 5) + " or func: quiet"},
      {id, "two", {rhai::Value(1)}, "Function not found: two (i64)"},
      {id, "boom", {}, "boom"},
      {id, "divide", {}, "Division by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    const std::string result = w.call(c.id, c.function, c.args);
    EXPECT_EQ(result.substr(0, c.expected.size()), c.expected) << result;
  }
  EXPECT_EQ(w.state_entry(id, "ran"), "true") << "a function that returns a value has still run";

  w.context().asts.erase(id);
  EXPECT_EQ(w.call(id, "quiet"), "Missing script: " + n);
}

TEST(CallScriptFunction, ThisAndTheScopeKeepWhatCallsLeaveOnePerName) {
  ScriptWorld w;
  const ScriptId id = w.compile(R"(
    fn step(n) { let last = n; let twice = n * 2; this.sum = (this.sum ?? 0) + n; }
    fn read() { this.seen = last; }
  )");
  for (std::int64_t i = 1; i <= 100; ++i) ASSERT_EQ(w.call(id, "step", {rhai::Value(i)}), "ok");
  EXPECT_EQ(w.state_entry(id, "sum"), "5050");
  const rhai::Scope& scope = w.context().scopes.at(id);
  ASSERT_EQ(scope.size(), 2u) << "the newest of each name only";
  EXPECT_EQ(scope.find("last")->as_int(), 100);
  EXPECT_EQ(w.call(id, "read"), "ok");
  EXPECT_EQ(w.state_entry(id, "seen"), "100");
  // A failure keeps what the function did before it.
  const ScriptId other = w.compile("fn half() { this.before = 1; let x = 1 / 0; }");
  EXPECT_NE(w.call(other, "half"), "ok");
  EXPECT_EQ(w.state_entry(other, "before"), "1");
}

TEST(HookRequests, CallTheirHooksWithTheirArgumentsAndLogFailuresUnderTheirTargets) {
  const char* hooks = R"(
    fn init() { this.engine.note(`init ${this.entity} ${entity}`); }
    fn on_damage_event(source, amount) { this.engine.note(`damage ${source} ${type_of(amount)} ${amount}`); }
    fn on_death_event(killer) { this.engine.note(`death ${killer}`); }
    fn on_interact_event(player) { this.engine.note(`interact ${player}`); }
  )";
  const char* failing = R"(
    fn init() { throw "no init"; }
    fn on_damage_event(source, amount) { this.engine.note("damage ran"); 1 }
    fn on_death_event(killer) { undefined_function(); }
  )";
  const char* empty = "fn unrelated() {}";
  struct Case {
    const char* name;
    const char* script;
    // Builds the request for the script id.
    std::function<gameworld::ScriptExecutionQueue::Closure(ScriptContextCell&, ScriptId)> request;
    std::vector<std::string> notes;
    std::string log;  // the error line, "{id}" standing for the script id; "" for none
  } cases[] = {
      {"init", hooks, [](ScriptContextCell& c, ScriptId id) { return init_request(c, "@door.rhai", {4, 1}, id); },
       {"init Entity(4, Generation(1)) Entity(4, Generation(1))"}, ""},
      {"init fails", failing, [](ScriptContextCell& c, ScriptId id) { return init_request(c, "@door.rhai", {4, 1}, id); },
       {}, "error|velmoran::modules::script|Can't initialize script: no init (line ... @door.rhai\n"},
      {"no init", empty, [](ScriptContextCell& c, ScriptId id) { return init_request(c, "fn unrelated() {}", {4, 1}, id); },
       {}, "error|velmoran::modules::script|Can't initialize script: Can't find script {id} or func: init fn unrelated() {}"},
      {"init after reload fails", failing, [](ScriptContextCell& c, ScriptId id) { return reload_init_request(c, {4, 1}, id); },
       {}, "error|velmoran::modules::cheat|Can't initialize script: no init"},
      {"damage", hooks, [](ScriptContextCell& c, ScriptId id) { return damage_request(c, {2, 3}, id, 12.5f); },
       {"damage Entity(2, Generation(3)) f32 12.5"}, ""},
      {"damage ending in a number", failing,
       [](ScriptContextCell& c, ScriptId id) { return damage_request(c, {2, 3}, id, 1.0f); },
       {"damage ran"}, "error|velmoran::modules::damage|Can't execute on_damage_event: Can't execute: {id}"},
      {"no damage hook", empty, [](ScriptContextCell& c, ScriptId id) { return damage_request(c, {2, 3}, id, 1.0f); },
       {}, ""},
      {"death by a killer", hooks, [](ScriptContextCell& c, ScriptId id) { return death_request(c, ecs::Entity{9, 1}, id); },
       {"death Entity(9, Generation(1))"}, ""},
      {"death without a killer", hooks, [](ScriptContextCell& c, ScriptId id) { return death_request(c, std::nullopt, id); },
       {"death "}, ""},
      {"death hook fails", failing, [](ScriptContextCell& c, ScriptId id) { return death_request(c, std::nullopt, id); },
       {}, "error|velmoran::modules::death|Can't execute on_death_event: Function not found: undefined_function"},
      {"no death hook", empty, [](ScriptContextCell& c, ScriptId id) { return death_request(c, std::nullopt, id); },
       {}, ""},
      {"interaction", hooks, [](ScriptContextCell& c, ScriptId id) { return interaction_request(c, {5, 1}, id); },
       {"interact Entity(5, Generation(1))"}, ""},
      {"no interaction hook", empty, [](ScriptContextCell& c, ScriptId id) { return interaction_request(c, {5, 1}, id); },
       {}, "error|velmoran::modules::interact::sys_script|Can't execute script: Can't find script {id} or func: on_interact_event"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptWorld w;
    const ScriptId id = w.compile(c.script);
    testing::LogCapture capture;
    w.ecs().fetch<gameworld::ScriptExecutionQueue>().push(c.request(w.cell, id));
    w.run_requests();
    EXPECT_EQ(w.notes(), c.notes);
    const std::string log = capture.text();
    if (c.log.empty()) {
      EXPECT_EQ(log.find("error|"), std::string::npos) << log;
    } else {
      std::string line = c.log;
      if (auto at = line.find("{id}"); at != std::string::npos) line.replace(at, 4, std::to_string(id));
      EXPECT_TRUE(has_in_order(log, line)) << log;
    }
  }
}

TEST(HookRequests, AnInitRequestForAnUnregisteredScriptDoesNothing) {
  ScriptWorld w;
  const ScriptId id = w.compile("fn init() { this.engine.note(\"ran\"); }");
  w.ecs().fetch<gameworld::ScriptExecutionQueue>().push(init_request(w.cell, "x", {1, 1}, id));
  unregister_entity_script(w.context(), id);
  testing::LogCapture capture;
  w.run_requests();
  EXPECT_TRUE(w.notes().empty());
  EXPECT_EQ(capture.text(), "");
}

// The hook requests of one tick share their own budget (1,000 calls or 5 ms
// of script time): the rest go back to the queue and run in later ticks, so
// hundreds of costly inits a tick cannot stall it.
TEST(HookRequests, TakeAtMostTheTicksHookBudgetAndTheRestRunInLaterTicks) {
  ScriptWorld w;
  const ScriptId id = w.compile("fn on_damage_event(source, amount) { this.engine.note(\"hit\"); }");
  auto& queue = w.ecs().fetch<gameworld::ScriptExecutionQueue>();
  for (int i = 0; i < 2'500; ++i) queue.push(damage_request(w.cell, {2, 3}, id, 1.0f));
  testing::LogCapture capture;
  std::vector<std::size_t> per_tick;
  for (int tick = 0; tick < 100 && w.notes().size() < 2'500; ++tick) {
    const std::size_t before = w.notes().size();
    w.run_requests();
    per_tick.push_back(w.notes().size() - before);
    // The same tick again: its budget is spent.
    w.run_requests();
    EXPECT_EQ(w.notes().size() - before, per_tick.back());
    w.ecs().fetch_mut<gameworld::Time>().total += 0.05;
  }
  EXPECT_EQ(w.notes().size(), 2'500u);
  ASSERT_GE(per_tick.size(), 3u);
  for (const std::size_t ran : per_tick) EXPECT_LE(ran, kHookBudget.calls);
  EXPECT_GT(per_tick.front(), 0u);
  const std::string warning = "warning|velmoran::modules::script|Script hooks over a tick's budget";
  const std::string log = capture.text();
  EXPECT_NE(log.find(warning), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find(warning), log.rfind(warning)) << "one warning a minute";
}

TEST(HookRequests, AScriptThatReplacesItsThisKeepsRunning) {
  ScriptWorld w;
  const ScriptId id = w.compile("fn init() { this = entity; } fn seen() { print(`${this} ${entity}`); }");
  for (int i = 0; i < 2; ++i) {
    w.ecs().fetch<gameworld::ScriptExecutionQueue>().push(init_request(w.cell, "x", {3, 1}, id));
    w.run_requests();
  }
  EXPECT_EQ(w.call(id, "seen"), "ok");
  EXPECT_EQ(w.printed, (std::vector<std::string>{"Entity(3, Generation(1)) Entity(3, Generation(1))"}));
}

TEST(QueuedCallPass, TakesTheImmediateCallsThenTheDueTimedOnesInQueueOrder) {
  ScriptWorld w;
  w.ecs().fetch_mut<gameworld::Time>().total = 10.0;
  auto& immediate = w.ecs().fetch_mut<ImmediateScriptCalls>().messages;
  auto& timed = w.ecs().fetch_mut<TimedScriptCalls>();
  immediate.push_back({"now 1", {}, 1});
  timed.push(10.001, {"0.001 s later", {}, 1});
  timed.push(10.0, {"due exactly now", {}, 1});
  immediate.push_back({"now 2", {}, 1});
  timed.push(3.0, {"long overdue", {}, 1});
  timed.push(11.0, {"later", {}, 1});

  std::vector<std::string> taken;
  for (const ScriptMessage& m : take_due_script_calls(w.ecs(), 10.0)) taken.emplace_back(m.function);
  EXPECT_EQ(taken, (std::vector<std::string>{"now 1", "now 2", "due exactly now", "long overdue"}));
  EXPECT_TRUE(immediate.empty());
  ASSERT_EQ(timed.entries.size(), 2u);
  EXPECT_EQ(timed.entries[0].second.function, "0.001 s later");
  EXPECT_EQ(timed.entries[1].second.function, "later");
}

TEST(QueuedCallPass, RunsEachCallInOrderAndLogsFailuresAtTraceLevelButMissingFunctionsOnceAtWarning) {
  ScriptWorld w;
  const ScriptId id = w.compile(R"(
    fn first() { this.value = 1; }
    fn second() { this.engine.note(`second sees ${this.value}`); }
    fn argued(a) { this.engine.note(`argued ${a}`); }
  )");
  const ScriptId gone = w.compile("fn first() {}");
  unregister_entity_script(w.context(), gone);
  const ScriptId other = w.compile("fn calls_missing() { trim_both(\"x\"); }");
  const std::vector<ScriptMessage> messages = {
      {"first", {}, id},
      {"first", {}, gone},
      {"argued", {}, id},
      {"argued", {rhai::Value("x")}, id},
      {"second", {}, id},
      {"argued", {}, id},
      {"absent", {}, id},
      {"calls_missing", {}, other},
      {"calls_missing", {}, other},
      // A hook a script leaves out is passed over without a word.
      {"on_collision_enter", {}, id, true},
  };
  testing::LogCapture capture;
  run_script_calls(w.context(), messages);
  EXPECT_EQ(w.notes(), (std::vector<std::string>{"argued x", "second sees 1"}));
  const std::string log = capture.text();
  // An unregistered script is not worth a warning: its calls were left over.
  EXPECT_TRUE(has_line(log, "trace|velmoran::core::gameworld|Can't find script " + std::to_string(gone) + " or func: first"))
      << log;
  // A function the script lacks (by name and argument count, or one it calls): one warning, then trace.
  const std::string prefix = "warning|velmoran::core::gameworld|Script ";
  EXPECT_TRUE(has_line(log, prefix + std::to_string(id) + " calls a function that does not exist: Function not found: argued ()"))
      << log;
  EXPECT_TRUE(has_line(log, "trace|velmoran::core::gameworld|Function not found: argued ()")) << log;
  EXPECT_TRUE(has_line(log, prefix + std::to_string(id) + " calls a function that does not exist: Can't find script " +
                                std::to_string(id) + " or func: absent"))
      << log;
  std::size_t warnings = 0;
  for (std::size_t at = log.find("warning|"); at != std::string::npos; at = log.find("warning|", at + 1)) ++warnings;
  EXPECT_EQ(warnings, 3u) << log;
  EXPECT_NE(log.find(prefix + std::to_string(other) + " calls a function that does not exist: Function not found: trim_both (string)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("error|"), std::string::npos) << log;
  EXPECT_EQ(log.find("on_collision_enter"), std::string::npos) << log;
}

TEST(TimedScriptCalls, RefuseCallsBeyondTheirLimit) {
  TimedScriptCalls timed;
  for (std::size_t i = 0; i < TimedScriptCalls::kMaxEntries; ++i) ASSERT_TRUE(timed.push(1.0, {"f", {}, 1}));
  EXPECT_FALSE(timed.push(1.0, {"one more", {}, 1}));
  EXPECT_EQ(timed.entries.size(), TimedScriptCalls::kMaxEntries);
}

// ---- within the game loop ----

class InstantLoopClock final : public gameworld::LoopClock {
 public:
  time_point t{std::chrono::seconds(1000)};
  time_point now() override { return t; }
  void sleep_until(time_point deadline) override { t = std::max(t, deadline); }
  void yield() override {}
};

// On the first tick, raises the interaction hook of the script, as the
// script interaction system does during the dispatch.
struct HookRaiser {
  ScriptContextCell* cell = nullptr;
  ScriptId id = 0;
  bool raised = false;
};
struct RaiseHookSystem {
  static constexpr std::string_view name = "raise_hook";
  using Writes = ecs::Types<HookRaiser, gameworld::ScriptExecutionQueue>;
  void run(ecs::World& world) {
    auto& raiser = world.fetch_mut<HookRaiser>();
    if (raiser.raised) return;
    raiser.raised = true;
    world.fetch<gameworld::ScriptExecutionQueue>().push(interaction_request(*raiser.cell, {1, 1}, raiser.id));
  }
};

TEST(QueuedCallPass, InTheTickATimerRaisedByAHookRunsAtOnceAndOneRaisedByThePassWaits) {
  ScriptWorld w;
  const ScriptId id = w.compile(R"(
    fn note_time(what) { this.engine.note(`${what} ${this.tick}`); }
    fn tick_mark() { this.tick = (this.tick ?? 0) + 1; this.engine.queue_now(this.id, "tick_mark"); }
    fn on_interact_event(player) {
      this.engine.queue_call(this.id, "from_hook", 0.0);
      this.engine.queue_call(this.id, "a_bit_later", 0.001);
    }
    fn from_hook() { this.note_time("delay 0 from the hook"); this.engine.queue_call(this.id, "from_pass", 0.0); }
    fn from_pass() { this.note_time("delay 0 from the pass"); }
    fn a_bit_later() { this.note_time("0.001 s later"); }
  )");
  w.context().states.at(id).map_mut()["id"] = rhai::Value(std::int64_t(id));

  gameworld::GameWorld game;
  game.world = w.world;
  game.charts = gameworld::create_status_charts();
  ecs::World& world = w.ecs();
  world.insert_resource(gameworld::TimeStep{0.0625f, 0.0625f});
  world.insert_resource(gameworld::PerfStatistics{});
  world.insert_resource(gameworld::MemoryStatistics{});
  world.insert_resource(gameworld::Health{});
  world.insert_resource(gameworld::FrameDropStatistics{});
  world.insert_resource(HookRaiser{&w.cell, id});
  // The tick counter runs first in every pass: one immediate call that queues itself again.
  world.fetch_mut<ImmediateScriptCalls>().messages.push_back({"tick_mark", {}, id});
  ecs::DispatcherBuilder builder;
  builder.add(RaiseHookSystem{});
  game.dispatcher = builder.build(1);
  game.dispatcher.setup(world);
  game.script_calls = std::make_unique<ScriptCalls>(w.cell);

  InstantLoopClock clock;
  gameworld::GameLoop loop(game, clock);
  testing::LogCapture capture;
  for (int tick = 0; tick < 3; ++tick) loop.tick();
  // The pass of tick 2 takes its due timers in queue order: the one of
  // 0.001 s was queued before the one that the pass of tick 1 queued.
  EXPECT_EQ(w.notes(), (std::vector<std::string>{"delay 0 from the hook 1", "0.001 s later 2",
                                                 "delay 0 from the pass 2"}));
  EXPECT_EQ(capture.text().find("world lock"), std::string::npos) << "no script ran under the world lock";
}

// ---- the budget of a tick's pass ----

// Notes "<n>" for each call of "count" with argument n.
constexpr const char* kCounter = R"(fn count(n) { this.engine.note(`${n}`); })";

std::vector<std::string> numbers(int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n < to; ++n) out.push_back(std::to_string(n));
  return out;
}

TEST(QueuedCallPass, StopsAtItsBudgetAndTheRestRunInLaterTicksInOrder) {
  using namespace std::chrono_literals;
  struct Case {
    const char* what;
    ScriptPassBudget budget;
    std::chrono::milliseconds per_call;  // script time each call takes
    std::vector<std::size_t> run_per_tick;
  };
  const Case cases[] = {
      {"1,000 calls a tick", {}, 0ms, {1000, 1000, 500, 0}},
      {"5 ms of script time a tick", {}, 2ms, {3, 3, 3}},
      {"a call that alone takes longer still runs", {}, 7ms, {1, 1}},
      {"a smaller budget", {std::chrono::milliseconds(100), 7}, 0ms, {7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptWorld w;
    const ScriptId id = w.compile(kCounter);
    for (int n = 0; n < 2500; ++n) {
      w.ecs().fetch_mut<ImmediateScriptCalls>().messages.push_back({"count", {rhai::Value(std::int64_t(n))}, id});
    }
    // The clock moves by what the calls run so far took.
    const auto t0 = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    ScriptCalls pass(w.cell, c.budget, [&w, &c, t0] { return t0 + c.per_call * w.notes().size(); });
    std::size_t total = 0;
    for (std::size_t expected : c.run_per_tick) {
      pass.take_due_calls(w.ecs(), 0.0);
      pass.run_taken_calls();
      EXPECT_EQ(w.notes().size(), total + expected);
      total = w.notes().size();
    }
    EXPECT_EQ(w.notes(), numbers(0, static_cast<int>(total))) << "the calls kept their order";
    EXPECT_EQ(pass.waiting(), 2500 - total);
  }
}

TEST(QueuedCallPass, WaitingCallsGoFirstAndCountAgainstTheQueuesBounds) {
  ScriptWorld w;
  const ScriptId id = w.compile(kCounter);
  auto& immediate = w.ecs().fetch_mut<ImmediateScriptCalls>();
  auto& timed = w.ecs().fetch_mut<TimedScriptCalls>();
  const auto call = [id](int n) { return ScriptMessage{"count", {rhai::Value(std::int64_t(n))}, id}; };
  immediate.messages.push_back(call(0));
  immediate.messages.push_back(call(1));
  timed.push(0.0, call(2));
  ScriptCalls pass(w.cell, ScriptPassBudget{std::chrono::hours(1), 2});
  pass.take_due_calls(w.ecs(), 0.0);
  pass.run_taken_calls();
  EXPECT_EQ(w.notes(), numbers(0, 2));
  // The timed call left by the budget runs before what the next tick takes.
  immediate.messages.push_back(call(3));
  timed.push(0.0, call(4));
  pass.take_due_calls(w.ecs(), 0.0);
  EXPECT_EQ(immediate.carried, 3u);
  EXPECT_EQ(timed.carried, 3u);
  pass.run_taken_calls();
  pass.take_due_calls(w.ecs(), 0.0);
  pass.run_taken_calls();
  EXPECT_EQ(w.notes(), numbers(0, 5));

  ImmediateScriptCalls bounded;
  bounded.messages.resize(ImmediateScriptCalls::kMaxScriptEntries - 10);
  bounded.carried = 9;
  EXPECT_TRUE(bounded.has_room());
  bounded.carried = 10;
  EXPECT_FALSE(bounded.has_room());
  TimedScriptCalls timers;
  timers.carried = TimedScriptCalls::kMaxEntries - 1;
  EXPECT_TRUE(timers.push(1.0, call(5)));
  EXPECT_FALSE(timers.push(1.0, call(6)));
}

// A timer that registers itself twice with delay 0, as a map script may:
// every tick runs at most a budget of calls, the waiting calls stay within
// the queues' bounds (the timer's registrations fail beyond them), and the
// cut is warned about once a minute of game time.
TEST(QueuedCallPass, ASelfDoublingTimerIsHeldToTheBudgetEveryTick) {
  ScriptWorld w;
  const ScriptId id = w.compile(R"(
    fn bomb() {
      this.engine.note("b");
      this.engine.queue_call(this.id, "bomb", 0.0);
      this.engine.queue_call(this.id, "bomb", 0.0);
    }
  )");
  w.context().states.at(id).map_mut()["id"] = rhai::Value(std::int64_t(id));
  w.ecs().fetch_mut<TimedScriptCalls>().push(0.0, {"bomb", {}, id});

  gameworld::GameWorld game;
  game.world = w.world;
  game.charts = gameworld::create_status_charts();
  ecs::World& world = w.ecs();
  world.insert_resource(gameworld::TimeStep{0.05f, 0.05f});
  world.insert_resource(gameworld::PerfStatistics{});
  world.insert_resource(gameworld::MemoryStatistics{});
  world.insert_resource(gameworld::Health{});
  world.insert_resource(gameworld::FrameDropStatistics{});
  game.dispatcher = ecs::DispatcherBuilder{}.build(1);
  // Script time stands still: the call budget alone cuts in, whatever the machine's speed.
  auto pass = std::make_unique<ScriptCalls>(w.cell, ScriptPassBudget{},
                                            [] { return std::chrono::steady_clock::time_point{}; });
  ScriptCalls* calls = pass.get();
  game.script_calls = std::move(pass);

  InstantLoopClock clock;
  gameworld::GameLoop loop(game, clock);
  testing::LogCapture capture;
  std::size_t before = 0;
  for (int tick = 0; tick < 150; ++tick) {
    loop.tick();
    const std::size_t ran = w.notes().size() - before;
    before = w.notes().size();
    // 1, 2, 4, ... 512 calls, then the budget's 1,000 every tick.
    ASSERT_EQ(ran, tick < 10 ? std::size_t{1} << tick : 1000u) << "tick " << tick;
    ASSERT_LE(calls->waiting() + world.fetch<TimedScriptCalls>().entries.size(), TimedScriptCalls::kMaxEntries)
        << "tick " << tick;
  }
  EXPECT_GE(calls->waiting() + world.fetch<TimedScriptCalls>().entries.size(), TimedScriptCalls::kMaxEntries - 2000)
      << "the timer's registrations fail at the bound";
  const std::string log = capture.text();
  EXPECT_NE(log.find("trace|velmoran::core::gameworld|timed calls full"), std::string::npos);
  EXPECT_EQ(log.find("world lock"), std::string::npos);
  const std::string warning = "warning|velmoran::modules::script|Script calls over a tick's budget (5 ms of script "
                              "time or 1000 calls) in ";
  // 150 ticks of 50 ms: the first minute's warning only.
  EXPECT_EQ(log.find(warning), log.rfind(warning)) << log.substr(0, 2000);
  EXPECT_NE(log.find(warning), std::string::npos);
}

}  // namespace calls_test_cases
}  // namespace velmoran::core::scripts
