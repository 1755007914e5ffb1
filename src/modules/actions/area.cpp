#include "modules/actions/area.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace velmoran::modules::actions {

void entities_in_circle(const spatial::SpatialHash& grid, const ecs::Entities& entities,
                        const ecs::Storage<TransformComponent>& transforms, Vec2 centre, float radius,
                        std::vector<ecs::Entity>& out) {
  out.clear();
  if (!(radius > 0.0f)) return;
  // The rule is the distance (`distance`, a square root) strictly below the
  // radius. Squares compared directly can disagree with it at the rim by a
  // rounding, so they only settle the candidates clearly inside or outside
  // (a band of a thousandth around the squared radius, far wider than any
  // rounding); the few in the band, and every candidate when the squared
  // radius is not a normal float, take the distance itself.
  const float radius_squared = radius * radius;
  const bool squares_decide = std::isnormal(radius_squared);
  const float surely_inside = radius_squared * (1.0f - 1.0f / 1024.0f);
  const float surely_outside = radius_squared * (1.0f + 1.0f / 1024.0f);
  // The cheap tests first, straight from the chunks: whether the index holds
  // a transform (a stored one is a valid value whoever holds the index) and
  // the distance rule out most candidates; liveness only for those inside.
  // The storage's arrays are read once, outside the loop.
  const std::uint64_t* has_transform = transforms.mask().words();
  const std::size_t words = transforms.mask().word_count();
  const TransformComponent* placed = transforms.dense_values();
  const auto block = grid.query_block(centre, radius);
  for (std::size_t x = block.x0; x < block.x1; ++x) {
    for (std::size_t y = block.y0; y < block.y1; ++y) {
      for (const ecs::Entity e : grid.chunk({x, y})) {
        const std::size_t word = e.index >> 6;
        if (word >= words || ((has_transform[word] >> (e.index & 63)) & 1) == 0) continue;
        const Vec2 offset = placed[e.index].position.value - centre;
        const float squared = offset.x * offset.x + offset.y * offset.y;
        if (squares_decide && squared > surely_outside) continue;
        const bool inside = (squares_decide && squared < surely_inside) || offset.length() < radius;
        if (inside && entities.is_alive(e)) out.push_back(e);
      }
    }
  }
}

void target_positions(const NativeActionContext& context, ecs::Entity invoker, const ActionInvocation& invocation,
                      std::vector<Vec2>& out) {
  const auto add_place_of = [&](ecs::Entity e) {
    // The storage finds only the components of living entities.
    if (context.transforms == nullptr) return;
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
