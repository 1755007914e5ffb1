#include "modules/score/settings.h"

#include <span>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::score {
namespace {

constexpr settings::Key<ScoreReward> kRewardKeys[] = {
    settings::field<&ScoreReward::score>(".reward.score"),
};

}  // namespace

void read_reward_component(ScoreReward& reward, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kRewardKeys), reward, prefix, config);
}

}  // namespace velmoran::modules::score
