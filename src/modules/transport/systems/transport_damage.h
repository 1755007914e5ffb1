#pragma once
// `transport_damage`: a driven vehicle that rams something damageable hurts
// it and knocks it away, and one that crashes hard into something immovable
// hurts itself.
//
// It reads the contacts the last physics step started (the physics step runs
// later in the tick, so they are a tick old) and, for each pair, lets each
// side hit the other. A vehicle hits only with a driver in its first seat
// and only what has a damage receiver; how hard is ram_strength of the
// velocity it had before that step (`last_velocity`, which this system keeps)
// towards the other's position. The hit (kind "transport", credited to the
// driver, no kill credit) deals `collision_damage` * strength and pushes with
// `collision_push` * strength over the target's mass (at least 0.1, which a
// target without a body of its own counts as). A crash at a strength above
// 0.8 into a static body also costs the vehicle `collision_damage` * strength
// * `collision_self_damage_coef`, times "hats.techhat.vehicle_damage_k" when
// the driver wears the tech hat, and nothing with the `notransportdamage`
// skill.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::transport {

inline constexpr progression::Skill kNoTransportDamageSkill = 17;
// Rams up to this share of the maximum speed (head on) do nothing.
inline constexpr float kHarmlessRam = 0.4f;
// Crashes above this strength into static bodies hurt the vehicle.
inline constexpr float kHardCrash = 0.8f;

// "hats.techhat.vehicle_damage_k"; 0 when missing or no number.
float read_vehicle_damage_k(const Config& config);

// How hard a vehicle moving at `velocity` hits what lies along `way` from it,
// with `max_speed` its maximum: the speed's share of the maximum times the
// cosine between the motion and the way (0 when they point apart), capped at
// 1, then mapped from (0.4, 1] onto (0, 1]. 0 (no hit) at or below 0.4. A
// maximum of 0 makes the share infinite, a full hit, or undefined (no speed,
// or a way across the motion), no hit.
float ram_strength(Vec2 velocity, Vec2 way, float max_speed);

class TransportDamageSystem {
 public:
  static constexpr std::string_view name = "transport_damage";
  static constexpr std::string_view timer_name = "TransportDamageSystem";
  using Reads = ecs::Types<physics::PhysicsWorld, physics::BodyOwnerMap, physics::PhysicsComponent,
                           TransportSeatComponent, character::SpeedComponent, TransformComponent,
                           damage::DamageReceiverComponent, inventory::InventoryComponent,
                           progression::SkillTreeComponent>;
  using Writes = ecs::Types<TransportComponent, damage::DamageEvents, core::gameworld::PerfStatistics>;
  // Only a vehicle hits: without one, no contact leads to anything.
  using RunsIfAny = ecs::Types<TransportComponent>;

  explicit TransportDamageSystem(const Config& config) : techhat_k_(read_vehicle_damage_k(config)) {}
  explicit TransportDamageSystem(float techhat_k) : techhat_k_(techhat_k) {}

  void run(ecs::World& world);

 private:
  float techhat_k_ = 0.0f;
};

}  // namespace velmoran::modules::transport
