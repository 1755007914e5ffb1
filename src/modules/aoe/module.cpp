#include "modules/aoe/module.h"

namespace velmoran::modules::aoe {
namespace {

// `aoe_system` (systems/aoe_system.h) is built and tested but not registered:
// the calls it queues are performed by the native actions, which are not
// built, so registered it would only fill ActionInvocations that nothing
// empties. It joins the dispatcher with the native-action step.
void register_systems(core::gameworld::SystemRegistry&) {}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "aoe", .register_systems = register_systems};
}

}  // namespace velmoran::modules::aoe
