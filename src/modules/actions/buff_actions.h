#pragma once
// The native actions that give timed buffs: "buff" (one kind to its
// targets), "aoe_buff" (one kind to every entity with an id inside a circle,
// or in a list) and "random_buff" (a kind drawn from a list, per target).
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/buff/components.h"

namespace velmoran::modules::actions {

// A buff kind by one of its 24 names, in any letter case.
Expected<buff::BuffKind> read_buff_kind(const records::Json& value);

// {buff (required), timeout (seconds, 0 when missing)}.
struct ActionBuffArgs {
  buff::BuffKind buff = buff::BuffKind::StopRadiation;
  double timeout = 0.0;
};
Expected<ActionBuffArgs> read_action_buff_args(const records::Json& value);

// {buff (required), timeout (0 when missing), radius (required)}.
struct ActionAOEBuffArgs {
  buff::BuffKind buff = buff::BuffKind::StopRadiation;
  double timeout = 0.0;
  float radius = 0.0f;
};
Expected<ActionAOEBuffArgs> read_action_aoe_buff_args(const records::Json& value);

// {buffs (required, at least one), timeout (0 when missing)}. An empty list
// fails: there would be nothing to draw from.
struct ActionRandomBuffArgs {
  std::vector<buff::BuffKind> buffs;
  double timeout = 0.0;
};
Expected<ActionRandomBuffArgs> read_action_random_buff_args(const records::Json& value);

// The targets "buff" and "random_buff" give to: the invoker, or the listed
// entities unfiltered (an empty list still counts as found: the item is used).
struct BuffTargets {
  std::vector<ecs::Entity> targets;
  void collect(ecs::Entity invoker, const ActionTarget& target);
};

// "buff": `add_buff` of the kind for `timeout` on every target with buffs.
struct BuffAction {
  using Args = ActionBuffArgs;
  static constexpr TargetSupport targets{.self = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_buff_args(value); }
  bool prepare(NativeActionContext&, ecs::Entity invoker, const ActionInvocation& invocation, const Args&) {
    found.collect(invoker, invocation.target);
    return true;
  }
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);

  BuffTargets found;
};

// "random_buff": for every target with buffs, a kind drawn uniformly from
// `buffs` (a new draw per target).
struct RandomBuffAction {
  using Args = ActionRandomBuffArgs;
  static constexpr TargetSupport targets{.self = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_random_buff_args(value); }
  bool prepare(NativeActionContext&, ecs::Entity invoker, const ActionInvocation& invocation, const Args&) {
    found.collect(invoker, invocation.target);
    return true;
  }
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);

  BuffTargets found;
};

// "aoe_buff": target This buffs the invoker alone (alive, with a position and
// an id); Position buffs every entity strictly within `radius` of the point
// that is alive with a position, buffs and an id, never the invoker; Entities
// keeps the listed ones that pass the same tests, without the distance.
// Nothing kept ends the invocation without using the item.
struct AOEBuffAction {
  using Args = ActionAOEBuffArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_aoe_buff_args(value); }
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
               const Args& args);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args& args);

  std::vector<ecs::Entity> kept;
  std::vector<ecs::Entity> nearby;
};

}  // namespace velmoran::modules::actions
