#include "core/scripts/calls.h"

#include <fmt/format.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "core/gameworld/game_loop.h"
#include "core/gameworld/resources.h"
#include "core/scripts/store.h"
#include "utils/log.h"

namespace velmoran::core::scripts {

std::optional<std::string> call_script_function(ScriptContext& context, ScriptId id, std::string_view name,
                                                std::span<const rhai::Value> args) {
  if (!script_has_function(context, id, name)) return fmt::format("Can't find script {} or func: {}", id, name);
  const auto script = context.asts.find(id);
  if (script == context.asts.end()) return fmt::format("Missing script: {}", id);
  // Registration creates all four entries together; a script without its
  // scope or state is as good as missing.
  const auto scope = context.scopes.find(id);
  const auto state = context.states.find(id);
  if (scope == context.scopes.end() || state == context.states.end()) return fmt::format("Missing script: {}", id);

  auto result = context.engine->call(script->second, scope->second, state->second, name, args);
  if (!result.ok()) return result.error.text();
  if (!result.value->is_unit()) return fmt::format("Can't execute: {}", id);
  return std::nullopt;
}

std::optional<std::string> call_script_init(ScriptContext& context, ScriptId id) {
  return call_script_function(context, id, "init", {});
}

namespace {

// Sets "entity" of the script's state object and its scope variable `entity`;
// false when the script is not registered.
bool set_script_entity(ScriptContext& context, ScriptId id, ecs::Entity entity) {
  const auto state = context.states.find(id);
  if (state == context.states.end()) return false;
  const rhai::Value value = entity_value(context.types, entity);
  // A script may have replaced `this` by something else than a map.
  if (state->second.is_map()) state->second.map_mut()["entity"] = value;
  if (auto scope = context.scopes.find(id); scope != context.scopes.end()) scope->second.set("entity", value);
  return true;
}

using Closure = gameworld::ScriptExecutionQueue::Closure;

// A hook request held to the tick's hook budget: BODY runs under the context
// lock while the budget lasts; past it the request is queued again whole.
template <class Body>
struct BudgetedHook {
  ScriptContextCell* cell;
  Body body;

