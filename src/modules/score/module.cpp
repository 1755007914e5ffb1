#include "modules/score/module.h"

#include "modules/score/components.h"

namespace velmoran::modules::score {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ScoreReward", &core::gameworld::register_kind<ScoreReward>},
    {"ScoreComponent", &core::gameworld::register_kind<ScoreComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "score", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::score
