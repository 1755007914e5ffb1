#pragma once
// The experience readers that the builders of levelling kinds call.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/experience/components.h"

namespace velmoran::modules::experience {

// The component's preset: the default amounts and increases with the five
// default level formulas compiled.
ExperienceComponent default_level_formulas();

// Reads the "<prefix>.exp." keys and "<prefix>.health.start_health". A formula
// key replaces its formula only when its text compiles. Absent or unreadable
// keys leave their field unchanged, without a log line.
void read_experience_component(ExperienceComponent& experience, std::string_view prefix, const Config& config);

// Reads "<prefix>.reward.exp" (signed 32-bit) into `exp`.
void read_experience_reward_component(ExpirienceReward& reward, std::string_view prefix, const Config& config);

// ".additional_expirience" and ".additional_expirience_tag" (a tag name in
// any case; a name that is no tag throws settings::SettingsError naming the key).
void read_additional_experience_component(AdditionalExpirienceComponent& component, std::string_view prefix,
                                          const Config& config);

}  // namespace velmoran::modules::experience
