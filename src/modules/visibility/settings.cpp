/*
 * Builds the stealth hats' settings from two config keys through the shared tuning reader, which
 * VisibilityHatSystem does at construction.
 */
#include "modules/visibility/settings.h"

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::visibility {

StealthHatSettings read_stealth_hat_settings(const Config& config) {
  return {.thiefhat_timeout = settings::tuning_f32(config, "hats.thiefhat.timeout"),
          .disguisehat_timeout = settings::tuning_f32(config, "hats.disguisehat.timeout")};
}

}  // namespace velmoran::modules::visibility
