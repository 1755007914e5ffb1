#include "modules/night/systems/light_damage.h"

#include <cmath>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::night {
namespace {

damage::DamageEvent light_hit(ecs::Entity source, ecs::Entity target, float amount) {
  damage::DamageEvent hit;
  hit.damage = amount;
  hit.push = 1.0f;
  hit.tag = damage::DamageKind::light;
  hit.from = source;
  hit.to = target;
  hit.ignore_relation = true;
  return hit;
}

bool wears_lamp_hat(const inventory::InventoryComponent& inventory) {
  const auto& stack = inventory.hat_slot.value.stack;
  return stack && stack->kind() == inventory::item::LampHat;
}

}  // namespace

void LightDamageSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* day = world.try_fetch<environment::DayTime>();
    if (day == nullptr || !environment::is_night(*day)) return;
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto* spatial_hash = world.try_fetch<spatial::SpatialHash>();
    const ecs::Entities& entities = world.entities();
    const auto& transforms = world.read<TransformComponent>();
    const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
    const auto* lights = ecs::try_read<LightComponent>(world);
    auto& hits = world.fetch_mut<damage::DamageEvents>().events;

    ecs::join(entities, world.write<environment::LightDamageComponent>(), transforms)
        .each([&](ecs::Entity e, environment::LightDamageComponent& light, const TransformComponent& transform) {
          if (light.timer >= 0.0) {
            light.timer -= delta;
            return;
          }
          const Vec2 at = transform.position.value;
          found_.clear();
          if (spatial_hash != nullptr && inventories != nullptr) {
            spatial_hash->query_into(at, kLampHatReach, found_);
          }
          for (const ecs::Entity holder : found_) {
            const auto* inventory = inventories->get(holder);
            const auto* seen_from = transforms.get(holder);
            if (inventory == nullptr || seen_from == nullptr || !entities.is_alive(holder)) continue;
            if (!wears_lamp_hat(*inventory)) continue;
            const Vec2 from = seen_from->position.value;
            float dx = at.x - from.x;
            float dy = at.y - from.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (!(distance < kLampHatReach)) continue;
            if (distance > 0.01f) {
              dx /= distance;
              dy /= distance;
            }
            const float facing = seen_from->rotation.value;
            if (!(std::cos(facing) * dx + std::sin(facing) * dy > kLampHatFacing)) continue;
            hits.push_back(light_hit(holder, e, light.damage));
          }
          light.timer = light.timeout;

          found_.clear();
          if (spatial_hash != nullptr && lights != nullptr) spatial_hash->query_into(at, kLampSearch, found_);
          for (const ecs::Entity lamp : found_) {
            const auto* glow = lights->get(lamp);
            const auto* lamp_at = transforms.get(lamp);
            if (glow == nullptr || lamp_at == nullptr || !entities.is_alive(lamp)) continue;
            const float dx = at.x - lamp_at->position.value.x;
            const float dy = at.y - lamp_at->position.value.y;
            if (!(glow->radius > std::sqrt(dx * dx + dy * dy))) continue;
            hits.push_back(light_hit(lamp, e, light.damage));
            break;
          }
        });
  });
}

}  // namespace velmoran::modules::night
