#include "modules/replication/module.h"

#include "modules/replication/components.h"

namespace velmoran::modules::replication {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ReplicationControllerComponent", &core::gameworld::register_kind<ReplicationControllerComponent>},
    {"VisibilityComponent", &core::gameworld::register_kind<VisibilityComponent>},
    {"CullingComponent", &core::gameworld::register_kind<CullingComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "replication", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::replication
