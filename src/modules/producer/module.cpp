/*
 * Describes the producer feature to the code that builds a world: world_module() returns the
 * component table and the callback through which ProducerSystem is registered, and does no work on
 * a world itself.
 */
#include "modules/producer/module.h"

#include "modules/producer/components.h"
#include "modules/producer/systems/producers.h"

namespace velmoran::modules::producer {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ProducerComponent", &core::gameworld::register_kind<ProducerComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ProducerSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "producer", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::producer
