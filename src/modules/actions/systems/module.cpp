#include "modules/actions/systems/module.h"

namespace velmoran::modules::actions {
namespace {

// `native_actions` (systems/native_actions.h) is built and tested; it joins
// the dispatcher once the actions that items, hits and emitters name are built.
void register_systems(core::gameworld::SystemRegistry&) {}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "actions_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::actions
