// Script functions that read and change single entities: position, id, guid
// lookup, kind, display name, physics switch, script interaction and image.
// Each locks the world for its whole body; an entity that is dead or lacks
// the component gives the neutral result (a position at the origin, (), or
// no change).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/guid/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/script/api/common.h"
#include "modules/script/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::script::api {
namespace entity_functions {

using rhai::Kind;
using rhai::NativeCall;
using rhai::Value;

// The entity's component when it is alive and holds one; null otherwise, also
// in a world that never registered the kind.
template <class T>
const T* component_of(const ecs::World& world, ecs::Entity entity) {
  return world.has_storage<T>() ? world.get<T>(entity) : nullptr;
}
// The same for writing: the storage records the access as a modification.
template <class T>
T* component_for_writing(ecs::World& world, ecs::Entity entity) {
  return world.has_storage<T>() ? world.get_mut<T>(entity) : nullptr;
}

// A coordinate of a position map; 0 when the entry gives no number.
float coordinate_at(const rhai::Map& map, std::string_view key) { return float_at(map, key).value_or(0.0f); }

Value position_map(Vec2 at) {
  rhai::Map map;
  map.emplace("x", Value(static_cast<double>(at.x)));
  map.emplace("y", Value(static_cast<double>(at.y)));
  return Value(std::move(map));
}

// Moves the entity's body by OFFSET, keeping its rotation and its place
// relative to the transform. Nothing happens for an entity without a body or
// whose handle no longer names one.
void move_body(ecs::World& world, ecs::Entity entity, Vec2 offset) {
  const auto* physics = component_of<physics::PhysicsComponent>(world, entity);
  auto* bodies = world.try_fetch_mut<physics::PhysicsWorld>();
  if (physics == nullptr || !physics->body || bodies == nullptr) return;
  const auto state = bodies->body(*physics->body);
  if (!state) return;
  // The translation grows by the offset as seen from the centre of mass.
  const Vec2 shift = (state->world_center + offset) - state->world_center;
  bodies->set_position(*physics->body, state->position + shift, state->angle);
}

void set_position(NativeCall& call, ecs::World& world, ecs::Entity entity) {
  const rhai::Map& position = call.arg(2).as_map();
  const Vec2 target{coordinate_at(position, "x"), coordinate_at(position, "y")};
  if (component_of<TransformComponent>(world, entity) == nullptr) return;
  TransformComponent& transform = *world.get_mut<TransformComponent>(entity);
  move_body(world, entity, target - transform.position.value);
  transform.position.set(target);
  // The spatial index moves the entity to its new place.
  transform.position_changed = true;
}

void toggle_physics(ecs::World& world, ecs::Entity entity, bool enabled) {
  auto* physics = component_for_writing<physics::PhysicsComponent>(world, entity);
  if (physics == nullptr || physics->enabled == enabled) return;
  physics->enabled = enabled;
  // The physics step discards the body and builds it again while enabled.
  physics->rebuild = true;
}

void set_interactable(ecs::World& world, ecs::Entity entity, bool interactable) {
  using interaction::InteractComponent;
  if (!world.has_storage<InteractComponent>()) return;
  if (!interactable) {
    world.remove<InteractComponent>(entity);
    return;
  }
  if (world.has<InteractComponent>(entity)) return;
  // A dead entity refuses the insertion; nothing more to do then.
  world.insert(entity, InteractComponent{.enabled = 1,
                                         .access = interaction::InteractAccess::Anyone,
                                         .kind = interaction::InteractKind::Script,
                                         .extra = 14});
}

void set_image(NativeCall& call, ecs::World& world, ecs::Entity entity, float scale) {
  const std::string& image = call.arg(2).as_string();
  const std::string& layer = call.arg(4).as_string();
  if (!world.has_storage<ImageComponent>()) return;
  if (auto* shown = component_for_writing<ImageComponent>(world, entity)) {
    // Every field goes out again, changed or not.
    shown->image.set(image);
    shown->layer.set(layer);
    shown->scale_x.set(scale);
    shown->scale_y.set(scale);
    return;
  }
  // A new image is flagged changed as well as set: the entity's viewers
  // already have the entity and get only its changes.
  world.insert(entity, ImageComponent{.image = {image, true, true},
                                      .layer = {layer, true, true},
                                      .scale_x = {scale, true, true},
                                      .scale_y = {scale, true, true}});
}

}  // namespace entity_functions

void add_entity_functions(FunctionList& list, const ScriptTypes& types) {
  using namespace entity_functions;
  const rhai::Param entity = entity_param(types);
  const rhai::Param text = kind_param(Kind::String);
  const rhai::Param flag = kind_param(Kind::Bool);
  const rhai::Param map = kind_param(Kind::Map);

  list.push_back({"get_entity_position", {entity}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    const auto* transform = component_of<TransformComponent>(*locked, entity_arg(call, types, 1));
                    return position_map(transform != nullptr ? transform->position.value : Vec2{});
                  }});
  list.push_back({"get_entity_id", {entity}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    const auto* id = component_of<id::IdComponent>(*locked, entity_arg(call, types, 1));
                    return id != nullptr ? core::scripts::uint64_value(types, id->id) : Value();
                  }});
  list.push_back({"get_entity_by_guid", {text}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    const auto* table = locked->try_fetch<guid::GUIDTable>();
                    if (table == nullptr) return Value();
                    // The table's entity as it is: it may have died since.
                    const auto found = table->entities.find(call.arg(1).as_string());
                    return found != table->entities.end() ? core::scripts::entity_value(types, found->second)
                                                          : Value();
                  }});
  list.push_back({"get_entity_type", {entity}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    const auto* type = component_of<entities::EntityTypeComponent>(*locked, entity_arg(call, types, 1));
                    return type != nullptr ? Value(entities::entity_type_name(type->kind)) : Value();
                  }});
  list.push_back({"get_player_name", {entity}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    const auto* name = component_of<teams::NameComponent>(*locked, entity_arg(call, types, 1));
                    return name != nullptr ? Value(name->name.value) : Value();
                  }});
  list.push_back({"set_entity_position", {entity, map}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    set_position(call, *locked, entity_arg(call, types, 1));
                    return Value();
                  }});
  list.push_back({"toggle_entity_physics", {entity, flag}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    toggle_physics(*locked, entity_arg(call, types, 1), call.arg(2).as_bool());
                    return Value();
                  }});
  list.push_back({"set_entity_interactable", {entity, flag}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    set_interactable(*locked, entity_arg(call, types, 1), call.arg(2).as_bool());
                    return Value();
                  }});
  // The scale's kind picks the form: a float is narrowed, an integer converted.
  list.push_back({"set_entity_image", {entity, text, kind_param(Kind::Float), text}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    set_image(call, *locked, entity_arg(call, types, 1), static_cast<float>(call.arg(3).as_float()));
                    return Value();
                  }});
  list.push_back({"set_entity_image", {entity, text, kind_param(Kind::Int), text}, [types](NativeCall& call) {
                    LockedWorld locked(call, types);
                    set_image(call, *locked, entity_arg(call, types, 1), static_cast<float>(call.arg(3).as_int()));
                    return Value();
                  }});
}

}  // namespace velmoran::modules::script::api
