#pragma once
// Reader of a creature kind's behaviour settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/creatures/components.h"

namespace velmoran::modules::creatures {

// The "<prefix>.behavior.*" keys, each only when present and readable.
// ".break_attack_timeout_max" fills both the timer and its period;
// ".weapon" is an optional item name (missing or empty: no weapon; a name of
// no item keeps the field); ".aoe_tag_mul" is a table from tag name to
// multiplier, and a name of no tag throws settings::SettingsError naming the key.
void read_behavior_component(BehaviorComponent& behavior, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::creatures
