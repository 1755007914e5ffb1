#pragma once
// Placement by rules: draws candidate spots and returns the first one that
// every rule accepts. A spot is drawn near the point of the first `Around`
// rule, or anywhere inside the world borders when there is none; it must lie
// strictly inside the borders, then the rules are checked in list order.
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/ecs/entity.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/free_position.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"
#include "modules/tiled/zones.h"
#include "modules/transform/vec2.h"

namespace velmoran::ecs {
class World;
}

namespace velmoran::modules::spatial {

// The square of half side `distance` around the spot lies strictly inside the
// borders and overlaps no collider, except those of the excepted entities and
// of the entities `tolerated` accepts (creatures that move away, for one).
// Colliders of no entity (the map's walls) always count.
struct Clearance {
  float distance = 0.0f;
  std::vector<ecs::Entity> excepted_entities;
  std::function<bool(ecs::Entity)> tolerated = {};
};

// Candidates are drawn within `distance` of `point` on each axis; with
// `exact_first` the first attempt takes the point itself.
struct Around {
  Vec2 point;
  float distance = 0.0f;
  bool exact_first = false;
};

// The zone type at the spot's tile equals `value` (Normal where no zone lies).
struct ZoneType {
  tiled::ZoneType value = tiled::ZoneType::Normal;
};

// The biome of the map tile under the spot equals `value` (a tile without a
// biome, or no tile map at all, counts as Summer).
struct Biome {
  tiled::Biom value = tiled::Biom::Summer;
};

using PlacementRule = std::variant<Clearance, Around, ZoneType, Biome>;

// What the rules look at. Absent parts: no physics world or owner map means
// nothing blocks; no zone manager means every tile is Normal; no tile map
// means the zone is looked up at the spot itself instead of its tile centre.
struct PlacementView {
  tiled::WorldBorders borders;
  const physics::PhysicsWorld* physics = nullptr;
  const physics::BodyOwnerMap* owners = nullptr;
  const tiled::ZoneManager* zones = nullptr;
  const tiled::TileMap* tilemap = nullptr;
};

// The view over the world's resources (WorldBorders, PhysicsWorld,
// BodyOwnerMap, ZoneManager, TileMap); a world without borders has none to
// place in, so every search fails there.
PlacementView placement_view(const ecs::World& world);

// The zone type at the tile under `spot`: of the zones holding the tile's
// centre, the one of the lowest type number; Normal when none does.
tiled::ZoneType zone_type_at(const PlacementView& view, Vec2 spot);

// The biome of the tile under `spot`: that of the first of its tiles with
// properties; Summer where there is none.
tiled::Biom biome_at(const PlacementView& view, Vec2 spot);

// The first of `attempts` candidates that passes every rule; none after the
// last attempt, and at once for 0 attempts or fewer.
std::optional<Vec2> find_position_by_rules(std::span<const PlacementRule> rules, int attempts,
                                           const PlacementView& view, const RandomSource& random = thread_random_u32);

}  // namespace velmoran::modules::spatial
