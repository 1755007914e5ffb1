#pragma once
// The settings of the melee and area-heal systems on foot, read once when
// the dispatcher is built: the rocket hat's walking factor for full hands
// and the stamina discounts. Absent or unreadable keys give 0.
#include "core/argconfig/config.h"
#include "modules/character/rules.h"

namespace velmoran::modules::character {

struct PunchingSettings {
  float rocket_hat_walk = 0.0f;  // "hats.rockethat.speed_while_punching"
  StaminaCostMultipliers stamina{};
};

inline PunchingSettings read_punching_settings(const Config& config) {
  PunchingSettings settings;
  settings.rocket_hat_walk = read_rocket_hat_walk_factor(config);
  settings.stamina = read_stamina_cost_multipliers(config);
  return settings;
}

}  // namespace velmoran::modules::character
