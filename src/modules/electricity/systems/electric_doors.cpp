/*
 * Walks the power changes that its channel reader has yet to see and brings each door among them
 * to the state its part calls for. An event names only the entity, so the power is taken from the
 * component as it stands now.
 */
#include "modules/electricity/systems/electric_doors.h"

#include "core/gameworld/system_registry.h"
#include "modules/interaction/door.h"

namespace velmoran::modules::electricity {

void ElectricDoorSystem::setup(ecs::World& world) {
  reader_ = world.fetch_mut<ecs::EventChannel<ElectricalPowerChangedEvent>>().register_reader();
}

void ElectricDoorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& parts = world.read<ElectricalComponent>();
    auto& doors = world.write<interaction::DoorComponent>();
    auto& bodies = world.write<physics::PhysicsComponent>();
    for (const ElectricalPowerChangedEvent& changed :
         world.fetch<ecs::EventChannel<ElectricalPowerChangedEvent>>().read(reader_)) {
      const ElectricalComponent* part = parts.get(changed.entity);
      if (part == nullptr || !doors.contains(changed.entity)) continue;
      const bool open = !is_powered(*part);
      interaction::DoorComponent& door = *doors.get_mut(changed.entity);
      // Several events for one door thus write it once at most.
      if (door.is_opened.value == open) continue;
      // Without a body there is only the flag to set.
      if (physics::PhysicsComponent* body = bodies.get_mut(changed.entity)) {
        interaction::set_door_open(door, *body, open);
      } else {
        door.is_opened.set(open);
      }
    }
  });
}

}  // namespace velmoran::modules::electricity
