#pragma once
// The state record of the rank system: its experience formula and the period
// of its rank synchronisation.
#include "core/argconfig/config.h"
#include "core/deserializeable/formula.h"

namespace velmoran {

struct RankSettings {
  Formula exp_formula;        // entities.player.exp.formula.exp, else "0"
  double sync_timer = 0.0;    // counts down by each tick's delta
  double sync_timeout = 0.0;  // server.rank_sync_timeout, the value sync_timer is set back to
};

// Reads the rank settings. A missing or unreadable server.rank_sync_timeout
// leaves both timers at 0.0; a missing, non-text or non-compiling experience
// formula keeps the formula "0". Nothing is logged.
RankSettings read_rank_settings(const Config& config);

}  // namespace velmoran
