#include "server/map_load.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/argconfig/config_json.h"
#include "core/gameworld/game_world.h"
#include "core/argconfig/settings_reader.h"
#include "entities/factory.h"
#include "modules/electricity/grid.h"
#include "modules/guid/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/transform/components.h"
#include "modules/pathfinding/grid.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tiled/components.h"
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

// The physics engine's form of a map object's collider shape.
Expected<physics::CollisionShape> collision_shape_of(const tiled::ColliderShape& shape) {
  if (shape.kind == tiled::ColliderShape::Kind::Box) {
    return physics::CollisionShape::rectangle(shape.half_width, shape.half_height);
  }
  std::vector<Vec2> points;
  for (const tiled::GeoPoint& p : shape.hull) points.push_back({p.x, p.y});
  auto collision = physics::CollisionShape::convex_hull(points);
  if (!collision) return fail(std::string(tiled::kUnsupportedShape));
  return *collision;
}

Expected<bool> add_static_collider(const tiled::MapObject& object, physics::PhysicsWorld& physics) {
  auto shape = tiled::object_collider_shape(object);
  if (!shape) return fail(shape.error());
  auto collision = collision_shape_of(*shape);
  if (!collision) return fail(collision.error());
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

// The one-entity configuration of a map object: "root" holds a copy of the
// section "entities.<type text as written>" (an empty table when there is
// none), and each of the object's properties overrides "root.<name>".
Expected<Config> object_settings_view(const Config* settings, const std::string& type_text,
                                      const tiled::PropertyTexts* properties) {
  static const auto origin = std::make_shared<const std::string>("the map object's settings");
  auto view = std::make_shared<Config::Impl>();
  nlohmann::json section = nlohmann::json::object();
  if (settings != nullptr) {
    const ConfigNode* node = settings->node("entities." + type_text);
    if (node != nullptr && node->is_table()) section = node->value;
  }
  view->merge(nlohmann::json{{"root", std::move(section)}}, origin);
  if (properties != nullptr) {
    for (const auto& [name, text] : *properties) {
      std::string key = "root." + name;
      const bool empty_part = name.empty() || name.front() == '.' || name.back() == '.' ||
                              name.find("..") != std::string::npos;
      if (empty_part) return fail("Can't override parameter: " + name);
      std::transform(key.begin(), key.end(), key.begin(),
                     [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
      view->set_text(key, text, origin);
    }
  }
  view->finish();
  return Config(std::move(view));
}

// Where an entity made from a map object stands: the centre of a rectangle or
// ellipse, a point itself, the position of a polygon or polyline.
Vec2 entity_position_of(const tiled::MapObject& object) {
  switch (object.shape.kind) {
    case tiled::ShapeKind::Rectangle:
    case tiled::ShapeKind::Ellipse:
      return {object.x + object.shape.width / 2.0f, object.y - object.shape.height / 2.0f};
    case tiled::ShapeKind::Point:
      return {object.shape.point.x, object.shape.point.y};
    case tiled::ShapeKind::Polygon:
    case tiled::ShapeKind::Polyline:
      break;
  }
  return {object.x, object.y};
}

// The tile image of an entity made from a tile object: the object's tile,
// drawn on "root.image.layer" and scaled so that, by default, the tile covers
// the object's size.
Expected<tiled::TileImageComponent> tile_image_of(const tiled::TileMap& tilemap, const tiled::MapObject& object,
                                                  const Config& view) {
  if (object.shape.kind != tiled::ShapeKind::Rectangle) {
    return fail("Object with tile data has non-rect shape: " + tiled::debug_text(object));
  }
  const tiled::TileRef& tile = *object.tile;
  const float pixel_width = float(tilemap.tiled_map.tile_width);
  const float pixel_height = float(tilemap.tiled_map.tile_height);
  tiled::TileImageComponent image;
  image.tileset_index.set(static_cast<std::int32_t>(tile.tileset_index));
  image.tile_id.set(static_cast<std::int32_t>(tile.local_id));
  image.flip_h.set(tile.flip_h);
  image.flip_v.set(tile.flip_v);
  image.flip_d.set(tile.flip_d);
  auto layer = view.get_string("root.image.layer");
  image.layer.set(layer ? std::move(*layer) : std::string("Default"));
  auto scale_x = view.get_f32("root.image.scale_x");
  image.scale_x.set(scale_x ? *scale_x : object.shape.width / pixel_width);
  auto scale_y = view.get_f32("root.image.scale_y");
  image.scale_y.set(scale_y ? *scale_y : object.shape.height / pixel_height);
  return image;
}

// The steps after the entity exists; an error leaves the entity for the
// caller to delete.
Expected<bool> equip_map_entity(const tiled::TileMap& tilemap, const tiled::MapObject& object, ecs::Entity entity,
                                const Config& view, ecs::World& world) {
  if (!place_map_entity(object, entity, world)) {
    return fail("Can't find transform component on entity '" + object.type + "'");
  }
  if (auto guid = view.get_string("root.guid")) {
    world.write<modules::guid::GUIDComponent>().insert(entity, modules::guid::GUIDComponent{std::move(*guid)});
  }
  // The storages are made on first use, so worlds set up without the tiled
  // module (tools, tests) take the components too.
  world.register_component<tiled::TiledObjectComponent>().insert(entity, tiled::TiledObjectComponent{object.id});
  auto shape_from_tiled = view.get_bool("root.shape_from_tiled");
  if (shape_from_tiled && *shape_from_tiled) {
    auto taken = take_object_shape(object, entity, world);
    if (!taken) return fail(taken.error());
  }
  if (object.tile) {
    auto image = tile_image_of(tilemap, object, view);
    if (!image) return fail(image.error());
    world.register_component<tiled::TileImageComponent>().insert(entity, std::move(*image));
  }
  return true;
}

// The one-entity configuration of a map object, checked against its kind: an
// override the kind cannot take stops the load naming its key, as the same
// value in the settings stops the start-up.
Expected<Config> checked_settings_view(const tiled::MapObject& object, entities::EntityType kind,
                                       const Config* settings, const tiled::PropertyTexts* properties) {
  auto view = object_settings_view(settings, object.type, properties);
  if (!view) return fail(view.error());
  try {
    entities::check_prefab_settings(kind, "root", *view);
  } catch (const settings::SettingsError& error) {
    return fail("Map object " + std::to_string(object.id) + " ('" + object.type + "'): " + error.what());
  }
  return view;
}

// The checked views of the map objects without properties, by type text as
// written: such objects of one type read the same settings, so they share one
// view, checked once, and the factory's cache builds their kind once.
using PlainViews = std::unordered_map<std::string, Config>;

// Creates the entity of one map object through the factory and puts it at the
// object's place. Nothing of a refused object stays in the world.
Expected<ecs::Entity> spawn_map_entity(const tiled::TileMap& tilemap, const tiled::MapObject& object,
                                       entities::EntityType kind, ecs::World& world, PlainViews& plain_views) {
  const auto properties = tilemap.object_properties.find(object.id);
  std::optional<Config> own_view;
  const Config* view = nullptr;
  if (properties == tilemap.object_properties.end() || properties->second.empty()) {
    auto shared = plain_views.find(object.type);
    if (shared == plain_views.end()) {
      auto checked = checked_settings_view(object, kind, world.try_fetch<Config>(), nullptr);
      if (!checked) return fail(checked.error());
      shared = plain_views.emplace(object.type, std::move(*checked)).first;
    }
    view = &shared->second;
  } else {
    auto checked = checked_settings_view(object, kind, world.try_fetch<Config>(), &properties->second);
    if (!checked) return fail(checked.error());
    view = &own_view.emplace(std::move(*checked));
  }
  const ecs::Entity entity = entities::create_entity_of_type_with_config(kind, world, "root", *view);
  auto equipped = equip_map_entity(tilemap, object, entity, *view, world);
  if (!equipped) {
    world.delete_entity(entity);
    return fail(equipped.error());
  }
  return entity;
}

}  // namespace

bool place_map_entity(const tiled::MapObject& object, ecs::Entity entity, ecs::World& world) {
  TransformComponent* transform =
      world.is_alive(entity) && world.has_storage<TransformComponent>() ? world.get_mut<TransformComponent>(entity)
                                                                        : nullptr;
  if (transform == nullptr) return false;
  const Vec2 at = entity_position_of(object);
  transform->position.set(at);
  if (std::abs(object.rotation) > 0.1f) transform->rotation.set(object.rotation * tiled::kDegreesToWorldRadians);
  if (world.has_storage<InitialPositionComponent>()) {
    if (auto* initial = world.get_mut<InitialPositionComponent>(entity)) initial->position = at;
  }
  return true;
}

Expected<bool> take_object_shape(const tiled::MapObject& object, ecs::Entity entity, ecs::World& world) {
  if (!world.has_storage<physics::PhysicsComponent>() || !world.has<physics::PhysicsComponent>(entity)) return false;
  auto shape = tiled::object_collider_shape(object);
  if (!shape) return fail(shape.error());
  auto collision = collision_shape_of(*shape);
  if (!collision) return fail(collision.error());
  world.get_mut<physics::PhysicsComponent>(entity)->shape = *collision;
  const tiled::ColliderPlacement at = tiled::collider_placement(object, *shape);
  if (auto* transform = world.get_mut<TransformComponent>(entity)) transform->position.set({at.x, at.y});
  return true;
}

Expected<std::vector<ecs::Entity>> load_tiled_map_objects(const tiled::TileMap& tilemap, ecs::World& world) {
  auto* zones = world.try_fetch_mut<tiled::ZoneManager>();
  if (zones == nullptr) return fail("the ZoneManager resource is missing");
  auto* physics = world.try_fetch_mut<physics::PhysicsWorld>();
  std::vector<ecs::Entity> created;
  PlainViews plain_views;
  // Type text exactly as written → count, for the closing log lines.
  std::map<std::string, std::uint32_t> spawned;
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
      case tiled::ObjectRole::Other: {
        const auto kind = entities::parse_entity_type(object.type);
        if (!kind) break;  // names no kind: skipped without a message
        auto entity = spawn_map_entity(tilemap, object, *kind, world, plain_views);
        if (!entity) return fail(entity.error());
        created.push_back(*entity);
        ++spawned[object.type];
        break;
      }
    }
  }
  VLOG_INFO(kTiledTarget, "Map loaded with {} object(s)", tilemap.objects.size());
  VLOG_INFO(kTiledTarget, "Map entity objects spawned: {}", created.size());
  std::vector<std::pair<std::string, std::uint32_t>> counts(spawned.begin(), spawned.end());
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [type, count] : counts) VLOG_INFO(kTiledTarget, "{}: {}", type, count);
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
  auto electricity_grid = modules::electricity::ElectricityTileGrid::create(grid.columns, grid.rows);
  if (!electricity_grid) return fail("Can't load map file from: " + path + ": " + electricity_grid.error());
  world.insert_resource(std::move(*electricity_grid));
  // The world looks up tiles alone from here on.
  tilemap->drop_loading_data();
  world.insert_resource(std::move(*tilemap));
  return true;
}

void load_map(core::gameworld::GameWorld& game_world, const std::string& path, bool spawn) {
  auto loaded = load_map(game_world.world->world, game_world.world->lock, path, spawn);
  if (!loaded) panic(loaded.error());
  // The map's entities are made outside a tick: joins over the entities
  // find them only from a maintenance on. One now, as at the end of a tick,
  // so that every system sees them in the first tick.
  std::lock_guard guard(game_world.world->lock);
  game_world.world->world.maintain();
  for (const auto& maintainer : game_world.after_maintain) maintainer(game_world.world->world);
}

}  // namespace velmoran::server
