#include "modules/gather/module.h"

#include "modules/gather/systems/gathering.h"

namespace velmoran::modules::gather {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<GatheringSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "gather", .register_systems = register_systems}; }

}  // namespace velmoran::modules::gather
