#pragma once
// `character_transport_punching`: the melee blow of a rider in a vehicle
// seat, entered by the seat action start. A wind-up of the weapon's
// `pre_timeout`, one tick of strike (stamina; what the blow reaches: a fan
// over a fifth of the weapon's attack angle, or all round from an angle of
// 359; one DamageEvent per entity reached other than the rider and its own
// vehicle; wear of the held item when the blow reached anything at all), a
// recovery of `post_timeout`, then the rider sits idle again in the same
// seat. The weapon is whatever the rider holds in each tick; the vehicle
// moves the rider, so no velocity is written. While the seat is gone or has
// lost its vehicle the rider is not advanced.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/bare_hand.h"
#include "modules/character/components.h"
#include "modules/character/rules.h"
#include "modules/damage/damage_event.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "utils/random.h"

namespace velmoran::modules::character {

class CharacterTransportPunchingSystem {
 public:
  static constexpr std::string_view name = "character_transport_punching";
  static constexpr std::string_view timer_name = "CharacterTransportPunchingSystem";
  using Reads = ecs::Types<core::gameworld::Time, physics::PhysicsComponent, TransformComponent, buff::BuffComponent,
                           progression::SkillTreeComponent, transport::TransportDriverComponent,
                           transport::TransportSeatComponent, hierarchy::ChildComponent, physics::BodyOwnerMap,
                           spatial::SpatialHash>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, network::NetworkComponent,
                            stamina::StaminaComponent, damage::DamageEvents,
                            ecs::EventChannel<inventory::BreakItemEvent>, physics::PhysicsWorld,
                            core::gameworld::PerfStatistics>;

  explicit CharacterTransportPunchingSystem(const Config& config)
      : stamina_(read_stamina_cost_multipliers(config)) {}
  // A bare hand from `database` and wear draws from `random` (tests).
  CharacterTransportPunchingSystem(const StaminaCostMultipliers& stamina, const inventory::ItemsDatabase& database,
                                   random::Generator* random = nullptr)
      : stamina_(stamina), hand_(database), random_(random) {}

  void run(ecs::World& world);

 private:
  StaminaCostMultipliers stamina_;
  BareHand hand_;
  random::Generator* random_ = nullptr;  // none: the thread's generator
  // Reused every tick: what the blow reached.
  std::vector<ecs::Entity> hits_;
};

}  // namespace velmoran::modules::character
