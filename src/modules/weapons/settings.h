#pragma once
// The special weapons' tuning values, read once when a system is built.
#include "core/argconfig/config.h"

namespace velmoran::modules::weapons {

struct SpiderSwordSettings {
  // Chance that a hit tears an item from the target; "weapons.spidersword.grab_chance",
  // 0 (never) when missing or no number, with a start-up warning.
  float grab_chance = 0.0f;
};

SpiderSwordSettings read_spider_sword_settings(const Config& config);

}  // namespace velmoran::modules::weapons
