#pragma once
// The steps of the components only traps carry: the trap record, the
// sacrifices record of the circle and the standing trap's visibility.
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/sacrifices/components.h"
#include "modules/traps/components.h"
#include "modules/traps/settings.h"
#include "modules/visibility/components.h"

namespace velmoran::entities::prefab {

// Free, no tags (so it catches nothing), no damage, stays when it lets go;
// the empty captive id goes out with the first update. Then ".trap.*".
template <>
struct Step<modules::traps::TrapComponent> {
  static void preset(modules::traps::TrapComponent& trap, const BuildContext&) {
    trap = modules::traps::TrapComponent{};
    trap.trapped_id.value = std::nullopt;
    fresh(trap.trapped_id);
  }
  static void read(modules::traps::TrapComponent& trap, const BuildContext& context) {
    modules::traps::read_trap_component(trap, context.prefix, context.config);
  }
};

// No target yet; the empty target id goes out with the first update. No reader.
template <>
struct Step<modules::sacrifices::SacrificesComponent> {
  static void preset(modules::sacrifices::SacrificesComponent& sacrifices, const BuildContext&) {
    sacrifices = modules::sacrifices::SacrificesComponent{};
    sacrifices.target_id.value = std::nullopt;
    fresh(sacrifices.target_id);
  }
  static void read(modules::sacrifices::SacrificesComponent&, const BuildContext&) {}
};

// Fully visible, never revealed, not locked; fresh. A kind that starts hidden
// sets its value in its row. No reader.
template <>
struct Step<modules::visibility::VisibilityComponent> {
  static void preset(modules::visibility::VisibilityComponent& visibility, const BuildContext&) {
    visibility = modules::visibility::VisibilityComponent{};
    fresh(visibility.visibility);
  }
  static void read(modules::visibility::VisibilityComponent&, const BuildContext&) {}
};

}  // namespace velmoran::entities::prefab
