#include "modules/score/settings.h"

#include "core/deserializeable/component_settings.h"

namespace velmoran::modules::score {
namespace {

constexpr ComponentSettingKey<ScoreReward> kRewardKeys[] = {
    {".reward.score", &ScoreReward::score},
};

}  // namespace

void read_reward_component(ScoreReward& reward, std::string_view prefix, const Config& config) {
  read_component_settings<ScoreReward>(reward, prefix, config, kRewardKeys);
}

}  // namespace velmoran::modules::score
