#pragma once
// The speed reader that the builders of every moving kind call.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/character/components.h"

namespace velmoran::modules::character {

// Sets `speed` from "<prefix>.speed.speed"; `multiplier` is no setting.
// Absent or unreadable: unchanged.
void read_speed_config(SpeedComponent& speed, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::character
