#include "modules/teams/systems/module.h"

#include "modules/teams/systems/team_management.h"
#include "modules/teams/systems/team_navigation.h"

namespace velmoran::modules::teams {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TeamManagementSystem>(registry);
  core::gameworld::register_system<TeamNavigationSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "teams_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::teams
