#pragma once
// Readers of an AI kind's behaviour settings: the mob tuning and the target
// search's lists and radii.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/ai/components.h"
#include "utils/expected.h"

namespace velmoran::modules::ai {

// The "<prefix>.behavior.*" keys, each only when present and readable.
// ".break_attack_timeout_max" fills both the timer and its period;
// ".weapon" is an optional item name (missing or empty: no weapon; a name of
// no item keeps the field); ".aoe_tag_mul" is a table from tag name to
// multiplier, and a name of no tag throws settings::SettingsError naming the key.
void read_behavior_component(BehaviorDataComponent& behavior, std::string_view prefix, const Config& config);

// "tag:priority" texts: each is split at every ':', the first piece names a
// tag (letter case ignored), the second is a decimal signed 32-bit number
// (an optional '+' or '-', nothing else); further pieces are ignored. The
// error names the first text that is not of this form.
Expected<std::vector<TargetPriority>> parse_target_priorities(std::span<const std::string> texts);

// The target search's keys under "<prefix>.behavior": "priorities", "agressive",
// "scary", "agressive_tags", "scary_tags", "ignore_tags", "ignore" (lists), then
// "vision_radius_low" and "vision_radius_high". A missing key, or one of the
// wrong type, keeps the field. A priority text of the wrong form, a name of no
// kind or a name of no tag throws settings::SettingsError naming the key.
void read_behavior_priorities(TargetSearchComponent& search, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::ai
