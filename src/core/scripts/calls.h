#pragma once
// Calls of script functions. Scripts never run during the dispatch: systems
// queue hook requests in ScriptExecutionQueue and calls as ScriptMessage
// entries (messages.h), and the game loop carries them out after the
// dispatch without the world lock, first the requests (newest first), then
// the queued-call pass (ScriptCalls).
//
// A tick's queued-call pass is bounded (ScriptPassBudget): what it cannot
// run waits for the next ticks, in order.
//
// One call: `this` is the script's state object and the scope its persistent
// variable scope, so what the function leaves in either stays for the next
// call; the top level is not run; the operation count starts at zero; a
// result other than () counts as a failure, after the function has run.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "core/gameworld/game_world.h"
#include "core/gameworld/shared_world.h"
#include "core/rhai/value.h"
#include "core/scripts/context.h"
#include "core/scripts/messages.h"

namespace velmoran::core::scripts {

// Where failures of queued calls are logged (at trace level).
inline constexpr std::string_view kQueuedCallsLogTarget = "velmoran::core::gameworld";
inline constexpr std::string_view kScriptLogTarget = "velmoran::modules::script";
inline constexpr std::string_view kReloadLogTarget = "velmoran::modules::cheat";
inline constexpr std::string_view kDamageLogTarget = "velmoran::modules::damage";
inline constexpr std::string_view kDeathLogTarget = "velmoran::modules::death";
inline constexpr std::string_view kInteractLogTarget = "velmoran::modules::interact::sys_script";

// Calls NAME of the script ID with ARGS. Nothing on success, else the error
// text: "Can't find script <id> or func: <name>" when the script is not
// registered or defines no function of that name, "Missing script: <id>"
// when it has no compiled script, the engine's error text when the call
// fails in the engine, "Can't execute: <id>" when it returns a value.
// The caller holds the script context lock.
std::optional<std::string> call_script_function(ScriptContext& context, ScriptId id, std::string_view name,
                                                std::span<const rhai::Value> args);
std::optional<std::string> call_script_init(ScriptContext& context, ScriptId id);

// The script context whose scripts the world's entities run, as a world
// resource: systems put hook requests for it into ScriptExecutionQueue. A
// world without it (tests of other systems) raises no hooks.
struct ScriptContextRef {
  ScriptContextCell* cell = nullptr;
};

// Hook requests for ScriptExecutionQueue. Each locks the context for its own
// call when it runs and logs a failure at error level.
//
// Initialisation after registration: sets "entity" of the state object (and
// the scope variable `entity`) to ENTITY, calls "init"; logs
// "Can't initialize script: <error> <script text>". Does nothing once the
// script is unregistered.
gameworld::ScriptExecutionQueue::Closure init_request(ScriptContextCell& cell, std::string script_text,
                                                      ecs::Entity entity, ScriptId id);
// The same after a reload; logs "Can't initialize script: <error>".
gameworld::ScriptExecutionQueue::Closure reload_init_request(ScriptContextCell& cell, ecs::Entity entity, ScriptId id);
// "on_damage_event"(SOURCE, AMOUNT as an f32 value), only when the script defines it.
gameworld::ScriptExecutionQueue::Closure damage_request(ScriptContextCell& cell, ecs::Entity source, ScriptId id,
                                                        float amount);
// "on_death_event"(KILLER, or () without one), only when the script defines it.
gameworld::ScriptExecutionQueue::Closure death_request(ScriptContextCell& cell, std::optional<ecs::Entity> killer,
                                                       ScriptId id);
// "on_interact_event"(PLAYER), whether or not the script defines it.
gameworld::ScriptExecutionQueue::Closure interaction_request(ScriptContextCell& cell, ecs::Entity player, ScriptId id);

// Under the world lock: every immediate call, then the timed calls due at
// NOW (Time total) in their queue order; the others keep waiting.
std::vector<ScriptMessage> take_due_script_calls(ecs::World& world, double now);
// Calls each message in order; a failure is logged at trace level with its
// text alone and the pass goes on, except that the first call of a
// registered script that fails because a function does not exist (the one it
// names, or one it calls) is logged at warning level, once per script and
// function name. The caller holds the context lock.
void run_script_calls(ScriptContext& context, std::span<const ScriptMessage> messages);

// What one tick's queued-call pass may spend: it takes no further call once
// this much script time has gone, or this many calls have run.
struct ScriptPassBudget {
  std::chrono::nanoseconds time = std::chrono::milliseconds(5);
  std::size_t calls = 1'000;
};

// The hook requests above share a budget of the same size a tick, apart from
// the pass's: one that finds it spent goes back to the queue and runs in a
// later tick (a warning says so at most once a minute of game time), so a
// script that spawns scripted entities by the hundred, each with a costly
// init, cannot stall a tick either. Requests run without a world (tests)
// are not held to it.
inline constexpr ScriptPassBudget kHookBudget{};

// The game loop's queued-call pass over one context. The calls a pass takes
// and has no budget left for wait, in their order, ahead of what later ticks
// take, and count against the queues' bounds. Beyond kMaxWaiting waiting
// calls (only the systems' own calls can get there: the scripts' are refused
// at the queues' bounds) new ones are dropped. When the budget cuts in, or a
// call is dropped, a warning says so at most once a minute of game time.
class ScriptCalls final : public gameworld::ScriptCallHooks {
 public:
  static constexpr std::size_t kMaxWaiting = ImmediateScriptCalls::kMaxScriptEntries + TimedScriptCalls::kMaxEntries;
  static constexpr double kWarningEverySeconds = 60.0;

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `clock` measures the script time (empty: the steady clock; tests pass their own).
  explicit ScriptCalls(ScriptContextCell& cell, ScriptPassBudget budget = {}, Clock clock = {});
  void take_due_calls(ecs::World& world, double now) override;
  void run_taken_calls() override;

  // Calls taken and not yet run.
  std::size_t waiting() const { return waiting_.size() - next_; }

 private:
  void warn_if_due();

  ScriptContextCell& cell_;
  ScriptPassBudget budget_;
  Clock clock_;
  // The calls taken, in order; those before `next_` have run. The storage
  // is kept from tick to tick, so a steady pass allocates nothing for it.
  std::vector<ScriptMessage> waiting_;
  std::size_t next_ = 0;
  // Game time of the last take, and of the last warning.
  double now_ = 0.0;
  std::optional<double> warned_at_;
  // Since the last warning: passes the budget cut short, calls dropped.
  std::size_t cut_passes_ = 0;
  std::size_t dropped_ = 0;
};

}  // namespace velmoran::core::scripts
