#pragma once
// The health reader that every builder of a kind with health calls.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/health/components.h"

namespace velmoran::modules::health {

// Sets `health` and `max_health` (set, clean) from "<prefix>.health.start_health",
// so a new entity starts at full health. Absent or unreadable: unchanged.
void read_health_component(HealthComponent& health, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::health
