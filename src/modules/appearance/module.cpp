#include "modules/appearance/module.h"

#include "modules/appearance/skins.h"

namespace velmoran::modules::appearance {

core::gameworld::WorldModule world_module() {
  return {.name = "appearance",
          .set_up_world = [](ecs::World& world, const core::gameworld::WorldSetupContext& context) -> Expected<bool> {
            auto skins = load_skins(context.config);
            if (!skins) return fail(skins.error());
            auto weapon_skins = load_weapon_skins(context.config);
            if (!weapon_skins) return fail(weapon_skins.error());
            world.insert_resource(std::move(*skins));
            world.insert_resource(std::move(*weapon_skins));
            return true;
          }};
}

}  // namespace velmoran::modules::appearance
