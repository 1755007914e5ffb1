// The clocks of the server for scripts (the tick's time, the hour of the
// day), the global values every script shares, and timers that call a
// function of an entity's script later.
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "core/gameworld/resources.h"
#include "core/scripts/messages.h"
#include "modules/environment/components.h"
#include "modules/script/api/common.h"
#include "modules/script/components.h"

namespace velmoran::modules::script::api {
namespace time_functions {

using rhai::NativeCall;
using rhai::Value;

// The whole hour that decides whether the hour changed: truncated toward
// zero, limited to the 32-bit range, 0 for a value that is not a number.
std::int32_t whole_hour(double hour) {
  if (std::isnan(hour)) return 0;
  if (hour >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (hour <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(hour);
}

// HOUR as the 32-bit float the clock keeps; finite hours beyond its range
// keep its largest value rather than overflow.
float stored_hour(double hour) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (hour > kMax) return std::numeric_limits<float>::max();
  if (hour < -kMax) return std::numeric_limits<float>::lowest();
  return static_cast<float>(hour);
}

// Queues a call of NAME without arguments in the script of ENTITY at DELAY
// seconds after the tick's time. An entity that is not alive, has no script
// or whose script has no id queues nothing, nor does a delay that is not a
// finite number (it would never come due and only take room in the queue all
// scripts share); a full timed queue fails the script.
Value register_timeout(NativeCall& call, const ScriptTypes& types, double delay) {
  LockedWorld world(call, types);
  if (!std::isfinite(delay)) return Value();
  const ecs::Entity entity = entity_arg(call, types, 1);
  if (!world->has_storage<ScriptComponent>()) return Value();
  const ScriptComponent* script = world->get<ScriptComponent>(entity);
  if (script == nullptr || !script->script_id) return Value();
  auto* timed = world->try_fetch_mut<core::scripts::TimedScriptCalls>();
  const auto* time = world->try_fetch<core::gameworld::Time>();
  if (timed == nullptr || time == nullptr) return Value();
  core::scripts::ScriptMessage message{core::scripts::script_function_name(call.arg(2).as_string()), {}, *script->script_id};
  if (!timed->push(time->total + delay, std::move(message))) {
    call.fail("Too many timeouts are waiting: at most " +
              std::to_string(core::scripts::TimedScriptCalls::kMaxEntries));
  }
  return Value();
}

}  // namespace time_functions

void add_time_functions(FunctionList& list, const ScriptTypes& types) {
  using rhai::Kind;
  using rhai::NativeCall;
  using rhai::Value;

  list.push_back({"get_server_time", {}, [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    const auto* time = world->try_fetch<core::gameworld::Time>();
                    return Value(time == nullptr ? 0.0 : time->total);
                  }});

  list.push_back({"get_daytime_hour", {}, [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    const auto* day = world->try_fetch<environment::DayTime>();
                    return Value(day == nullptr ? 0.0 : static_cast<double>(day->hour));
                  }});

  list.push_back({"set_daytime_hour", {rhai::Param::any()}, [types](NativeCall& call) {
                    const double hour = number_of(call.arg(1)).value_or(0.0);
                    LockedWorld world(call, types);
                    auto* day = world->try_fetch_mut<environment::DayTime>();
                    if (day == nullptr) return Value();
                    if (time_functions::whole_hour(day->hour) != time_functions::whole_hour(hour)) {
                      day->hour_changed = true;
                    }
                    day->hour = time_functions::stored_hour(hour);
                    return Value();
                  }});

  list.push_back({"get_global_value", {kind_param(Kind::String)}, [types](NativeCall& call) {
                    core::scripts::ScriptGlobals& globals = globals_of(call, types);
                    std::lock_guard guard(globals.lock);
                    const auto it = globals.values.find(call.arg(1).as_string());
                    return it == globals.values.end() ? Value() : it->second;
                  }});

  list.push_back({"set_global_value", {kind_param(Kind::String), rhai::Param::any()}, [types](NativeCall& call) {
                    core::scripts::ScriptGlobals& globals = globals_of(call, types);
                    std::unique_lock guard(globals.lock);
                    if (auto refused = globals.set(call.arg(1).as_string(), call.arg(2))) {
                      guard.unlock();
                      call.fail(std::move(*refused));
                    }
                    return Value();
                  }});

  // The float form first, then the integer form.
  list.push_back({"register_timeout",
                  {entity_param(types), kind_param(Kind::String), kind_param(Kind::Float)},
                  [types](NativeCall& call) {
                    return time_functions::register_timeout(call, types, call.arg(3).as_float());
                  }});
  list.push_back({"register_timeout",
                  {entity_param(types), kind_param(Kind::String), kind_param(Kind::Int)},
                  [types](NativeCall& call) {
                    return time_functions::register_timeout(call, types,
                                                            static_cast<double>(call.arg(3).as_int()));
                  }});
}

}  // namespace velmoran::modules::script::api
