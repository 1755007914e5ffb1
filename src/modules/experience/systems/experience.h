#pragma once
// The experience step, once a tick:
//   1. a completed login brings the account's level and experience into the
//      player when the account is ahead, else marks the player's progress for
//      the rank report;
//   2. every ExperienceEvent becomes an amount (the kind's base amount times
//      the hat, buff, skill and active-event factor), refused to idle players,
//      added to the receiver's experience and, times the score factor, to its
//      score; ExperienceIncreasedEvent tells the skill tree;
//   3. levels: the cap, the formulas of new levels, the level-up loop with a
//      refill of health and stamina and a "level" analytics record;
//   4. the owner's client gets ReplicateLocalExp / ReplicateLocalLevel;
//   5. the best progress of a signed-in player goes into its cached user for
//      the rank system to store.
// Sums saturate instead of wrapping: an experience or score total never
// wraps round to 0 or a negative number.
#include <cstdint>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/event_reader.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/activity/components.h"
#include "modules/authentication/components.h"
#include "modules/buff/components.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/score/components.h"
#include "modules/stamina/components.h"

namespace velmoran::modules::experience {

// The bonuses of the experience and score factors; an absent key gives 0.
struct ExperienceSettings {
  float pilothat_bonus = 0.0f;                 // hats.pilothat.increase_experience
  float score_skill_factor = 0.0f;             // skills.score.increase_score
  float scorehat_bonus = 0.0f;                 // hats.scorehat.increase_score
  float experience_skill_score_factor = 0.0f;  // skills.score.increase_score as well
  float experience_buff_bonus = 0.0f;          // buffs.experience.increase_experience
  float experience_skill_bonus = 0.0f;         // skills.experience.increase_experience
};

ExperienceSettings read_experience_settings(const Config& config);

// Grants of players idle this long (seconds without moving, or since the last
// input) are refused.
inline constexpr double kIdleLimitSeconds = 300.0;

class ExperienceSystem {
 public:
  static constexpr std::string_view name = "experience";
  static constexpr std::string_view timer_name = "ExperienceSystem";
  using Reads = ecs::Types<core::gameworld::Time, gameevents::EventManager, inventory::InventoryComponent,
                           buff::BuffComponent, progression::SkillTreeComponent, activity::ActivityComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, ExperienceComponent, health::HealthComponent,
                            stamina::StaminaComponent, score::ScoreComponent, network::NetworkComponent,
                            authentication::AuthenticationComponent, authentication::AuthCache,
                            ecs::EventChannel<ExperienceEvent>, ecs::EventChannel<authentication::AuthorizedEvent>,
                            ecs::EventChannel<ExperienceIncreasedEvent>, ecs::EventChannel<accounts::AnalyticsEvent>>;

  explicit ExperienceSystem(const Config& config) : settings_(read_experience_settings(config)) {}
  explicit ExperienceSystem(ExperienceSettings settings) : settings_(settings) {}

  void run(ecs::World& world);

 private:
  void sync_logins(ecs::World& world);
  void grant(ecs::World& world);
  void levels_and_reports(ecs::World& world);

  ExperienceSettings settings_;
  // Opened on the first run: only grants and logins written after it count.
  ecs::EventReader<ExperienceEvent> grants_;
  ecs::EventReader<authentication::AuthorizedEvent> logins_;
};

}  // namespace velmoran::modules::experience
