/*
 * Heals entities in periodic steps. run() advances a countdown by the tick's time and calls step()
 * when it fires. step() visits entities that have health, regeneration and a damage receiver, and
 * can heal each twice: once from the buff, once from its own regeneration. Both go through
 * restore(), whose result decides whether a HealthRestoredEvent is written.
 */
#include "modules/regeneration/systems/regeneration.h"

#include <cmath>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::regeneration {
namespace {

// Full means within 0.1 of the maximum.
bool is_full(float health, float max_health) { return std::fabs(health - max_health) < 0.1f; }

bool wears_medicine_hat(const inventory::InventoryComponent* inventory) {
  if (inventory == nullptr) return false;
  const auto& hat = inventory->hat_slot.value.stack;
  return hat && hat->kind() == inventory::item::MedicineHat;
}

// Adds `share` of the maximum, never past it. True when the entity's health
// became full by it.
bool restore(health::HealthComponent& health, float share) {
  const float max_health = health.max_health.value;
  // With 95 of 100 and a share of 0.1 the sum is 105, which is cut to 100 and reported as full;
  // from 50 it becomes 60, which is not.
  float value = health.health.value + share * max_health;
  if (value > max_health) value = max_health;
  health.health.set(value);
  return is_full(value, max_health);
}

}  // namespace

// The struct's defaults are the fallbacks: without any keys a step comes each second, the buff
// heals nothing and the hat's factors of 1 change nothing.
RegenerationSettings read_regeneration_settings(const Config& config) {
  RegenerationSettings settings;
  settings.period = config.f64_or("regeneration.timeout", settings.period);
  settings.buff_speed = config.f32_or("buffs.regeneration.speed", settings.buff_speed);
  settings.medicine_wait = config.f64_or("hats.medicinehat.restore_coef", settings.medicine_wait);
  settings.medicine_speed = config.f32_or("hats.medicinehat.speed_coef", settings.medicine_speed);
  return settings;
}

void RegenerationSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (countdown_.tick(world.fetch<core::gameworld::Time>().delta)) step(world);
  });
}

void RegenerationSystem::step(ecs::World& world) {
  const double now = world.fetch<core::gameworld::Time>().total;
  auto& restored = world.fetch_mut<ecs::EventChannel<HealthRestoredEvent>>();
  const auto& inventories = world.read<inventory::InventoryComponent>();
  ecs::join(world.entities(), world.write<health::HealthComponent>(), world.read<RegenerationComponent>(),
            world.read<damage::DamageReceiverComponent>(), ecs::maybe(world.read<buff::BuffComponent>()))
      .each([&](ecs::Entity entity, health::HealthComponent& health, const RegenerationComponent& regeneration,
                const damage::DamageReceiverComponent& receiver, const buff::BuffComponent* buffs) {
        const float max_health = health.max_health.value;
        // A maximum that is no number would turn the health into none.
        if (!std::isfinite(max_health)) return;
        // Asked anew before each heal, so a buff heal that filled the health prevents the second
        // heal and a second event. It also keeps the dead from being healed.
        auto alive_and_hurt = [&] {
          return health.health.value > 0.0f && !is_full(health.health.value, max_health);
        };
        if (buffs != nullptr && buff::has_buff(*buffs, buff::BuffKind::Regeneration) && alive_and_hurt()) {
          if (restore(health, settings_.buff_speed)) restored.write(HealthRestoredEvent{entity});
        }
        double wait = regeneration.timeout;
        float rate = regeneration.speed;
        // The hat scales this entity's own values only, not the buff: a timeout of 10 with
        // medicine_wait 0.5 waits 5 seconds.
        if (wears_medicine_hat(inventories.get(entity))) {
          wait *= settings_.medicine_wait;
          rate *= settings_.medicine_speed;
        }
        if (alive_and_hurt() && now - receiver.last_hit_time > wait) {
          if (restore(health, rate)) restored.write(HealthRestoredEvent{entity});
        }
      });
}

}  // namespace velmoran::modules::regeneration
