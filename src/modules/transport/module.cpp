#include "modules/transport/module.h"

#include "modules/transport/components.h"

namespace velmoran::modules::transport {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TransportSeatComponent", &core::gameworld::register_kind<TransportSeatComponent>},
    {"TransportComponent", &core::gameworld::register_kind<TransportComponent>},
    {"TransportDriverComponent", &core::gameworld::register_kind<TransportDriverComponent>},
    {"TransportPushOnMountComponent", &core::gameworld::register_kind<TransportPushOnMountComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "transport", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::transport
