#pragma once
// The tuning values of the radiation rules, read once at start-up. Each
// missing, unreadable or non-finite value (a 32-bit one also when it
// overflows 32 bits) keeps its default of 0, silently.
#include "core/argconfig/config.h"
#include "core/deserializeable/countdown.h"

namespace velmoran::modules::radiation {

struct RadiationSettings {
  // "radiation.affect_timeout", read into both the time left and the period.
  CountdownPair affect;
  float decrease_speed = 0.0f;                    // "radiation.decrease_speed"
  float increase_speed = 0.0f;                    // "radiation.increase_speed"
  float damage = 0.0f;                            // "radiation.damage"
  float low_radiation_increase_multiplier = 0.0f;  // "skills.lowradiation.increase_multiplier"
};

RadiationSettings read_radiation_config(const Config& config);

}  // namespace velmoran::modules::radiation
