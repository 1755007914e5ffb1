#include "modules/consumer/module.h"

#include "modules/consumer/components.h"

namespace velmoran::modules::consumer {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ConsumerComponent", &core::gameworld::register_kind<ConsumerComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "consumer", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::consumer
