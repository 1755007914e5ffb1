#pragma once
// The death step's settings, read once when the dispatcher is built. A key
// that is missing or does not convert gives the default, silently.
#include <cstdint>

#include "core/argconfig/config.h"
#include "modules/death/inventory_loss.h"

namespace velmoran::modules::death {

struct DeathSettings {
  // A kill of a non-player by a tracked player is reported to analytics with
  // probability 1 / n; below 1 (the default) it is never reported.
  std::int32_t every_n_kill_send = 0;
  InventoryLossSettings loss{};
};

// "analytics.every_n_kill_send", "death.destroy_stack_on_death_chance" and
// "death.decrease_durability_on_death".
DeathSettings read_death_settings(const Config& config);

}  // namespace velmoran::modules::death
