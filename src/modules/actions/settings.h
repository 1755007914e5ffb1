#pragma once
// Reader of an area emitter's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/actions/components.h"

namespace velmoran::modules::actions {

// "<prefix>.aoe.radius", ".aoe.action" (text), ".aoe.args" (any value, kept
// whole) and ".aoe.timeout" (into both `timeout` and `time_left`).
void read_aoe_emitter_component(AOEEmitter& emitter, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::actions