  void operator()(gameworld::SharedWorld world) {
    std::optional<double> tick;
    if (world) {
      std::lock_guard world_guard(world->lock);
      if (const auto* time = world->world.try_fetch<gameworld::Time>()) tick = time->total;
    }
    {
      std::lock_guard guard(cell->lock);
      HookSpending& spent = cell->hooks;
      if (tick && spent.tick != *tick) {
        spent.tick = *tick;
        spent.time = {};
        spent.calls = 0;
      }
      if (!tick || (spent.time < kHookBudget.time && spent.calls < kHookBudget.calls)) {
        const auto start = std::chrono::steady_clock::now();
        body(cell->context);
        spent.time += std::chrono::steady_clock::now() - start;
        ++spent.calls;
        return;
      }
      ++spent.deferred;
      if (!spent.warned_at || *tick - *spent.warned_at >= ScriptCalls::kWarningEverySeconds) {
        spent.warned_at = *tick;
        VLOG_WARN(kScriptLogTarget,
                  "Script hooks over a tick's budget ({} ms of script time or {} calls): {} hook calls put off to "
                  "later ticks since the last warning",
                  std::chrono::duration<double, std::milli>(kHookBudget.time).count(), kHookBudget.calls,
                  spent.deferred);
        spent.deferred = 0;
      }
    }
    std::lock_guard world_guard(world->lock);
    world->world.fetch<gameworld::ScriptExecutionQueue>().push(*this);
  }
};

template <class Body>
Closure budgeted_hook(ScriptContextCell& cell, Body body) {
  return BudgetedHook<Body>{&cell, std::move(body)};
}

// Reads the script hook's name, locks the context and, when the script
// defines the hook (or ALWAYS is set), calls it with the arguments that
// MAKE_ARGS builds from the context's types.
template <class MakeArgs>
gameworld::ScriptExecutionQueue::Closure hook_request(ScriptContextCell& cell, ScriptId id, std::string_view hook,
                                                      bool always, std::string_view target, std::string_view prefix,
                                                      MakeArgs make_args) {
  return budgeted_hook(cell, [id, hook, always, target, prefix, make_args = std::move(make_args)](ScriptContext& context) {
    if (!always && !script_has_function(context, id, hook)) return;
    const std::vector<rhai::Value> args = make_args(context.types);
    if (auto error = call_script_function(context, id, hook, args)) VLOG_ERROR(target, "{}{}", prefix, *error);
  });
}

}  // namespace

gameworld::ScriptExecutionQueue::Closure init_request(ScriptContextCell& cell, std::string script_text,
                                                      ecs::Entity entity, ScriptId id) {
  return budgeted_hook(cell, [script_text = std::move(script_text), entity, id](ScriptContext& context) {
    if (!set_script_entity(context, id, entity)) return;
    if (auto error = call_script_init(context, id)) {
      VLOG_ERROR(kScriptLogTarget, "Can't initialize script: {} {}", *error, script_text);
    }
  });
}

gameworld::ScriptExecutionQueue::Closure reload_init_request(ScriptContextCell& cell, ecs::Entity entity, ScriptId id) {
  return budgeted_hook(cell, [entity, id](ScriptContext& context) {
    if (!set_script_entity(context, id, entity)) return;
    if (auto error = call_script_init(context, id)) VLOG_ERROR(kReloadLogTarget, "Can't initialize script: {}", *error);
  });
}

gameworld::ScriptExecutionQueue::Closure damage_request(ScriptContextCell& cell, ecs::Entity source, ScriptId id,
                                                        float amount) {
  return hook_request(cell, id, "on_damage_event", false, kDamageLogTarget, "Can't execute on_damage_event: ",
                      [source, amount](const ScriptTypes& types) {
                        return std::vector<rhai::Value>{entity_value(types, source), float32_value(types, amount)};
                      });
}

gameworld::ScriptExecutionQueue::Closure death_request(ScriptContextCell& cell, std::optional<ecs::Entity> killer,
                                                       ScriptId id) {
  return hook_request(cell, id, "on_death_event", false, kDeathLogTarget, "Can't execute on_death_event: ",
                      [killer](const ScriptTypes& types) {
                        return std::vector<rhai::Value>{killer ? entity_value(types, *killer) : rhai::Value()};
                      });
}

gameworld::ScriptExecutionQueue::Closure interaction_request(ScriptContextCell& cell, ecs::Entity player, ScriptId id) {
  return hook_request(cell, id, "on_interact_event", true, kInteractLogTarget, "Can't execute script: ",
                      [player](const ScriptTypes& types) {
                        return std::vector<rhai::Value>{entity_value(types, player)};
                      });
}

std::vector<ScriptMessage> take_due_script_calls(ecs::World& world, double now) {
  std::vector<ScriptMessage> taken;
  if (auto* immediate = world.try_fetch_mut<ImmediateScriptCalls>()) taken.swap(immediate->messages);
  if (auto* timed = world.try_fetch_mut<TimedScriptCalls>(); timed && !timed->entries.empty()) {
    auto split = gameworld::split_due_script_messages(std::move(timed->entries), now);
    timed->entries = std::move(split.waiting);
    taken.reserve(taken.size() + split.due.size());
    for (auto& [due, message] : split.due) taken.push_back(std::move(message));
  }
  return taken;
}

namespace {

// The function a failed call's text names as missing ("Can't find script 3
// or func: f", "Function not found: f (i64) ..."), or nothing.
std::string_view missing_function(std::string_view error) {
  constexpr std::string_view kEngine = "Function not found: ";
  constexpr std::string_view kStore = " or func: ";
  if (error.starts_with(kEngine)) {
    const std::string_view rest = error.substr(kEngine.size());
    return rest.substr(0, rest.find(" ("));
  }
  if (error.starts_with("Can't find script ")) {
    const auto at = error.find(kStore);
    if (at != std::string_view::npos) return error.substr(at + kStore.size());
  }
  return {};
}

// A queued call's failure: a function that a registered script lacks is
// worth a warning (once per script and name), since the script fails silently
// otherwise; the rest, and the repeats, go to trace.
void report_queued_failure(ScriptContext& context, ScriptId id, const std::string& error) {
  const std::string_view missing = missing_function(error);
  if (!missing.empty() && context.asts.count(id) != 0 &&
      context.missing_reported[id].emplace(missing).second) {
    VLOG_WARN(kQueuedCallsLogTarget, "Script {} calls a function that does not exist: {}", id, error);
    return;
  }
  VLOG_TRACE(kQueuedCallsLogTarget, "{}", error);
}

}  // namespace

void run_script_calls(ScriptContext& context, std::span<const ScriptMessage> messages) {
  for (const ScriptMessage& message : messages) {
    if (message.hook && !script_has_function(context, message.script_id, message.function)) continue;
    if (auto error = call_script_function(context, message.script_id, message.function,
                                              std::span<const rhai::Value>(message.args.data(), message.args.size()))) {
      report_queued_failure(context, message.script_id, *error);
    }
  }
}

ScriptCalls::ScriptCalls(ScriptContextCell& cell, ScriptPassBudget budget, Clock clock)
    : cell_(cell),
      budget_(budget),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

void ScriptCalls::take_due_calls(ecs::World& world, double now) {
  now_ = now;
  // The calls that ran leave the front of the list once they are half of
  // it: a long wait moves each call about once, not once a tick.
  if (next_ > 0 && next_ * 2 >= waiting_.size()) {
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(next_));
    next_ = 0;
  }
  if (waiting_.empty()) {
    // The usual case: take the queue's storage as it is.
    waiting_ = take_due_script_calls(world, now);
    if (waiting_.size() > kMaxWaiting) {
      dropped_ += waiting_.size() - kMaxWaiting;
      waiting_.resize(kMaxWaiting);
    }
  } else {
    for (ScriptMessage& message : take_due_script_calls(world, now)) {
      if (waiting() >= kMaxWaiting) {
        ++dropped_;
        continue;
      }
      waiting_.push_back(std::move(message));
    }
  }
  if (auto* immediate = world.try_fetch_mut<ImmediateScriptCalls>()) immediate->carried = waiting();
  if (auto* timed = world.try_fetch_mut<TimedScriptCalls>()) timed->carried = waiting();
}

