#pragma once
// The regeneration reader that every builder of a regenerating kind calls.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/regeneration/components.h"

namespace velmoran::modules::regeneration {

// Reads "<prefix>.regeneration.timeout" (kept as a 64-bit float) and
// "<prefix>.regeneration.speed" (rounded to 32 bits). Absent or unreadable
// keys leave their field unchanged.
void read_regeneration_component(RegenerationComponent& regeneration, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::regeneration
