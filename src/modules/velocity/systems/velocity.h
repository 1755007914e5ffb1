#pragma once
// `velocity`: hands every entity's wanted velocity to its body once per tick.
// A player's linear velocity is scaled by the speed factor of its buffs,
// skills and hat; the pushes in `impulse` are added on top and then die away
// by a fifth per tick. The angular velocity passes unscaled.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"

namespace velmoran::modules::velocity {

// How much of a push is left after each tick.
inline constexpr float kImpulseDecay = 0.8f;

// The bonuses of the speed factor; a missing or unreadable key gives 0.
struct VelocitySettings {
  float speed_hat = 0.0f;               // "hats.speedhat.increase_speed"
  float sonic_hat_max = 0.0f;           // "hats.sonichat.max_speed_increase"
  float rocket_hat = 0.0f;              // "hats.rockethat.increase_speed"
  float buffalo_hat = 0.0f;             // "hats.buffalo.increase_speed"
  double buffalo_start_timeout = 0.0;   // "hats.buffalo.start_timeout", seconds of steady moving
  float slowdown = 0.0f;                // "buffs.slowdown.speed_decrease"
  float strong_slowdown = 0.0f;         // "buffs.strong_slowdown.speed_decrease"
  float speed_buff = 0.0f;              // "buffs.speed.speed_increase"
  float speed5 = 0.0f;                  // "skills.speed5.speed_increase"
  float speed10 = 0.0f;                 // "skills.speed10.speed_increase"
  float cow_hat = 0.0f;                 // "hats.cowhat.increase_speed"
  float magic_hat = 0.0f;               // "hats.magichat.increase_speed"
};

VelocitySettings read_velocity_settings(const Config& config);

// The factor of a player's linear velocity: 1, minus the slow-down buffs,
// plus the speed buff, the speed skills and the hat's bonus. Not clamped.
float speed_factor(const VelocitySettings& settings, const inventory::InventoryComponent& inventory,
                   const buff::BuffComponent* buffs, const progression::SkillTreeComponent* skills,
                   const health::HealthComponent* health, const character::InputComponent* input);

class VelocityApplySystem {
 public:
  static constexpr std::string_view name = "velocity";
  static constexpr std::string_view timer_name = "VelocityApplySystem";
  using Reads = ecs::Types<physics::PhysicsComponent, character::InputComponent, buff::BuffComponent,
                           progression::SkillTreeComponent, inventory::InventoryComponent, health::HealthComponent>;
  using Writes = ecs::Types<physics::VelocityComponent, physics::PhysicsWorld, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<physics::VelocityComponent>;

  explicit VelocityApplySystem(const Config& config) : settings_(read_velocity_settings(config)) {}
  explicit VelocityApplySystem(const VelocitySettings& settings) : settings_(settings) {}

  void run(ecs::World& world);

 private:
  VelocitySettings settings_;
};

}  // namespace velmoran::modules::velocity
