#pragma once
// The readers of the slot machine and place settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/interaction/components.h"

namespace velmoran::modules::interaction {

// "<prefix>.casino.is_premium". Absent or unreadable: unchanged.
void read_casino_premium_flag(CasinoComponent& casino, std::string_view prefix, const Config& config);

// "<prefix>.place.name", as text. Absent or unreadable: unchanged.
void read_place_config(PlaceComponent& place, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::interaction
