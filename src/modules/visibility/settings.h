#pragma once
// The stealth hats' settings.
#include "core/argconfig/config.h"

namespace velmoran::modules::visibility {

struct StealthHatSettings {
  // Quiet seconds before the hat hides its wearer.
  float thiefhat_timeout = 0.0f;     // "hats.thiefhat.timeout"
  float disguisehat_timeout = 0.0f;  // "hats.disguisehat.timeout"
};

// Each key missing or not a number counts as 0, with a start-up warning
// naming it.
StealthHatSettings read_stealth_hat_settings(const Config& config);

}  // namespace velmoran::modules::visibility
