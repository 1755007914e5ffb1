#include "modules/death/settings.h"

#include <limits>

namespace velmoran::modules::death {

DeathSettings read_death_settings(const Config& config) {
  DeathSettings settings;
  if (auto n = config.get_int("analytics.every_n_kill_send");
      n && *n >= std::numeric_limits<std::int32_t>::min() && *n <= std::numeric_limits<std::int32_t>::max()) {
    settings.every_n_kill_send = static_cast<std::int32_t>(*n);
  }
  if (auto chance = config.get_f32("death.destroy_stack_on_death_chance")) {
    settings.loss.destroy_stack_on_death_chance = *chance;
  }
  if (auto share = config.get_f32("death.decrease_durability_on_death")) {
    settings.loss.decrease_durability_on_death = *share;
  }
  return settings;
}

}  // namespace velmoran::modules::death
