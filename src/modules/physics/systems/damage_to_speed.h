#pragma once
// `damage_to_speed`: every hit of the tick on an entity with a
// DamageToSpeedComponent and a body sets the body's linear velocity to a push
// along the direction the damaging entity faces, at rate x damage up to max
// (a ball rolls off where it was kicked). A hit whose attacker has no
// transform (gone, or never placed) pushes nothing. Runs after the damage
// step, over the list the damage filters left.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/transform/components.h"

namespace velmoran::modules::physics {

// Replaces the body's linear velocity with the push; the angular velocity stays.
// False when the body does not exist or the push is no finite velocity (a
// damage, rate or rotation that is not finite); then nothing changes.
bool apply_damage_push(PhysicsWorld& world, BodyHandle body, const DamageToSpeedComponent& push, float source_rotation,
                       float amount);

class DamageToSpeedSystem {
 public:
  static constexpr std::string_view name = "damage_to_speed";
  static constexpr std::string_view timer_name = "DamageToSpeedSystem";
  using Reads = ecs::Types<damage::DamageEvents, DamageToSpeedComponent, PhysicsComponent, TransformComponent>;
  using Writes = ecs::Types<PhysicsWorld, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<DamageToSpeedComponent>;

  DamageToSpeedSystem() = default;
  explicit DamageToSpeedSystem(const Config&) {}

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::physics
