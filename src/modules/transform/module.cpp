#include "modules/transform/module.h"

#include "modules/transform/components.h"

namespace velmoran::modules::transform {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TransformComponent", &core::gameworld::register_kind<TransformComponent>},
    {"InitialPositionComponent", &core::gameworld::register_kind<InitialPositionComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "transform", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::transform
