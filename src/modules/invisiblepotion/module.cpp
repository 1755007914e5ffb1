/*
 * Describes the potion module to the world setup: its component kind, its system, and the event
 * channel from which that system reads potion uses.
 */
#include "modules/invisiblepotion/module.h"

#include "core/ecs/event_channel.h"
#include "modules/invisiblepotion/components.h"
#include "modules/invisiblepotion/systems/invisiblepotionsystem.h"

namespace velmoran::modules::invisiblepotion {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InvisiblePotionComponent", &core::gameworld::register_kind<InvisiblePotionComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<InvisiblePotionSystem>(registry);
}

// A channel already present is kept, since replacing it would lose its unread events and
// registered readers. The system fetches the channel without checking for it, so it has to exist
// before the first run.
Expected<bool> insert_potion_channel(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  if (!world.has_resource<ecs::EventChannel<InvisiblePotionUseEvent>>()) {
    world.insert_resource(ecs::EventChannel<InvisiblePotionUseEvent>{});
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "invisiblepotion",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_potion_channel};
}

}  // namespace velmoran::modules::invisiblepotion
