/*
 * Tests spots against an area and the physics world, and searches for a free one by random trial.
 * The search tries the start spot under the strict test, where any collider blocks, and then draws
 * candidates under a test that can overlook certain entities but wants the whole square inside the
 * area.
 */
#include "modules/spatial/free_position.h"

#include <algorithm>
#include <vector>

#include "utils/random.h"

namespace velmoran::modules::spatial {
namespace {

const physics::QueryFilter kEveryGroup{physics::kQueryAllGroups, true};

physics::Aabb square(Vec2 c, float r) { return {{c.x - r, c.y - r}, {c.x + r, c.y + r}}; }

// The top 24 bits scaled into [0, 1).
float unit(std::uint32_t v) { return static_cast<float>(v >> 8) * (1.0f / 16777216.0f); }

}  // namespace

std::uint32_t thread_random_u32() { return static_cast<std::uint32_t>(random::thread_generator()()); }

bool is_area_free(Vec2 spot, float radius, const Area& area, const physics::PhysicsWorld& world) {
  if (!(area.x < spot.x && spot.x < area.x + area.width && area.y < spot.y && spot.y < area.y + area.height)) {
    return false;
  }
  std::vector<physics::ColliderHandle> found;
  world.query_aabb(square(spot, radius), kEveryGroup, found);
  return found.empty();
}

std::optional<Vec2> find_free_position(Vec2 start, float spread, float radius, std::size_t attempts, const Area& area,
                                       const physics::PhysicsWorld& world, const physics::BodyOwnerMap& owners,
                                       std::span<const ecs::Entity> ignored_entities,
                                       const std::function<bool(ecs::Entity)>& has_ignored_tag,
                                       const RandomSource& random) {
  // The ignored entities and tags do not apply to this test: a start spot covered by an ignored
  // entity leads to the random search.
  if (is_area_free(start, radius, area, world)) return start;
  std::vector<physics::ColliderHandle> found;
  for (std::size_t attempt = 0; attempt < attempts; ++attempt) {
    // Separate statements fix the order of the draws, so a seeded source gives the same spots
    // again.
    const float u1 = unit(random());
    const float u2 = unit(random());
    // Maps [0, 1) to an offset between -spread and +spread: 0.75 with a spread of 10 gives +5.
    const Vec2 c{start.x + (2.0f * u1 - 1.0f) * spread, start.y + (2.0f * u2 - 1.0f) * spread};
    // A candidate whose square touches or crosses the edge uses up its attempt. With x = 0, width
    // = 10 and radius = 1, c.x must lie between 1 and 9.
    if (!(area.x < c.x - radius && c.x + radius < area.x + area.width && area.y < c.y - radius &&
          c.y + radius < area.y + area.height)) {
      continue;
    }
    found.clear();
    world.query_aabb(square(c, radius), kEveryGroup, found);
    const bool blocked = std::any_of(found.begin(), found.end(), [&](physics::ColliderHandle h) {
      const auto info = world.collider(h);
      if (!info) return false;
      const physics::BodyOwner* owner = owners.find(info->body);
      // Colliders without an owning entity are the map's walls: solid, never ignorable.
      if (owner == nullptr) return true;
      if (std::find(ignored_entities.begin(), ignored_entities.end(), owner->entity) != ignored_entities.end()) {
        return false;
      }
      // An empty function means that no tag is ignored; it is tested first because calling an
      // empty std::function throws.
      return !(has_ignored_tag && has_ignored_tag(owner->entity));
    });
    if (!blocked) return c;
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::spatial
