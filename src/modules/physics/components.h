#pragma once
// The physics records of an entity and the world-wide table of body owners.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/shape.h"
#include "modules/physics/world.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::physics {

// An entity's body in the physics world. The physics system builds the body
// while `enabled` holds and the entity has a transform; changes to the shape,
// material, groups or flags reach the world only through `rebuild`.
struct PhysicsComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  static constexpr bool ecs_tracked = true;

  std::optional<BodyHandle> body;
  PhysicsMaterial material{};
  CollisionShape shape;  // 2 x 2 square
  Vec2 initial_velocity{};
  // Per-second decay of the linear velocity.
  float earth_friction = 0.0f;
  // Per-second decay of the angular velocity; 1000 stops any spin within a tick.
  float angular_friction = 1000.0f;
  CollisionGroups collision_groups = collision_groups_for(CollisionGroupKind::DefaultGroup);
  // The body's mass; 0 makes it immovable by contacts.
  float inertia = 1.0f;
  bool enabled = true;
  // Turned back to angle 0 whenever it has turned by more than 0.01 radians.
  bool fixed_angle = false;
  bool is_static = false;
  bool is_sensor = false;
  bool ccd = false;
  // Asks the physics system to discard and rebuild the body on its next run.
  bool rebuild = false;
};

PhysicsComponent new_physics_component();

// A circle's radius, 0 for any other shape.
float physics_shape_radius(const PhysicsComponent& component);

// An area that notices what overlaps it; gets a static sensor body where the
// entity stood when the component was added.
struct SensorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr bool ecs_tracked = true;

  std::optional<BodyHandle> body;
  CollisionShape shape;
  CollisionGroups collision_groups = collision_groups_for(CollisionGroupKind::DefaultGroup);
};

SensorComponent new_sensor_component();

// Marks entities whose transform follows their body.
struct PhysicsSyncTransformMarker {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// On a child entity: where its body sits in its parent body's frame.
struct ParentAttachedComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  Vec2 offset{};
};

enum class BodyMode : std::uint8_t { Physics = 0, Sensor = 1 };

struct BodyOwner {
  BodyMode mode = BodyMode::Physics;
  ecs::Entity entity;
};

// Which entity a body belongs to, for turning contact and proximity pairs
// into entities. Map walls have no entry.
struct BodyOwnerMap {
  std::unordered_map<BodyHandle, BodyOwner, BodyHandleHash> owners;

  const BodyOwner* find(BodyHandle body) const {
    auto it = owners.find(body);
    return it == owners.end() ? nullptr : &it->second;
  }
};

// The last positions of an entity, oldest first, at most kSamples.
struct PredictedTransformComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr std::size_t kSamples = 5;

  struct Sample {
    double time = 0.0;  // seconds since the server started
    Vec2 position{};
  };
  std::vector<Sample> samples;
};

// Damage pushes the entity where the damaging entity faces.
struct DamageToSpeedComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  float rate = 0.0f;  // push speed per damage point
  float max = 0.0f;   // largest push speed
};

// The velocity the entity wants this tick; the velocity step hands it, with
// its modifiers applied, to the body.
struct VelocityComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // Written by the movement and action steps.
  Vec2 linear;
  // Extra velocity on top of `linear` from knock-back and pushes; decays.
  Vec2 impulse{};
  // Wanted angular velocity, radians per second.
  float angular = 0.0f;
};

}  // namespace velmoran::modules::physics
