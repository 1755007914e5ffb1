#include "server/map_load.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/gameworld/game_world.h"
#include "modules/pathfinding/grid.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/world.h"
#include "modules/tiled/map_objects.h"
#include "modules/tiled/zones.h"
#include "utils/log.h"
#include "utils/panic.h"

namespace velmoran::server {

namespace physics = ::velmoran::modules::physics;
namespace pathfinding = ::velmoran::modules::pathfinding;

namespace {

constexpr std::string_view kTiledTarget = "velmoran::modules::tiled";
constexpr std::string_view kWorldTarget = "velmoran::core::gameworld";

std::size_t saturate_size(float v) {
  if (std::isnan(v) || v <= 0.0f) return 0;
  if (v >= static_cast<float>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

Expected<bool> add_static_collider(const tiled::MapObject& object, physics::PhysicsWorld& physics) {
  auto shape = tiled::object_collider_shape(object);
  if (!shape) return fail(shape.error());
  std::optional<physics::CollisionShape> collision;
  if (shape->kind == tiled::ColliderShape::Kind::Box) {
    collision = physics::CollisionShape::rectangle(shape->half_width, shape->half_height);
  } else {
    std::vector<Vec2> points;
    for (const tiled::GeoPoint& p : shape->hull) points.push_back({p.x, p.y});
    collision = physics::CollisionShape::convex_hull(points);
    if (!collision) return fail(std::string(tiled::kUnsupportedShape));
  }
  const tiled::ColliderPlacement at = tiled::collider_placement(object, *shape);
  physics::BodyDesc body;
  body.position = {at.x, at.y};
  body.angle = at.angle;
  body.status = physics::BodyStatus::Static;
  body.mass = 0.0f;
  if (auto fault = physics::body_fault(body)) return fail(*fault);
  const physics::BodyHandle handle = physics.insert_body(body);
  physics::ColliderDesc collider{*collision, physics::PhysicsMaterial{0.0f, 0.0f},
                                 physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup),
                                 false};
  if (auto fault = physics::shape_fault(collider.shape)) return fail(*fault);
  physics.attach_collider(handle, collider);
  return true;
}

}  // namespace

Expected<std::vector<ecs::Entity>> load_tiled_map_objects(const tiled::TileMap& tilemap, ecs::World& world) {
  auto* zones = world.try_fetch_mut<tiled::ZoneManager>();
  if (zones == nullptr) return fail("the ZoneManager resource is missing");
  auto* physics = world.try_fetch_mut<physics::PhysicsWorld>();
  std::vector<ecs::Entity> created;
  std::map<std::string, std::uint32_t> entity_objects;  // type text → count
  std::uint32_t entity_object_count = 0;
  for (const tiled::MapObject& object : tilemap.objects) {
    switch (tiled::object_role(object.type)) {
      case tiled::ObjectRole::Zone: {
        const auto type = tiled::zone_type_of(object.type);
        if (!type) break;  // not a zone type: skipped without a message
        auto geometry = tiled::zone_geometry(object);
        if (!geometry) return fail(geometry.error());
        VLOG_INFO(kTiledTarget, "Create zone: {} {}", tiled::debug_text(*geometry), tiled::debug_name(*type));
        zones->add_zone(*type, std::move(*geometry));
        break;
      }
      case tiled::ObjectRole::Collider: {
        // The world set-up normally provides the physics world; a map loaded
        // into a world without one starts it.
        if (physics == nullptr) physics = &world.insert_resource(physics::PhysicsWorld{});
        auto added = add_static_collider(object, *physics);
        if (!added) return fail(added.error());
        break;
      }
      case tiled::ObjectRole::Other:
        if (object.type.empty()) break;
        ++entity_objects[object.type];
        ++entity_object_count;
        break;
    }
  }
  VLOG_INFO(kTiledTarget, "Map loaded with {} object(s)", tilemap.objects.size());
  if (entity_object_count > 0) {
    std::vector<std::pair<std::string, std::uint32_t>> counts(entity_objects.begin(), entity_objects.end());
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string list;
    for (const auto& [type, count] : counts) list += fmt::format("{}{}: {}", list.empty() ? "" : ", ", type, count);
    VLOG_WARN(kTiledTarget,
              "Map entity objects are not spawned: the entity factory is not built yet ({} object(s) left out: {})",
              entity_object_count, list);
  }
  return created;
}

tiled::WorldBorders world_borders_of(const tiled::TiledMap& map) {
  const float width = float(map.width) * float(map.tile_width) * 0.01f;
  const float height = float(map.height) * float(map.tile_height) * 0.01f;
  return {0.0f, 0.0f, width, height};
}

modules::minimap::MapDataHolder minimap_data_of(const tiled::TiledMap& map) {
  const auto to_i32 = [](std::uint32_t v) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(v, std::numeric_limits<std::int32_t>::max()));
  };
  modules::minimap::MapDataHolder data;
  data.tile_width = to_i32(map.tile_width);
  data.tile_height = to_i32(map.tile_height);
  data.width = to_i32(map.width);
  data.height = to_i32(map.height);
  return data;
}

GridSize grid_size_of(const tiled::WorldBorders& borders) {
  return {saturate_size(borders.max_x / kGridCellSize), saturate_size(borders.max_y / kGridCellSize)};
}

Expected<bool> load_map(ecs::World& world, std::mutex& world_lock, const std::string& path, bool spawn) {
  {
    std::lock_guard guard(world_lock);
    world.insert_resource(tiled::ZoneManager{});
  }
  auto tilemap = tiled::load_tiled_map(path);
  if (!tilemap) return fail(tilemap.error());
  VLOG_INFO(kWorldTarget, "Load map: {}", path);
  if (spawn) {
    std::lock_guard guard(world_lock);
    auto placed = load_tiled_map_objects(*tilemap, world);
    if (!placed) return fail(placed.error());
  }
  std::lock_guard guard(world_lock);
  const tiled::WorldBorders borders = world_borders_of(tilemap->tiled_map);
  world.insert_resource(borders);
  const GridSize grid = grid_size_of(world.fetch<tiled::WorldBorders>());
  auto path_grid = pathfinding::PathFindingGrid::create(grid.columns, grid.rows);
  if (!path_grid) return fail("Can't load map file from: " + path + ": " + path_grid.error());
  world.insert_resource(std::move(*path_grid));
  world.insert_resource(minimap_data_of(tilemap->tiled_map));
  VLOG_INFO(kWorldTarget, "The electricity grid is not built yet: ElectricityTileGrid ({} x {} cells) is not inserted",
            grid.columns, grid.rows);
  world.insert_resource(std::move(*tilemap));
  return true;
}

void load_map(core::gameworld::GameWorld& game_world, const std::string& path, bool spawn) {
  auto loaded = load_map(game_world.world->world, game_world.world->lock, path, spawn);
  if (!loaded) panic(loaded.error());
}

}  // namespace velmoran::server
