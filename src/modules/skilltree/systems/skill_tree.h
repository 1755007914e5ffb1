#pragma once
// The skill tree step, once a tick: sets up every new tree (first target and
// first offer), lets players whose offer is open pick a skill, adds the
// experience the experience step granted this tick to the trees that collect
// it (opening the offer once the target is reached), and sends each player
// its tree: the short ReplicateLocalSkill (current_exp alone) when the
// experience changed, the full one when the level, offer, state or target did.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/event_reader.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/skilltree/settings.h"

namespace velmoran::modules::skilltree {

class SkillTreeSystem {
 public:
  static constexpr std::string_view name = "skill_tree";
  static constexpr std::string_view timer_name = "SkillTreeSystem";
  using Reads = ecs::Types<authentication::AuthenticationComponent, authentication::RepositoryChannel>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, progression::SkillTreeComponent, network::NetworkComponent,
                            health::HealthComponent, authentication::AuthCache,
                            ecs::EventChannel<experience::ExperienceIncreasedEvent>,
                            ecs::EventChannel<accounts::AnalyticsEvent>, ecs::EventChannel<progression::QuestEvent>,
                            ecs::EventChannel<inventory::InventoryAddEvent>>;

  // Throws settings::SettingsError for a missing or unreadable
  // `skilltree.sets` or a name in it that is no skill.
  explicit SkillTreeSystem(const Config& config) : config_(read_skill_tree_config(config)) {}
  explicit SkillTreeSystem(SkillTreeConfig config) : config_(std::move(config)) {}

  void run(ecs::World& world);

  const SkillTreeConfig& config() const { return config_; }

 private:
  void set_up_new_trees(ecs::World& world);
  void take_selections(ecs::World& world);
  void collect_experience(ecs::World& world);
  void send_trees(ecs::World& world);

  SkillTreeConfig config_;
  // Opened on the first run, before the first grant it counts.
  ecs::EventReader<experience::ExperienceIncreasedEvent> increased_;
  authentication::RepositoryBacklog coin_requests_;
};

}  // namespace velmoran::modules::skilltree
