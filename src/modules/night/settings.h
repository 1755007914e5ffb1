#pragma once
// The reader of the lamps' light.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/night/components.h"

namespace velmoran::modules::night {

// "<prefix>.light.radius" (64-bit, narrowed); a missing, unreadable or
// non-finite value leaves the radius as it was.
void read_light_config(LightComponent& light, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::night
