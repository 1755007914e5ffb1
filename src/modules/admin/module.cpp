#include "modules/admin/module.h"

#include "modules/admin/components.h"

namespace velmoran::modules::admin {

core::gameworld::WorldModule world_module() {
  return {.name = "admin",
          .set_up_world = [](ecs::World& world, const core::gameworld::WorldSetupContext&) -> Expected<bool> {
            world.insert_resource(BanList{});
            world.insert_resource(Lockdown{});
            return true;
          }};
}

}  // namespace velmoran::modules::admin
