#include "modules/environment/systems/module.h"

#include "modules/environment/systems/anchor_system.h"
#include "modules/environment/systems/day_damage.h"
#include "modules/environment/systems/daytime.h"
#include "modules/environment/systems/recover_system.h"
#include "modules/environment/systems/plate_system.h"
#include "modules/environment/systems/vacuum_system.h"

namespace velmoran::modules::environment {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DayTimeSystem>(registry);
  core::gameworld::register_system<DayDamageSystem>(registry);
  core::gameworld::register_system<RecoverSystem>(registry);
  core::gameworld::register_system<VacuumSystem>(registry);
  core::gameworld::register_system<AnchorSystem>(registry);
  core::gameworld::register_system<AnchorAliveSystem>(registry);
  core::gameworld::register_system<PlateSystem>(registry);
}

// The daily rewards are checked before any system is built, so a bad list
// stops the start-up naming its key instead of paying nothing.
Expected<bool> check_score_rewards(ecs::World&, const core::gameworld::WorldSetupContext& context) {
  if (auto rewards = read_score_rewards(context.config); !rewards) {
    return fail(rewards.error());
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "environment_systems", .register_systems = register_systems, .set_up_world = check_score_rewards};
}

}  // namespace velmoran::modules::environment
