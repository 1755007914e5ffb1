#pragma once
// The illusion hat's three phase lengths, in seconds; each key missing or no
// number counts as 0 (with a start-up warning naming it), which makes that
// phase last one tick.
#include "core/argconfig/config.h"

namespace velmoran::modules::illusionhat {

struct IllusionHatSettings {
  double invisibility_time = 0.0;    // "hats.illusionhat.invisibility_timeout"
  double invulnerability_time = 0.0; // "hats.illusionhat.invulnerability_timeout"
  double cooldown_time = 0.0;        // "hats.illusionhat.cooldown_timeout"
};

IllusionHatSettings read_illusion_hat_settings(const Config& config);

}  // namespace velmoran::modules::illusionhat
