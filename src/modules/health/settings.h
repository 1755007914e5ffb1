#pragma once
// The health reader that every builder of a kind with health calls.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/health/components.h"

namespace velmoran::modules::health {

// Sets `health` and `max_health` (set, clean) from "<prefix>.health.start_health",
// so a new entity starts at full health. Absent or unreadable: unchanged.
void read_health_component(HealthComponent& health, std::string_view prefix, const Config& config);

// The health a script gives an entity: health and maximum both from
// "<prefix>.health.start_health", set and clean; absent or unreadable, both 0,
// set and clean. Nothing is logged.
HealthComponent read_script_health_component(const Config& config, std::string_view prefix);

}  // namespace velmoran::modules::health
