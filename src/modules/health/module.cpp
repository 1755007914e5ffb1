#include "modules/health/module.h"

#include "modules/health/components.h"

namespace velmoran::modules::health {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"HealthComponent", &core::gameworld::register_kind<HealthComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "health", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::health
