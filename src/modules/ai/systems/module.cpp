/*
 * Registers the behaviour system and the target search with the registry through a callback stored
 * in the module record, so nothing is registered until that callback is called.
 */
#include "modules/ai/systems/module.h"

#include "modules/ai/systems/behavior.h"
#include "modules/ai/systems/targetsearch.h"

namespace velmoran::modules::ai {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BehaviorSystem>(registry);
  core::gameworld::register_system<TargetSearchSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() { return {.name = "ai_systems", .register_systems = register_systems}; }

}  // namespace velmoran::modules::ai
