/*
 * Moves the invoker to its circle of return in two steps. prepare checks all that the move needs
 * and keeps the destination, body handle and trap in the action; perform relies on them, so it
 * must follow a successful prepare for the same invoker.
 */
#include "modules/actions/return_actions.h"

#include "modules/actions/ground_effect.h"
#include "modules/physics/teleport.h"

namespace velmoran::modules::actions {

Expected<ActionNoArgs> read_action_no_args(const records::Json& value) {
  if (!value.is_null()) return fail(records::invalid_type(value, "unit"));
  return ActionNoArgs{};
}

bool ReturnAction::prepare(NativeActionContext& context, ecs::Entity invoker, const ActionInvocation&,
                           const Args&) {
  // Cleared before the early returns, so a trap found for an earlier invoker is never kept.
  trap.reset();
  if (context.transforms == nullptr || context.parents == nullptr || context.entity_types == nullptr ||
      context.bodies == nullptr || context.physics_world == nullptr) {
    return false;
  }
  if (!context.entities.is_alive(invoker) || context.transforms->get(invoker) == nullptr) return false;
  const hierarchy::ParentComponent* parent = context.parents->get(invoker);
  if (parent == nullptr) return false;
  // The first living circle of return among the children, past children of
  // other kinds; only that one is tried.
  std::optional<ecs::Entity> circle;
  for (const ecs::Entity child : parent->children) {
    const entities::EntityTypeComponent* type = context.entity_types->get(child);
    if (type != nullptr && context.entities.is_alive(child) && type->kind == entities::EntityType::CircleOfReturn) {
      circle = child;
      break;
    }
  }
  if (!circle) return false;
  const TransformComponent* circle_at = context.transforms->get(*circle);
  if (circle_at == nullptr || !context.entities.is_alive(*circle)) return false;
  const physics::PhysicsComponent* physics = context.bodies->get(invoker);
  // Having a handle is not enough: the physics world must still know the body behind it.
  if (physics == nullptr || !physics->body || !context.physics_world->body(*physics->body)) return false;
  destination = circle_at->position.value;
  body = *physics->body;
  trap = context.traps.trap_of(invoker);
  return true;
}

std::optional<std::string> ReturnAction::perform(NativeActionContext& context, ecs::Entity invoker,
                                                 const ActionInvocation&, const Args&) {
  TransformComponent* at = context.transforms->get_mut(invoker);
  if (at == nullptr) return std::nullopt;
  // Queued before the teleport, while the transform still holds the place being left.
  if (context.broadcasts != nullptr) queue_ground_effect(*context.broadcasts, at->position.value);
  if (trap) context.traps.release(*trap, invoker);
  // The trap is released before this point, so a refusal leaves the invoker freed, with the
  // departure effect queued and no arrival effect.
  if (!physics::teleport_body(*context.physics_world, body, *at, destination)) {
    return "the physics world refused the circle's position";
  }
  // Reads the same transform again, now for the arrival point.
  if (context.broadcasts != nullptr) queue_ground_effect(*context.broadcasts, at->position.value);
  return std::nullopt;
}

}  // namespace velmoran::modules::actions
