#include "modules/score/settings.h"

#include <span>

#include "core/argconfig/finite_settings.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::score {
namespace {

constexpr settings::Key<ScoreReward> kRewardKeys[] = {
    settings::field<&ScoreReward::score>(".reward.score"),
};

// A modifier that is no finite number would make every linked tower's score
// no number at all.
constexpr settings::Key<ScoreGeneratorComponent> kGeneratorKeys[] = {
    settings::field<&ScoreGeneratorComponent::score>(".score_generator.score"),
    settings::finite_field<&ScoreGeneratorComponent::monument_modifier>(".score_generator.monument_modifier"),
};

}  // namespace

void read_reward_component(ScoreReward& reward, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kRewardKeys), reward, prefix, config);
}

void read_score_generator_config(ScoreGeneratorComponent& generator, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kGeneratorKeys), generator, prefix, config);
}

}  // namespace velmoran::modules::score
