#pragma once
// Reader of the fire's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/fire/components.h"

namespace velmoran::modules::fire {

// "<prefix>.collision_damage.timeout" (into both `timer` and `timeout`),
// ".collision_damage.damage", ".collision_damage.percent_damage" and
// ".fire_death_timeout"; a missing or unconvertible value keeps the field.
void read_collision_damage_timeouts(FireComponent& fire, const Config& config, std::string_view prefix);

}  // namespace velmoran::modules::fire
