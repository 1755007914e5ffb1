#include "modules/coins/module.h"

#include "core/gameworld/system_registry.h"
#include "modules/coins/systems/coins.h"

namespace velmoran::modules::coins {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CoinsSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "coins", .register_systems = register_systems}; }

}  // namespace velmoran::modules::coins
