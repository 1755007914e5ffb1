#include "modules/building/systems/build_zone_sensor_system.h"

#include <algorithm>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::building {

void BuildZoneSensorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // The zones are gathered for sensors only: without one there is nothing to do.
    if (world.read<BuildZoneSensorComponent>().size() == 0) return;
    const auto& transforms = world.read<TransformComponent>();
    struct Zone {
      Vec2 at;
      float radius;
      std::uint8_t tag;
    };
    std::vector<Zone> zones;
    ecs::join(world.entities(), world.read<BuildZoneComponent>(), transforms)
        .each([&](ecs::Entity, const BuildZoneComponent& zone, const TransformComponent& at) {
          zones.push_back(Zone{at.position.get(), zone.radius, static_cast<std::uint8_t>(zone.tag)});
        });
    std::vector<std::uint8_t> covering;
    ecs::join(world.entities(), world.write<BuildZoneSensorComponent>(), transforms)
        .each([&](ecs::Entity, BuildZoneSensorComponent& sensor, const TransformComponent& at) {
          covering.clear();
          const Vec2 p = at.position.get();
          for (const Zone& zone : zones) {
            const float dx = p.x - zone.at.x;
            const float dy = p.y - zone.at.y;
            if (dx * dx + dy * dy <= zone.radius * zone.radius) covering.push_back(zone.tag);
          }
          std::sort(covering.begin(), covering.end());
          covering.erase(std::unique(covering.begin(), covering.end()), covering.end());
          if (covering != sensor.tags.get()) sensor.tags.set(covering);
        });
  });
}

}  // namespace velmoran::modules::building
