// Script functions that ask about the map and the physical world: the
// entities whose colliders' bounding boxes overlap a box, map pixels turned
// into world units, and the custom properties of the map object an entity
// was made from. They only read, under the world lock.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/physics/collision_groups.h"
#include "modules/physics/components.h"
#include "modules/physics/shape.h"
#include "modules/physics/world.h"
#include "modules/script/api/common.h"
#include "modules/tiled/components.h"
#include "modules/tiled/tilemap.h"

namespace velmoran::modules::script::api {
namespace geometry_functions {

using rhai::Kind;
using rhai::NativeCall;
using rhai::Value;

// 100 map pixels make one world unit.
constexpr double kPixelsToWorld = 0.01;

// Every collider whose bounding box overlaps the area, as the entity of its
// body, once per collider in the broad phase's order. Colliders of bodies
// that no entity owns (map walls) contribute nothing.
Value entities_in_area(const ScriptTypes& types, const ecs::World& world, const rhai::Map& area) {
  const auto x = float_at(area, "x");
  const auto y = float_at(area, "y");
  const auto width = float_at(area, "width");
  const auto height = float_at(area, "height");
  rhai::Array found;
  const auto* bodies = world.try_fetch<physics::PhysicsWorld>();
  const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
  if (!x || !y || !width || !height || bodies == nullptr || owners == nullptr) return Value(std::move(found));
  // A negative size is not turned round: the box then meets the bounding
  // boxes that reach over the whole stretch between its corners.
  const physics::Aabb box{{*x, *y}, {*x + *width, *y + *height}};
  // Member of every group, interacting with every group, excluding none: a
  // collider passes when it is in some group, interacts with some group and
  // excludes none. Sensors count like any other collider.
  const physics::QueryFilter filter{.groups = physics::kQueryAllGroups, .include_sensors = true};
  std::vector<physics::ColliderHandle> colliders;
  bodies->query_aabb(box, filter, colliders);
  for (const physics::ColliderHandle collider : colliders) {
    const auto body = bodies->collider_body(collider);
    if (!body) continue;
    if (const physics::BodyOwner* owner = owners->find(body->body)) {
      found.push_back(core::scripts::entity_value(types, owner->entity));
    }
  }
  return Value(std::move(found));
}

// A point in map pixels (origin top-left, y down) in world units (origin
// bottom-left, y up), as the map loader places the map's objects.
Value world_point(const ecs::World& world, const rhai::Map& point) {
  const double x = number_at(point, "x").value_or(0.0);
  const double y = number_at(point, "y").value_or(0.0);
  double map_height = 0.0;
  if (const auto* tilemap = world.try_fetch<tiled::TileMap>()) {
    map_height = static_cast<double>(tilemap->tiled_map.height) * static_cast<double>(tilemap->tiled_map.tile_height);
  }
  rhai::Map converted;
  converted.emplace("x", Value(x * kPixelsToWorld));
  converted.emplace("y", Value((map_height - y) * kPixelsToWorld));
  return Value(std::move(converted));
}

// The text of the property NAME of the map object ENTITY was made from, or ().
Value object_property(const ecs::World& world, ecs::Entity entity, const std::string& name) {
  if (!world.has_storage<tiled::TiledObjectComponent>()) return Value();
  const auto* object = world.get<tiled::TiledObjectComponent>(entity);
  const auto* tilemap = world.try_fetch<tiled::TileMap>();
  if (object == nullptr || tilemap == nullptr) return Value();
  const auto properties = tilemap->object_properties.find(object->object_id);
  if (properties == tilemap->object_properties.end()) return Value();
  const auto property = properties->second.find(name);
  return property != properties->second.end() ? Value(property->second) : Value();
}

}  // namespace geometry_functions

void add_geometry_functions(FunctionList& list, const ScriptTypes& types) {
  using namespace geometry_functions;
  const rhai::Param map = kind_param(Kind::Map);

  list.push_back({"convert_tiled_coords_to_world", {map}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    return world_point(*locked, call.arg(1).as_map());
                  }});
  list.push_back({"raycast_aabb", {map}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    return entities_in_area(types, *locked, call.arg(1).as_map());
                  }});
  list.push_back({"get_tiled_parameter", {entity_param(types), kind_param(Kind::String)}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    return object_property(*locked, entity_arg(call, types, 1), call.arg(2).as_string());
                  }});
}

}  // namespace velmoran::modules::script::api
