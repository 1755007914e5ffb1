#include "entities/settings_check.h"

#include "core/argconfig/settings_reader.h"
#include "modules/creatures/settings.h"
#include "modules/damage/settings.h"
#include "modules/physics/settings.h"
#include "modules/tags/settings.h"
#include "modules/traps/settings.h"

namespace velmoran::entities {

std::optional<std::string> check_entity_settings(const Config& config) {
  const auto sections = config.get_table_keys("entities");
  if (!sections) return std::nullopt;
  for (const std::string& section : *sections) {
    const std::string prefix = "entities." + section;
    try {
      // Scratch components: only the readers' refusals matter here.
      modules::physics::PhysicsComponent physics = modules::physics::new_physics_component();
      modules::physics::read_physics_settings(physics, prefix, config);
      modules::physics::SensorComponent sensor = modules::physics::new_sensor_component();
      modules::physics::read_sensor_component(sensor, prefix, config);
      modules::tags::TagsComponent tags;
      modules::tags::read_tags_component(tags, prefix, config);
      modules::damage::ExplosionComponent explosion;
      modules::damage::read_explosion_component(explosion, prefix, config);
      modules::creatures::BehaviorComponent behavior;
      modules::creatures::read_behavior_component(behavior, prefix, config);
      modules::traps::TrapComponent trap;
      modules::traps::read_trap_component(trap, prefix, config);
    } catch (const settings::SettingsError& e) {
      return std::string(e.what());
    }
  }
  return std::nullopt;
}

}  // namespace velmoran::entities
