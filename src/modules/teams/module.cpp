#include "modules/teams/module.h"

#include "modules/teams/components.h"

namespace velmoran::modules::teams {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"NameComponent", &core::gameworld::register_kind<NameComponent>},
    {"TeamComponent", &core::gameworld::register_kind<TeamComponent>},
};

void record_team_tables(const ecs::World& world, core::gameworld::MemoryStatistics& stats) {
  if (const auto* manager = world.try_fetch<TeamManager>()) manager->record_team_memory_stats(stats);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "teams", .component_kinds = kKinds, .record_memory = record_team_tables};
}

}  // namespace velmoran::modules::teams
