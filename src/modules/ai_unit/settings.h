#pragma once
// The reader of an AI unit kind's settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/ai_unit/components.h"

namespace velmoran::modules::ai_unit {

// "<prefix>.behavior." allow_attack_many, soft_distance_limit, distance_limit,
// hard_distance_limit, weapon (an optional item name: absent gives no weapon,
// a name of no item keeps the field), always_look_on_target; a missing key or
// a value of the wrong type keeps the field.
void read_behavior_settings(UnitBehaviorDataComponent& unit, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::ai_unit
