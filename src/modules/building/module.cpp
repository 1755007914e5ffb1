#include "modules/building/module.h"

#include "modules/building/components.h"

namespace velmoran::modules::building {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BuilderComponent", &core::gameworld::register_kind<BuilderComponent>},
    {"BuildZoneSensorComponent", &core::gameworld::register_kind<BuildZoneSensorComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "building", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::building
