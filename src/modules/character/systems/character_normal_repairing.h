#pragma once
// `character_normal_repairing`: the repair tool on foot. After the wind-up of
// the tool's `pre_timeout` it repairs, in one tick, every live `repairable`
// entity with health in a fan in front of the character (health up by the
// tool's `damage` times the repairer's level bonus, never above the
// maximum); viewers of each damaged one see `RPCRepairReceive`. The repair
// costs the tool's stamina (with the usual discounts), earns the repairer
// one repair experience event when any repaired entity is worth experience,
// and wears the tool when anything was repaired. Then a recovery of
// `post_timeout` and `Stay`. Only a one-handed melee weapon in hand lets the
// character walk meanwhile.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/character/rules.h"
#include "modules/character/bare_hand.h"
#include "modules/character/tool_actions.h"
#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tags/tags.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

class CharacterNormalRepairingSystem {
 public:
  static constexpr std::string_view name = "character_normal_repairing";
  static constexpr std::string_view timer_name = "CharacterNormalRepairingSystem";
  using Reads = ecs::Types<core::gameworld::Time, physics::PhysicsComponent, TransformComponent, InputComponent,
                           SpeedComponent, experience::ExperienceComponent, buff::BuffComponent,
                           progression::SkillTreeComponent, id::IdComponent, physics::BodyOwnerMap,
                           physics::PhysicsWorld, tags::Tags, tiled::TileMap>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            network::NetworkComponent, stamina::StaminaComponent, health::HealthComponent,
                            network::NetworkBroadcastQueue, ecs::EventChannel<experience::ExperienceEvent>,
                            ecs::EventChannel<inventory::BreakItemEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  explicit CharacterNormalRepairingSystem(const Config& config)
      : stamina_costs_(read_stamina_cost_multipliers(config)) {}
  // Takes the bare hand's record from `database` instead of the process-wide one.
  CharacterNormalRepairingSystem(const StaminaCostMultipliers& stamina_costs, const inventory::ItemsDatabase& database)
      : stamina_costs_(stamina_costs), hand_(database) {}

  void run(ecs::World& world);

 private:
  StaminaCostMultipliers stamina_costs_;
  BareHand hand_;
  std::vector<ecs::Entity> hits_;  // reused every tick
};

}  // namespace velmoran::modules::character
