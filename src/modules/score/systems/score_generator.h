#pragma once
// Score towers earn their owner (the tower's parent) score once a second of
// game time. A tower counts only while its owner is active (idle and without
// activity for less than 300 seconds each), and at most five towers count per
// client address in a pass, in entity order; towers of an inactive owner use
// up their address's places too. The score is multiplied by the tower's
// monument modifier while a monument powers it, and by the score skill's bonus
// (`skills.score.increase_score`, 1.5 unless configured) when the owner has
// picked that skill. A monument-powered tower of a team member who is not the
// team's admin gives half to the owner and half to the admin, unless the two
// connect from the same address: then the admin's half is not given.
#include <cstdint>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/activity/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/producer/components.h"
#include "modules/progression/components.h"
#include "modules/score/components.h"
#include "modules/teams/components.h"

namespace velmoran::modules::score {

// The score a tower adds for a product computed in 32-bit floats: 0 for a
// negative product (or no number), 4294967295 above 4294967040, else the
// product cut toward zero.
std::uint32_t generated_amount(float product);

class ScoreGeneratorSystem {
 public:
  static constexpr std::string_view name = "score_generator";
  static constexpr std::string_view timer_name = "score_generator_system";
  static constexpr progression::Skill kScoreSkill = 22;
  static constexpr std::uint32_t kTowersPerAddress = 5;
  // Seconds of idleness, and since the last activity, from which an owner earns nothing.
  static constexpr double kInactiveAfter = 300.0;
  static constexpr float kDefaultIncreaseScore = 1.5f;

  using Reads = ecs::Types<core::gameworld::Time, ScoreGeneratorComponent, hierarchy::ChildComponent,
                           activity::ActivityComponent, producer::MonumentPoweredEntities, teams::TeamManager,
                           id::EntityTable, network::NetworkComponent, progression::SkillTreeComponent>;
  using Writes = ecs::Types<ScoreComponent, core::gameworld::PerfStatistics>;

  explicit ScoreGeneratorSystem(const Config& config);
  explicit ScoreGeneratorSystem(float increase_score) : increase_score_(increase_score) {}

  void run(ecs::World& world);

  float increase_score() const { return increase_score_; }

 private:
  void pass(ecs::World& world);

  float increase_score_ = kDefaultIncreaseScore;
  double interval_ = 1.0;
  double countdown_ = 1.0;
};

}  // namespace velmoran::modules::score
