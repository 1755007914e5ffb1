#include "modules/electricity/systems/hide_when_power_off.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::electricity {

void HideWhenPowerOffSystem::setup(ecs::World& world) {
  reader_ = world.fetch_mut<ecs::EventChannel<ElectricalPowerChangedEvent>>().register_reader();
}

void HideWhenPowerOffSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& parts = world.read<ElectricalComponent>();
    const auto& hidden = world.read<HideWhenPowerOffComponent>();
    auto& controllers = world.write<replication::ReplicationControllerComponent>();
    for (const ElectricalPowerChangedEvent& changed :
         world.fetch<ecs::EventChannel<ElectricalPowerChangedEvent>>().read(reader_)) {
      const ElectricalComponent* part = parts.get(changed.entity);
      if (part == nullptr || !hidden.contains(changed.entity)) continue;
      if (auto* controller = controllers.get_mut(changed.entity)) {
        controller->mode =
            part->energized.value ? replication::ReplicationMode::All : replication::ReplicationMode::Team;
      }
    }
  });
}

}  // namespace velmoran::modules::electricity
