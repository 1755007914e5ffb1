#include "modules/borders/systems/borders.h"

#include <utility>

#include "core/argconfig/finite_settings.h"
#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::borders {

BorderSettings read_border_settings(const Config& config) {
  BorderSettings settings;
  settings::read_finite_value(config, "borders.damage_timeout", settings.damage_timeout);
  settings::read_finite_value(config, "borders.damage_percent", settings.damage_percent);
  return settings;
}

void BorderSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* borders = world.try_fetch<tiled::WorldBorders>();
    if (borders == nullptr) return;
    const double delta = world.fetch<core::gameworld::Time>().delta;
    auto& hits = world.fetch_mut<damage::DamageEvents>().events;
    ecs::join(world.entities(), world.read<TransformComponent>(), world.write<environment::BorderControllerComponent>(),
              world.read<health::HealthComponent>())
        .each([&](ecs::Entity e, const TransformComponent& transform, environment::BorderControllerComponent& border,
                  const health::HealthComponent& health) {
          const bool inside = inside_borders(*borders, transform.position.value);
          if (inside) {
            if (!border.is_in_borders.value) {
              border.is_in_borders.set(true);
              border.timer = settings_.damage_timeout;
            }
            return;
          }
          if (border.is_in_borders.value) {
            border.is_in_borders.set(false);
            return;
          }
          border.timer -= delta;
          if (!(border.timer < 0.0)) return;
          border.timer = settings_.damage_timeout;
          damage::DamageEvent hit;
          hit.damage = health.max_health.value * settings_.damage_percent;
          hit.tag = damage::DamageKind::world;
          hit.from = e;
          hit.to = e;
          hits.push_back(std::move(hit));
        });
  });
}

}  // namespace velmoran::modules::borders
