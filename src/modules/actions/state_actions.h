#pragma once
// The native actions that set a state: "time" sets the hour of the day,
// "cool" lowers the invoker's temperature by 99, "invisible" makes entities
// invisible for a while (events the invisibility potion's system applies).
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"

namespace velmoran::modules::actions {

inline constexpr float kCooling = -99.0f;

// {time} (required), the hour, from a table or an array. An hour that is not
// a finite 32-bit number is refused: the clock could not run on from it.
struct ActionTimeArgs {
  double time = 0.0;
};
Expected<ActionTimeArgs> read_action_time_args(const records::Json& value);

// No fields, but still a record: any table or array reads (its contents
// ignored), any other value does not.
struct ActionCoolArgs {};
Expected<ActionCoolArgs> read_action_cool_args(const records::Json& value);

// {timeout, damage} (seconds, share of the maximum health per second), each
// 0 when missing.
struct ActionInvisibleArgs {
  float timeout = 0.0f;
  float damage = 0.0f;
};
Expected<ActionInvisibleArgs> read_action_invisible_args(const records::Json& value);

// "time": every target kind means the world. Nothing to do without a clock.
struct TimeAction {
  using Args = ActionTimeArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_time_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity, const ActionInvocation&, const Args&) {
    return context.day_time != nullptr;
  }
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                     const Args& args);
};

// "cool": the invoker only; it must be alive with a temperature. The
// temperature has no lower bound.
struct CoolAction {
  using Args = ActionCoolArgs;
  static constexpr TargetSupport targets{.self = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_cool_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args&);
};

// "invisible": This means the invoker, Entities each listed entity as listed
// (an empty list still uses the item up); a point means nobody, so a
// Position target ends without using anything.
struct InvisibleAction {
  using Args = ActionInvisibleArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_invisible_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
               const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity, const ActionInvocation&,
                                     const Args& args);

  std::vector<ecs::Entity> targets_found;
};

}  // namespace velmoran::modules::actions
