#include "modules/tags/module.h"

#include "modules/tags/components.h"

namespace velmoran::modules::tags {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TagsComponent", &core::gameworld::register_kind<TagsComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "tags", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::tags
