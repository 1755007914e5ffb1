/*
 * Lists the module's component kinds, each name paired with the register_kind instance for its
 * type, in a constant table that world_module passes on.
 */
#include "modules/actions/module.h"

#include "modules/actions/components.h"

namespace velmoran::modules::actions {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"AOEEmitter", &core::gameworld::register_kind<AOEEmitter>},
    {"ActionSpawnMarker", &core::gameworld::register_kind<ActionSpawnMarker>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "actions", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::actions
