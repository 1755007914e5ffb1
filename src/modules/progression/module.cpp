/*
 * Supplies the three progression components and gives a world its QuestEvent channel during
 * set-up. The module description names no system callback, so no step is registered from here.
 */
#include "modules/progression/module.h"

#include "core/ecs/event_channel.h"
#include "modules/progression/components.h"

namespace velmoran::modules::progression {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"SkillTreeComponent", &core::gameworld::register_kind<SkillTreeComponent>},
    {"StatisticsCollectorComponent", &core::gameworld::register_kind<StatisticsCollectorComponent>},
    {"KillCounterComponent", &core::gameworld::register_kind<KillCounterComponent>},
};

// Inserts the channel without looking for an earlier one and returns true in every case.
Expected<bool> set_up_progression(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(ecs::EventChannel<QuestEvent>{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "progression", .component_kinds = kKinds, .set_up_world = set_up_progression};
}

}  // namespace velmoran::modules::progression
