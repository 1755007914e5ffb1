/*
 * Fills the spider sword's settings from its single config key through the shared tuning reader.
 */
#include "modules/weapons/settings.h"

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::weapons {

SpiderSwordSettings read_spider_sword_settings(const Config& config) {
  return {.grab_chance = settings::tuning_f32(config, "weapons.spidersword.grab_chance")};
}

}  // namespace velmoran::modules::weapons
