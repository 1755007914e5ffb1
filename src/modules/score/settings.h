#pragma once
// The readers of the score reward and the score generator.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/score/components.h"

namespace velmoran::modules::score {

// Reads "<prefix>.reward.score" into `score` when it is a whole number within
// the signed 32-bit range; otherwise the score stays, without a log line.
void read_reward_component(ScoreReward& reward, std::string_view prefix, const Config& config);

// Reads "<prefix>.score_generator.score" (a whole number from 0 to 4294967295)
// and "<prefix>.score_generator.monument_modifier" (a finite number, narrowed
// to 32 bits); a missing or unusable key keeps its field.
void read_score_generator_config(ScoreGeneratorComponent& generator, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::score
