#pragma once
// The score reward reader.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/score/components.h"

namespace velmoran::modules::score {

// Reads "<prefix>.reward.score" into `score` when it is a whole number within
// the signed 32-bit range; otherwise the score stays, without a log line.
void read_reward_component(ScoreReward& reward, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::score
