#include "modules/actions/area.h"

#include <algorithm>

namespace velmoran::modules::actions {

void entities_in_circle(const spatial::SpatialHash& grid, const ecs::Entities& entities,
                        const ecs::Storage<TransformComponent>& transforms, Vec2 centre, float radius,
                        std::vector<ecs::Entity>& out) {
  out.clear();
  if (!(radius > 0.0f)) return;
  grid.query_into(centre, radius, out);
  std::erase_if(out, [&](ecs::Entity e) {
    const TransformComponent* at = transforms.get(e);
    return at == nullptr || !entities.is_alive(e) || !(distance(centre, at->position.value) < radius);
  });
}

}  // namespace velmoran::modules::actions
