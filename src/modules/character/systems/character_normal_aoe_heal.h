#pragma once
// `character_normal_aoe_heal`: a character on foot holding an area-heal
// item winds up, then at once heals itself and every related entity tagged
// "healable" closer than the item's `.distance` and strictly inside the
// world borders (`RPCAOEHeal` for the healer, `RPCHealReceive` for each one
// healed), spends the item's stamina, wears it, and recovers before it
// stands again. It walks meanwhile (shield and stamina rules; full hands
// stop it unless it wears the rocket hat). Settings: the rocket hat's
// walking factor and the stamina discounts, read once.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/bare_hand.h"
#include "modules/character/components.h"
#include "modules/character/rules.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/progression/components.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/components.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"
#include "utils/random.h"

namespace velmoran::modules::character {

class CharacterNormalAOEHealSystem {
 public:
  static constexpr std::string_view name = "character_normal_aoe_heal";
  static constexpr std::string_view timer_name = "CharacterNormalAOEHealSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, InputComponent, SpeedComponent,
                           id::IdComponent, experience::ExperienceComponent, buff::BuffComponent,
                           progression::SkillTreeComponent, tiled::WorldBorders, tags::Tags, hierarchy::ChildComponent,
                           id::EntityTable, teams::TeamManager, spatial::SpatialHash>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            network::NetworkComponent, stamina::StaminaComponent, health::HealthComponent,
                            network::NetworkBroadcastQueue, ecs::EventChannel<inventory::BreakItemEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  explicit CharacterNormalAOEHealSystem(const Config& config)
      : rocket_hat_(read_rocket_hat_walk_factor(config)), multipliers_(read_stamina_cost_multipliers(config)) {}
  // A bare hand from `database` and wear draws from `random` (tests).
  CharacterNormalAOEHealSystem(const Config& config, const inventory::ItemsDatabase& database,
                               random::Generator& random)
      : CharacterNormalAOEHealSystem(config) {
    hand_ = BareHand(database);
    random_ = &random;
  }

  void run(ecs::World& world);

 private:
  float rocket_hat_ = 0.0f;
  StaminaCostMultipliers multipliers_;
  BareHand hand_;
  random::Generator* random_ = nullptr;  // none: the thread's generator
  std::vector<ecs::Entity> nearby_;
};

}  // namespace velmoran::modules::character
