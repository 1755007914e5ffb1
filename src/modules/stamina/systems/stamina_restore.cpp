/*
 * Passes the world's clock to a per-component function that refills stamina in place and needs no
 * world itself.
 */
#include "modules/stamina/systems/stamina_restore.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::stamina {

bool restore_stamina(StaminaComponent& stamina, double now, double delta) {
  const float max_stamina = stamina.max_stamina.value;
  if (!(stamina.stamina.value < max_stamina)) return false;
  const double timeout = stamina.low_mode ? stamina.low_mode_restore_timeout : stamina.restore_timeout;
  // The comparison is strict: after a spend at 10 with a timeout of 2, refilling starts past 12,
  // not at 12.
  if (!(now - timeout > stamina.last_spend_time)) return false;
  const float restored = stamina.stamina.value + static_cast<float>(delta) * (stamina.restore_speed * max_stamina);
  stamina.stamina.set(restored);
  // The low mode ends on the value before the cap.
  if (stamina.low_mode && restored > stamina.low_threshold * max_stamina) stamina.low_mode = false;
  // With a threshold of 1 only the uncapped value can exceed the limit; testing after this cap
  // would leave low mode on, since full stamina returns early above.
  if (restored > max_stamina) stamina.stamina.set(max_stamina);
  return true;
}

void StaminaRestoreSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    ecs::join(world.write<StaminaComponent>()).each([&](StaminaComponent& stamina) {
      restore_stamina(stamina, time.total, time.delta);
    });
  });
}

}  // namespace velmoran::modules::stamina
