#include "core/deserializeable/rank_settings.h"

#include <cassert>

namespace velmoran {

RankSettings read_rank_settings(const Config& config) {
  Expected<Formula> fallback = compile_formula("0");
  assert(fallback.has_value());
  RankSettings settings{std::move(*fallback), 0.0, 0.0};
  settings.sync_timer = config.get_f64("server.rank_sync_timeout").value_or(0.0);
  settings.sync_timeout = config.get_f64("server.rank_sync_timeout").value_or(0.0);
  if (Expected<Formula> formula = read_formula_setting(config, "entities.player.exp.formula.exp")) {
    settings.exp_formula = std::move(*formula);
  }
  return settings;
}

}  // namespace velmoran
