#include "modules/score/module.h"

#include "modules/score/components.h"
#include "modules/score/systems/leaderboard_system.h"
#include "modules/score/systems/score_generator.h"

namespace velmoran::modules::score {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ScoreReward", &core::gameworld::register_kind<ScoreReward>},
    {"ScoreComponent", &core::gameworld::register_kind<ScoreComponent>},
    {"ScoreGeneratorComponent", &core::gameworld::register_kind<ScoreGeneratorComponent>},
};

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ReplicationScoreSystem>(registry);
  core::gameworld::register_system<ScoreGeneratorSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "score", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::score
