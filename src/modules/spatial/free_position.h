#pragma once
// Where something can be placed without overlapping solid objects.
//
// Both helpers ask the physics broad phase for colliders whose bounding box
// overlaps the square of half side r around a spot. A collider counts when it
// interacts with a query that belongs to and accepts every group.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "core/ecs/entity.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::spatial {

// A rectangle; spots and squares must lie strictly inside (edges are outside).
struct Area {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// Uniform 32-bit random values; each attempt draws x first, then y.
using RandomSource = std::function<std::uint32_t()>;

// One draw from the calling thread's game generator (utils/random.h), the
// one that tests and replays seed.
std::uint32_t thread_random_u32();

// The spot lies strictly inside the area (only the spot, not the square) and
// no counted collider overlaps its square.
bool is_area_free(Vec2 spot, float radius, const Area& area, const physics::PhysicsWorld& world);

// The start spot when it is free; otherwise up to `attempts` random spots
// within `spread` of it whose whole square lies inside the area and whose
// overlapping colliders all belong to ignored entities or to entities that
// carry an ignored tag (`has_ignored_tag`). Colliders of no entity (the map's
// walls) always block.
std::optional<Vec2> find_free_position(Vec2 start, float spread, float radius, std::size_t attempts, const Area& area,
                                       const physics::PhysicsWorld& world, const physics::BodyOwnerMap& owners,
                                       std::span<const ecs::Entity> ignored_entities,
                                       const std::function<bool(ecs::Entity)>& has_ignored_tag,
                                       const RandomSource& random = thread_random_u32);

}  // namespace velmoran::modules::spatial
