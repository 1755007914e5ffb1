#include "modules/invisiblepotion/systems/invisiblepotionsystem.h"

#include <cmath>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::invisiblepotion {
namespace {

// A time or cost that is no number would hide the drinker forever or turn
// its health into none; such a use counts as 0.
float number_or_zero(float value) { return std::isnan(value) ? 0.0f : value; }

}  // namespace

void InvisiblePotionSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    start_or_renew(world);
    run_timers(world, time.delta);
    if (cost_countdown_.tick(time.delta)) charge_health(world, time.total);
  });
}

void InvisiblePotionSystem::start_or_renew(ecs::World& world) {
  if (!uses_) uses_ = world.fetch_mut<ecs::EventChannel<InvisiblePotionUseEvent>>().register_reader();
  auto& potions = world.write<InvisiblePotionComponent>();
  for (const InvisiblePotionUseEvent& use : world.fetch<ecs::EventChannel<InvisiblePotionUseEvent>>().read(*uses_)) {
    if (!use.entity) continue;
    const InvisiblePotionComponent renewed{
        .expired = false, .remaining = number_or_zero(use.timeout), .damage = number_or_zero(use.damage)};
    if (InvisiblePotionComponent* potion = potions.get_mut(*use.entity)) {
      *potion = renewed;
    } else {
      world.lazy().insert(*use.entity, renewed);
    }
  }
}

void InvisiblePotionSystem::run_timers(ecs::World& world, double delta) {
  const auto& inputs = world.read<character::InputComponent>();
  const auto& builders = world.read<building::BuilderComponent>();
  ecs::join(world.entities(), world.write<InvisiblePotionComponent>())
      .each([&](ecs::Entity entity, InvisiblePotionComponent& potion) {
        if (potion.expired) {
          world.lazy().remove<InvisiblePotionComponent>(entity);
          return;
        }
        potion.remaining -= delta;
        // The timer runs for every drinker; attacking or building only ends
        // the effect early for those that can do either.
        const auto* input = inputs.get(entity);
        const auto* builder = builders.get(entity);
        if ((input != nullptr && input->primary_action) || (builder != nullptr && builder->is_building())) {
          potion.remaining = -1.0;
          potion.expired = true;
        } else if (potion.remaining < 0.0) {
          potion.expired = true;
        }
      });
}

void InvisiblePotionSystem::charge_health(ecs::World& world, double now) {
  ecs::join(world.entities(), world.read<InvisiblePotionComponent>(), world.write<damage::DamageReceiverComponent>(),
            world.write<health::HealthComponent>())
      .each([&](ecs::Entity, const InvisiblePotionComponent& potion, damage::DamageReceiverComponent& receiver,
                health::HealthComponent& health) {
        if (potion.expired) return;
        // Paying for the effect counts as being hit: no regeneration meanwhile.
        receiver.last_hit_time = now;
        const float max_health = health.max_health.value;
        float value = health.health.value - potion.damage * max_health;
        // A negative cost heals, but never past the maximum; the death rules
        // decide what a health of 0 or less means.
        if (value > max_health) value = max_health;
        health.health.set(value);
      });
}

}  // namespace velmoran::modules::invisiblepotion
