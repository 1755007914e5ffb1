#include "modules/webcommands/module.h"

#include "core/gameworld/system_registry.h"
#include "core/gameworld/web_command.h"
#include "modules/webcommands/systems/webcommands.h"

namespace velmoran::modules::webcommands {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<WebCommandsSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "webcommands",
          .register_systems = register_systems,
          .set_up_world = [](ecs::World& world, const core::gameworld::WorldSetupContext&) -> Expected<bool> {
            world.insert_resource(core::web_command::WebCommandQueue{});
            return true;
          }};
}

}  // namespace velmoran::modules::webcommands
