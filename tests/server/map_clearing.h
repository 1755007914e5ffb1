#pragma once
// Room on the bundled map for what a flow test places (the map's trees,
// walls and edges would push a placed creature aside, stop a chase, meet a
// blow or an arrow, or catch a fire), and moving a player there.
#include <algorithm>
#include <optional>
#include <vector>

#include "core/ecs/world.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::server {

struct ClearingQuery {
  Vec2 near;                          // of the clearings found, the one nearest this point
  float half = 0.0f;                  // half the side of the square that must be empty
  float step = 2.0f;                  // the grid on which centres are tried
  std::optional<ecs::Entity> ignore;  // an entity whose own colliders do not count
  bool sensors = false;               // whether sensors count
};

// The centre of a square with no collider in it (but those of `ignore`),
// kept two units inside the map's borders; nothing when there is none.
inline std::optional<Vec2> clearing(const ecs::World& w, const ClearingQuery& q) {
  const auto& physics = w.fetch<modules::physics::PhysicsWorld>();
  const auto& owners = w.fetch<modules::physics::BodyOwnerMap>();
  const auto* borders = w.try_fetch<tiled::WorldBorders>();
  if (borders == nullptr) return std::nullopt;
  const float margin = q.half + 2.0f;
  const modules::physics::QueryFilter filter{modules::physics::kQueryAllGroups, q.sensors};
  std::vector<modules::physics::ColliderHandle> met;
  std::optional<Vec2> best;
  float best_distance = 0.0f;
  for (float x = borders->min_x + margin; x <= borders->max_x - margin; x += q.step) {
    for (float y = borders->min_y + margin; y <= borders->max_y - margin; y += q.step) {
      const Vec2 at{x, y};
      const float d = distance(at, q.near);
      if (best && d >= best_distance) continue;
      met.clear();
      physics.query_aabb(modules::physics::Aabb{{x - q.half, y - q.half}, {x + q.half, y + q.half}}, filter, met);
      const bool open = std::all_of(met.begin(), met.end(), [&](modules::physics::ColliderHandle c) {
        if (!q.ignore) return false;
        const auto body = physics.collider_body(c);
        const auto* owner = body ? owners.find(body->body) : nullptr;
        return owner != nullptr && owner->entity == *q.ignore;
      });
      if (!open) continue;
      best = at;
      best_distance = d;
    }
  }
  return best;
}

// Puts an entity, body and all, at `at`, as a teleport does (the spatial
// hash hears of the move); false when it has no body in the physics world.
inline bool move_body_and_all(ecs::World& w, ecs::Entity e, Vec2 at) {
  const auto* body = w.get<modules::physics::PhysicsComponent>(e);
  if (body == nullptr || !body->body || !w.fetch_mut<modules::physics::PhysicsWorld>().set_position(*body->body, at, 0.0f)) {
    return false;
  }
  auto* transform = w.get_mut<TransformComponent>(e);
  transform->position.set(at);
  transform->position_changed = true;
  return true;
}

}  // namespace velmoran::server
