/*
 * Reads the three phase lengths in one go; `IllusionHatSystem` keeps the result by value from its
 * construction, so later config changes do not reach a running system.
 */
#include "modules/illusionhat/settings.h"

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::illusionhat {

IllusionHatSettings read_illusion_hat_settings(const Config& config) {
  return {.invisibility_time = settings::tuning_f64(config, "hats.illusionhat.invisibility_timeout"),
          .invulnerability_time = settings::tuning_f64(config, "hats.illusionhat.invulnerability_timeout"),
          .cooldown_time = settings::tuning_f64(config, "hats.illusionhat.cooldown_timeout")};
}

}  // namespace velmoran::modules::illusionhat
