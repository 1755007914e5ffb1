#include "modules/invisiblepotion/module.h"

#include "core/ecs/event_channel.h"
#include "modules/invisiblepotion/components.h"
#include "utils/log.h"

namespace velmoran::modules::invisiblepotion {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InvisiblePotionComponent", &core::gameworld::register_kind<InvisiblePotionComponent>},
};

Expected<bool> insert_potion_channel(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  if (!world.has_resource<ecs::EventChannel<InvisiblePotionUseEvent>>()) {
    world.insert_resource(ecs::EventChannel<InvisiblePotionUseEvent>{});
  }
  // InvisiblePotionSystem (systems/invisiblepotionsystem.h) is built, but its
  // only source, the native action "invisible", is not: it joins the
  // dispatcher together with that action.
  VLOG_INFO("velmoran::modules::invisiblepotion",
            "[STARTUP] The native action \"invisible\" is not built yet: nobody can drink the invisibility potion");
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "invisiblepotion", .component_kinds = kKinds, .set_up_world = insert_potion_channel};
}

}  // namespace velmoran::modules::invisiblepotion
