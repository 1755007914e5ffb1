/*
 * Describes the experience module to the world: a table pairs each component's name with the
 * function that registers its type, and world_module hands out that table without registering any
 * systems.
 */
#include "modules/experience/module.h"

#include "modules/experience/components.h"

namespace velmoran::modules::experience {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ExperienceComponent", &core::gameworld::register_kind<ExperienceComponent>},
    {"ExpirienceReward", &core::gameworld::register_kind<ExpirienceReward>},
    {"AdditionalExpirienceComponent", &core::gameworld::register_kind<AdditionalExpirienceComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "experience", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::experience
