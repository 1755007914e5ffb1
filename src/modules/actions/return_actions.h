#pragma once
// "return": brings the invoker back to its own circle of return (the first
// CircleOfReturn among its children), freeing it from a trap that holds it,
// with a ground effect where it leaves and where it arrives.
#include <optional>
#include <string>

#include "core/argconfig/record_reader.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"

namespace velmoran::modules::actions {

// "return" takes no arguments: nil is its only argument value.
struct ActionNoArgs {};
Expected<ActionNoArgs> read_action_no_args(const records::Json& value);

// Every target kind means the invoker.
struct ReturnAction {
  using Args = ActionNoArgs;
  static constexpr TargetSupport targets{.self = true, .position = true, .entities = true};
  static Expected<Args> read_args(const records::Json& value) { return read_action_no_args(value); }
  // Finds the circle, the invoker's body and the trap that may hold it; false
  // (nothing to do) without a position, a circle with a position or a body.
  bool prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&, const Args&);
  std::optional<std::string> perform(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                                     const Args&);

  // Found by prepare for perform.
  Vec2 destination{};
  physics::BodyHandle body{};
  std::optional<ecs::Entity> trap;
};

}  // namespace velmoran::modules::actions
