/*
 * Reads the radiation tuning values key by key, turning each absent result into 0 through
 * value_or, so the caller gets a complete record.
 */
#include "modules/radiation/settings.h"

#include "core/argconfig/finite_settings.h"

namespace velmoran::modules::radiation {

RadiationSettings read_radiation_config(const Config& config) {
  RadiationSettings out;
  const double timeout = settings::get_finite_f64(config, "radiation.affect_timeout").value_or(0.0);
  // One number fills both halves: 5.0 gives {5.0, 5.0}, a whole period still to run.
  out.affect = CountdownPair{timeout, timeout};
  out.decrease_speed = settings::get_finite_f32(config, "radiation.decrease_speed").value_or(0.0f);
  out.increase_speed = settings::get_finite_f32(config, "radiation.increase_speed").value_or(0.0f);
  out.damage = settings::get_finite_f32(config, "radiation.damage").value_or(0.0f);
  out.low_radiation_increase_multiplier =
      settings::get_finite_f32(config, "skills.lowradiation.increase_multiplier").value_or(0.0f);
  return out;
}

}  // namespace velmoran::modules::radiation
