#pragma once
// The steps of the components only the swamp's creatures carry: the area
// emitter of the geist and the slime.
#include "entities/prefab/prefab.h"
#include "modules/actions/components.h"
#include "modules/actions/settings.h"

namespace velmoran::entities::prefab {

// No reach, no action, no arguments, period and countdown 0; then the ".aoe"
// keys (the period fills the countdown too, so a new emitter first acts one
// period after it was made; a negative period refuses the build).
template <>
struct Step<modules::actions::AOEEmitter> {
  static void preset(modules::actions::AOEEmitter& emitter, const BuildContext&) {
    emitter = modules::actions::AOEEmitter{};
  }
  static void read(modules::actions::AOEEmitter& emitter, const BuildContext& context) {
    modules::actions::read_aoe_emitter_component(emitter, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab
