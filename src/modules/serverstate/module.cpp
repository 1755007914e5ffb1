/*
 * Builds the module record whose setup step puts a default-constructed ServerStateResource into
 * the world and reports success, leaving the setup context unused.
 */
#include "modules/serverstate/module.h"

#include "modules/serverstate/components.h"

namespace velmoran::modules::serverstate {

core::gameworld::WorldModule world_module() {
  return {.name = "serverstate",
          .set_up_world = [](ecs::World& world, const core::gameworld::WorldSetupContext&) -> Expected<bool> {
            world.insert_resource(ServerStateResource{});
            return true;
          }};
}

}  // namespace velmoran::modules::serverstate
