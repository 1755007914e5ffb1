#include "modules/cheat/module.h"

#include "core/ecs/event_channel.h"
#include "core/gameworld/system_registry.h"
#include "modules/cheat/systems/cheat.h"

namespace velmoran::modules::cheat {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CheatInputSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "cheat",
          .register_systems = register_systems,
          .set_up_world = [](ecs::World& world, const core::gameworld::WorldSetupContext&) -> Expected<bool> {
            if (!world.has_resource<ecs::EventChannel<experience::ExperienceEvent>>()) {
              world.insert_resource(ecs::EventChannel<experience::ExperienceEvent>{});
            }
            return true;
          }};
}

}  // namespace velmoran::modules::cheat
