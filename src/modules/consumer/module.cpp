/*
 * Describes the consumer module to the world: the descriptor carries the table that ties the
 * component's name to its registration function, and a callback that adds the fuel-burning system
 * to a registry.
 */
#include "modules/consumer/module.h"

#include "modules/consumer/components.h"
#include "modules/consumer/systems/consumers.h"

namespace velmoran::modules::consumer {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ConsumerComponent", &core::gameworld::register_kind<ConsumerComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ConsumerSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "consumer", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::consumer
