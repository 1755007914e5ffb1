#include "modules/actions/area.h"

#include <algorithm>

namespace velmoran::modules::actions {

void entities_in_circle(const spatial::SpatialHash& grid, const ecs::Entities& entities,
                        const ecs::Storage<TransformComponent>& transforms, Vec2 centre, float radius,
                        std::vector<ecs::Entity>& out) {
  out.clear();
  if (!(radius > 0.0f)) return;
  grid.query_into(centre, radius, out);
  const float radius_squared = radius * radius;
  // The cheap tests first: the position by index (a stored transform is a
  // valid value whoever holds the index) and the distance rule out most
  // candidates; liveness only for those inside.
  std::erase_if(out, [&](ecs::Entity e) {
    const TransformComponent* at = transforms.get_index(e.index);
    if (at == nullptr) return true;
    const Vec2 offset = at->position.value - centre;
    return !(offset.x * offset.x + offset.y * offset.y < radius_squared) || !entities.is_alive(e);
  });
}

void target_positions(const NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                      std::vector<Vec2>& out) {
  const auto add_place_of = [&](ecs::Entity e) {
    if (context.transforms == nullptr || !context.entities.is_alive(e)) return;
    if (const TransformComponent* at = context.transforms->get(e)) out.push_back(at->position.value);
  };
  if (const auto* at = std::get_if<ActionTargetPosition>(&invocation.target)) {
    out.push_back(at->point);
  } else if (const auto* list = std::get_if<ActionTargetEntities>(&invocation.target)) {
    for (const ecs::Entity e : list->entities) add_place_of(e);
  } else {
    add_place_of(invoker);
  }
}

}  // namespace velmoran::modules::actions
