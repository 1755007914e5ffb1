#include "modules/visibility/settings.h"

namespace velmoran::modules::visibility {

StealthHatSettings read_stealth_hat_settings(const Config& config) {
  return {.thiefhat_timeout = config.f32_or("hats.thiefhat.timeout", 0.0f),
          .disguisehat_timeout = config.f32_or("hats.disguisehat.timeout", 0.0f)};
}

}  // namespace velmoran::modules::visibility
