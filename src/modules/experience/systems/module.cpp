/*
 * Adds the experience step to the world: systems_module hands over a callback, and
 * ExperienceSystem is registered when that callback runs with a registry.
 */
#include "modules/experience/systems/module.h"

#include "modules/experience/systems/experience.h"

namespace velmoran::modules::experience {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ExperienceSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "experience_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::experience