void ScriptCalls::run_taken_calls() {
  if (next_ < waiting_.size()) {
    std::lock_guard guard(cell_.lock);
    const auto start = clock_();
    const std::size_t first = next_;
    while (next_ < waiting_.size()) {
      if (next_ - first >= budget_.calls || clock_() - start >= budget_.time) {
        ++cut_passes_;
        break;
      }
      run_script_calls(cell_.context, std::span<const ScriptMessage>(&waiting_[next_], 1));
      // What the call carried is let go at once, not when the list is compacted.
      waiting_[next_].args.clear();
      ++next_;
    }
  }
  warn_if_due();
}

void ScriptCalls::warn_if_due() {
  if (cut_passes_ == 0 && dropped_ == 0) return;
  if (warned_at_ && now_ - *warned_at_ < kWarningEverySeconds) return;
  warned_at_ = now_;
  const auto ms = std::chrono::duration<double, std::milli>(budget_.time).count();
  if (cut_passes_ > 0) {
    VLOG_WARN(kScriptLogTarget,
              "Script calls over a tick's budget ({} ms of script time or {} calls) in {} ticks since the last "
              "warning: {} calls wait for later ticks",
              ms, budget_.calls, cut_passes_, waiting());
  }
  if (dropped_ > 0) {
    VLOG_WARN(kScriptLogTarget, "{} script calls dropped since the last warning: {} were already waiting", dropped_,
              kMaxWaiting);
  }
  cut_passes_ = 0;
  dropped_ = 0;
}

}  // namespace velmoran::core::scripts
