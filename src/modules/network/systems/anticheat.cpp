#include "modules/network/systems/anticheat.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::network {

void AnticheatSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [] {});
}

}  // namespace velmoran::modules::network
