#include "modules/seasonalevents/module.h"

#include <string>
#include <vector>

#include "modules/seasonalevents/settings.h"
#include "modules/seasonalevents/systems/christmas_event.h"
#include "modules/seasonalevents/systems/easter_event.h"
#include "modules/seasonalevents/systems/halloween_event.h"
#include "modules/seasonalevents/systems/treasurehunt_event.h"
#include "utils/log.h"

namespace velmoran::modules::seasonalevents {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::seasonalevents";

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<HalloweenEventSystem>(registry);
  core::gameworld::register_system<TreasureHuntEventSystem>(registry);
  core::gameworld::register_system<EasterEventSystem>(registry);
  core::gameworld::register_system<ChristmasEventSystem>(registry);
}

// A hunt list naming an entity kind that does not exist stops the start-up
// naming the key; a hunt without a prize kind is said once.
Expected<bool> check_hunts(ecs::World&, const core::gameworld::WorldSetupContext& context) {
  std::vector<std::string> warnings;
  if (auto fault = check_hunt_settings(context.config, warnings)) return fail(*fault);
  for (const std::string& warning : warnings) VLOG_WARN(kLogTarget, "[STARTUP] {}", warning);
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "seasonalevents", .register_systems = register_systems, .set_up_world = check_hunts};
}

}  // namespace velmoran::modules::seasonalevents
