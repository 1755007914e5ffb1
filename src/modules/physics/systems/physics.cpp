#include "modules/physics/systems/physics.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "core/gameworld/system_registry.h"
#include "modules/hierarchy/components.h"
#include "utils/log.h"

namespace velmoran::modules::physics {
namespace {

using core::gameworld::start_system_timer;
using core::gameworld::TimeStep;
using pathfinding::GridMark;
using pathfinding::PathFindingGrid;

}  // namespace

float friction_factor(float rate_per_second, float dt) { return std::clamp(1.0f - rate_per_second * dt, 0.0f, 1.0f); }

std::optional<std::string> place_attached_body(PhysicsWorld& world, BodyHandle child, BodyHandle parent, Vec2 offset) {
  const auto p = world.body(parent);
  const auto c = world.body(child);
  if (!p || !c) return std::nullopt;
  const Vec2 target = p->position + rotate(offset, p->angle);
  const float delta = p->angle - c->angle;
  // Turn the child about its centre of mass, then carry it to the target.
  const Vec2 turned = rotate(c->position - c->world_center, delta) + c->world_center;
  const Vec2 position = turned + (target - c->position);
  const float angle = c->angle + delta;
  if (auto fault = placement_fault(position, angle)) return fault;
  world.set_position(child, position, angle);
  return std::nullopt;
}

void PhysicsSystem::setup(ecs::World& world) {
  world.register_component<PhysicsComponent>();
  world.register_component<TransformComponent>();
  world.register_component<PhysicsSyncTransformMarker>();
  world.register_component<ParentAttachedComponent>();
  world.register_component<hierarchy::ChildComponent>();
  world.insert_resource(PhysicsWorld{});
  world.insert_resource(BodyOwnerMap{});
  auto& storage = world.write<PhysicsComponent>();
  storage.unregister_reader(reader_id_);
  reader_id_ = storage.register_reader();
  body_by_index_.clear();
}

void PhysicsSystem::dispose(ecs::World& world) {
  if (world.has_storage<PhysicsComponent>()) world.write<PhysicsComponent>().unregister_reader(reader_id_);
}

void PhysicsSystem::discard_body(ecs::World& world, std::uint32_t index) {
  auto it = body_by_index_.find(index);
  if (it == body_by_index_.end()) return;
  if (auto* grid = world.try_fetch_mut<PathFindingGrid>()) {
    for (const Aabb& area : it->second.blocked) pathfinding::mark_path_grid_area(*grid, area, GridMark::Free);
  }
  world.fetch_mut<BodyOwnerMap>().owners.erase(it->second.body);
  world.fetch_mut<PhysicsWorld>().remove_body(it->second.body);
  body_by_index_.erase(it);
}

void PhysicsSystem::build_body(ecs::World& world, ecs::Entity entity, PhysicsComponent& c,
                               const TransformComponent& t) {
  // A body built earlier for this index (a replaced component, or a rebuild
  // and an insertion in one run) leaves first, so none is ever left behind.
  discard_body(world, entity.index);

  PhysicsWorld& physics = world.fetch_mut<PhysicsWorld>();
  BodyDesc desc;
  desc.position = t.position.value;
  desc.angle = t.rotation.value;
  // Culled entities get static bodies; entity culling has no marker yet, so
  // only `is_static` decides.
  desc.status = c.is_static ? BodyStatus::Static : BodyStatus::Dynamic;
  desc.mass = c.inertia;
  desc.linear_velocity = c.initial_velocity;
  desc.ccd = c.ccd;
  std::optional<std::string> fault = body_fault(desc);
  if (!fault) fault = shape_fault(c.shape);
  if (fault) {
    refusals_.report(entity, "body not built", *fault);
    c.body.reset();
    return;
  }
  const BodyHandle body = physics.insert_body(desc);
  const ColliderHandle collider = physics.attach_collider(body, {c.shape, c.material, c.collision_groups, c.is_sensor});
  c.body = body;

  world.fetch_mut<BodyOwnerMap>().owners[body] = BodyOwner{BodyMode::Physics, entity};
  Built& built = body_by_index_[entity.index];
  built.body = body;
  built.blocked.clear();
  if (!c.is_sensor && desc.status == BodyStatus::Static) {
    if (auto* grid = world.try_fetch_mut<PathFindingGrid>()) {
      if (auto info = physics.collider(collider)) {
        pathfinding::mark_path_grid_area(*grid, info->aabb, GridMark::Blocked);
        built.blocked.push_back(info->aabb);
      }
    }
  }
}

void PhysicsSystem::run(ecs::World& world) {
  const float dt = world.fetch<TimeStep>().fixed_step;
  const auto total = start_system_timer(timer_name);
  PhysicsWorld& physics = world.fetch_mut<PhysicsWorld>();
  physics.clear_events();

  auto& components = world.write<PhysicsComponent>();
  const auto& transforms = world.read<TransformComponent>();
  const ecs::Entities& entities = world.entities();

  changes_.collect(components.read_events(reader_id_));

  changes_.removed.for_each([&](std::uint32_t index) { discard_body(world, index); });

  // Rebuilds: asked for by `rebuild`, or a component replaced by a new one
  // whose body is not the one this system built for the entity.
  ecs::BitSet rebuilt;
  changes_.modified.for_each([&](std::uint32_t index) {
    const ecs::Entity e = entities.at(index);
    if (e == ecs::Entity{} || !components.contains_index(index) || !transforms.contains_index(index)) return;
    PhysicsComponent& c = components.ref(index);
    auto it = body_by_index_.find(index);
    const bool built_this = it == body_by_index_.end() ? !c.body.has_value() : c.body == it->second.body;
    if (!c.rebuild && built_this) return;
    discard_body(world, index);
    c.body.reset();
    if (c.enabled) build_body(world, e, c, transforms.ref(index));
    c.rebuild = false;
    rebuilt.add(index);
  });

  changes_.inserted.for_each([&](std::uint32_t index) {
    const ecs::Entity e = entities.at(index);
    if (e == ecs::Entity{} || rebuilt.contains(index)) return;
    if (!components.contains_index(index) || !transforms.contains_index(index)) return;
    PhysicsComponent& c = components.ref(index);
    if (c.enabled) {
      build_body(world, e, c, transforms.ref(index));
    } else {
      c.body.reset();
    }
  });

  core::gameworld::timed_run(world, "PhysicsSystemStepWorld", [&] {
    physics.step(dt);
  });

  core::gameworld::timed_run(world, "PhysicsSystemProcessFriction", [&] {
    const float linear_dt = dt;
    // Only an awake dynamic body has a velocity to decay: a static body has
    // none, and a sleeping one rests at zero and was last put to rights
    // before it fell asleep (a placement or a turn wakes it). They are taken
    // in entity order, as a walk over every component would take them,
    // without walking the map's thousands of static bodies.
    awake_.clear();
    moving_.clear();
    physics.awake_dynamic_bodies(awake_);
    const BodyOwnerMap& owners = world.fetch<BodyOwnerMap>();
    for (const BodyHandle body : awake_) {
      const BodyOwner* owner = owners.find(body);
      if (owner == nullptr || owner->mode != BodyMode::Physics) continue;
      const std::uint32_t index = owner->entity.index;
      if (!components.contains_index(index) || std::as_const(components).ref(index).body != body) continue;
      moving_.push_back(index);
    }
    std::sort(moving_.begin(), moving_.end());
    for (const std::uint32_t index : moving_) {
      const PhysicsComponent& c = std::as_const(components).ref(index);
      if (!(c.earth_friction > 0.0f || c.angular_friction > 0.0f)) continue;
      const auto state = physics.body(*c.body);
      if (!state) continue;
      const float f = friction_factor(c.earth_friction, linear_dt);
      const float g = friction_factor(c.angular_friction, linear_dt);
      if (f != 1.0f && (state->linear_velocity.x != 0.0f || state->linear_velocity.y != 0.0f)) {
        const Vec2 v = state->linear_velocity * f;
        if (auto fault = velocity_fault(v)) {
          refusals_.report(entities.at(index), "earth friction not applied", *fault);
        } else {
          physics.set_linear_velocity(*c.body, v);
        }
      }
      if (g != 1.0f && state->angular_velocity != 0.0f) {
        const float w = state->angular_velocity * g;
        if (auto fault = angular_velocity_fault(w)) {
          refusals_.report(entities.at(index), "angular friction not applied", *fault);
        } else {
          physics.set_angular_velocity(*c.body, w);
        }
      }
      if (c.fixed_angle && std::fabs(state->angle) > kFixedAngleThreshold) {
        const Vec2 centre = state->world_center;
        physics.set_position(*c.body, rotate(state->position - centre, -state->angle) + centre, 0.0f);
      }
    }
  });

  core::gameworld::timed_run(world, "PhysicsSystemProcessAttachments", [&] {
    const auto& attached = world.read<ParentAttachedComponent>();
    const auto& children = world.read<hierarchy::ChildComponent>();
    ecs::join(entities, children, attached, std::as_const(components))
        .each([&](ecs::Entity e, const hierarchy::ChildComponent& child, const ParentAttachedComponent& offset,
                  const PhysicsComponent& c) {
          if (!c.body || !physics.contains(*c.body)) return;
          const PhysicsComponent* parent = components.get(child.parent);
          if (parent == nullptr || !parent->body || !physics.contains(*parent->body)) return;
          if (auto fault = place_attached_body(physics, *c.body, *parent->body, offset.offset)) {
            refusals_.report(e, "attached body not moved", *fault);
          }
        });
  });

  core::gameworld::timed_run(world, "PhysicsSystemSyncTransforms", [&] {
    auto& transforms_w = world.write<TransformComponent>();
    const auto& markers = world.read<PhysicsSyncTransformMarker>();
    ecs::join(entities, std::as_const(components), markers, std::as_const(transforms_w))
        .each([&](ecs::Entity e, const PhysicsComponent& c, const PhysicsSyncTransformMarker&,
                  const TransformComponent& t) {
          if (!c.body) return;
          const auto state = physics.body(*c.body);
          if (!state) return;
          const Vec2 p = t.position.value;
          const bool moved = std::fabs(p.x - state->position.x) > kSyncThreshold ||
                             std::fabs(p.y - state->position.y) > kSyncThreshold;
          const bool turned = std::fabs(t.rotation.value - state->angle) > kSyncThreshold;
          if (!moved && !turned) return;
          TransformComponent& w = transforms_w.touch(e.index);
          if (moved) {
            w.position.set(state->position);
            w.position_changed = true;
          }
          if (turned) w.rotation.set(state->angle);
        });
  });

  thread_local core::gameworld::TimingRecords::Hint total_hint;
  core::gameworld::record_timed_run(world, timer_name, total.start, total_hint);
}

}  // namespace velmoran::modules::physics
