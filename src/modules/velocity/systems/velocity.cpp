/*
 * Turns wanted velocities into body velocities once per tick. The settings are read at
 * construction; run then asks speed_factor for a multiplier per entity and writes the scaled sum
 * of linear velocity and impulse to the physics world. A second pass shrinks the impulses, and it
 * has to follow the first so that a new push reaches the body at full strength.
 */
#include "modules/velocity/systems/velocity.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::velocity {
namespace {

// Item kinds that speed_factor looks for in the hat slot; a hat of another kind leaves the factor
// as it is.
constexpr inventory::ItemType kSpeedHat = 34;
constexpr inventory::ItemType kSonicHat = 87;
constexpr inventory::ItemType kRocketHat = 88;
constexpr inventory::ItemType kMagicHat = 98;
constexpr inventory::ItemType kCowHat = 136;
constexpr inventory::ItemType kBuffaloHat = 328;
constexpr progression::Skill kSpeed5 = 1;
constexpr progression::Skill kSpeed10 = 2;

}  // namespace

VelocitySettings read_velocity_settings(const Config& config) {
  VelocitySettings s;
  s.speed_hat = config.f32_or("hats.speedhat.increase_speed", 0.0f);
  s.sonic_hat_max = config.f32_or("hats.sonichat.max_speed_increase", 0.0f);
  s.rocket_hat = config.f32_or("hats.rockethat.increase_speed", 0.0f);
  s.buffalo_hat = config.f32_or("hats.buffalo.increase_speed", 0.0f);
  // With the default of 0, any steady_move_time above zero is enough for the buffalo hat's bonus.
  s.buffalo_start_timeout = config.f64_or("hats.buffalo.start_timeout", 0.0);
  s.slowdown = config.f32_or("buffs.slowdown.speed_decrease", 0.0f);
  s.strong_slowdown = config.f32_or("buffs.strong_slowdown.speed_decrease", 0.0f);
  s.speed_buff = config.f32_or("buffs.speed.speed_increase", 0.0f);
  s.speed5 = config.f32_or("skills.speed5.speed_increase", 0.0f);
  s.speed10 = config.f32_or("skills.speed10.speed_increase", 0.0f);
  s.cow_hat = config.f32_or("hats.cowhat.increase_speed", 0.0f);
  s.magic_hat = config.f32_or("hats.magichat.increase_speed", 0.0f);
  return s;
}

// Bonuses are added to one sum, not multiplied with each other: slowdown 0.3, speed buff 0.2 and a
// rocket hat of 0.1 give 1 - 0.3 + 0.2 + 0.1 = 1.0. The pointers may be null, and then that source
// contributes nothing.
float speed_factor(const VelocitySettings& settings, const inventory::InventoryComponent& inventory,
                   const buff::BuffComponent* buffs, const progression::SkillTreeComponent* skills,
                   const health::HealthComponent* health, const character::InputComponent* input) {
  float factor = 1.0f;
  if (buffs != nullptr) {
    // Assigns instead of subtracting, which is the same only while factor is still 1. Keep this
    // check ahead of the other changes, or it would wipe them out.
    if (buff::has_buff(*buffs, buff::BuffKind::Slowdown)) factor = 1.0f - settings.slowdown;
    if (buff::has_buff(*buffs, buff::BuffKind::StrongSlowdown)) factor -= settings.strong_slowdown;
    if (buff::has_buff(*buffs, buff::BuffKind::Speed)) factor += settings.speed_buff;
  }
  if (skills != nullptr) {
    if (progression::has_skill(*skills, kSpeed5)) factor += settings.speed5;
    if (progression::has_skill(*skills, kSpeed10)) factor += settings.speed10;
  }
  const auto& hat = inventory.hat_slot.value.stack;
  if (!hat) return factor;
  switch (hat->kind()) {
    case kSpeedHat: factor += settings.speed_hat; break;
    case kRocketHat: factor += settings.rocket_hat; break;
    case kMagicHat: factor += settings.magic_hat; break;
    case kCowHat: factor += settings.cow_hat; break;
    case kSonicHat:
      if (health != nullptr) {
        // Grows with the share of health lost: 30 of 120 health and a maximum of 0.4 give (1 -
        // 0.25) * 0.4 = 0.3, while full health gives 0.
        factor += (1.0f - health->health.value / health->max_health.value) * settings.sonic_hat_max;
      }
      break;
    case kBuffaloHat:
      // The comparison is strict, so moving for exactly the timeout does not yet earn the bonus.
      if (input != nullptr && input->steady_move_time > settings.buffalo_start_timeout) {
        factor += settings.buffalo_hat;
      }
      break;
    default: break;
  }
  return factor;
}

void VelocityApplySystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
    const auto* buffs = ecs::try_read<buff::BuffComponent>(world);
    const auto* skills = ecs::try_read<progression::SkillTreeComponent>(world);
    const auto* healths = ecs::try_read<health::HealthComponent>(world);
    const auto* inputs = ecs::try_read<character::InputComponent>(world);
    auto& velocities = world.write<physics::VelocityComponent>();
    ecs::join(world.entities(), world.read<physics::PhysicsComponent>(), velocities)
        .each([&](ecs::Entity entity, const physics::PhysicsComponent& physics,
                  const physics::VelocityComponent& velocity) {
          // An entity without a body, or whose body is no longer in the physics world, is passed
          // over here; its impulse still decays below.
          if (!physics.body || !bodies.contains(*physics.body)) return;
          float factor = 1.0f;
          // Only an entity with an inventory is scaled. Without one the factor stays 1, even if it
          // has buffs or skills.
          if (const auto* inventory = inventories != nullptr ? inventories->get(entity) : nullptr) {
            factor = speed_factor(settings_, *inventory, buffs != nullptr ? buffs->get(entity) : nullptr,
                                  skills != nullptr ? skills->get(entity) : nullptr,
                                  healths != nullptr ? healths->get(entity) : nullptr,
                                  inputs != nullptr ? inputs->get(entity) : nullptr);
          }
          // The world refuses a velocity that is not finite; the body then keeps its own.
          bodies.set_linear_velocity(*physics.body, (velocity.linear + velocity.impulse) * factor);
          bodies.set_angular_velocity(*physics.body, velocity.angular);
        });
    // Walks all velocity components, not just those with a body, so a push cannot wait
    // undiminished for a body to appear. An impulse of 10 becomes 8, then 6.4.
    ecs::join(velocities).each([](physics::VelocityComponent& velocity) { velocity.impulse = velocity.impulse * kImpulseDecay; });
  });
}

}  // namespace velmoran::modules::velocity
