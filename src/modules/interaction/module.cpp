#include "modules/interaction/module.h"

#include "modules/interaction/components.h"

namespace velmoran::modules::interaction {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"InteractComponent", &core::gameworld::register_kind<InteractComponent>},
    {"InteractSearchComponent", &core::gameworld::register_kind<InteractSearchComponent>},
    {"PlaceComponent", &core::gameworld::register_kind<PlaceComponent>},
    {"ProgressBarComponent", &core::gameworld::register_kind<ProgressBarComponent>},
    {"CasinoComponent", &core::gameworld::register_kind<CasinoComponent>},
    {"DoorComponent", &core::gameworld::register_kind<DoorComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "interaction", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::interaction
