#pragma once
// `character_normal_breaking`: the break tool on foot. After the wind-up of
// the tool's `pre_timeout` it strikes once into a fan in front of the
// character; of what it meets only `breakable` entities react: a closed door
// springs open with the tool's `chance` (twice that with the thief hat), a
// chest spills the first stack of its bag with that chance, and an object
// with a BreakComponent (a barrel) loses the component's `damage` in health,
// or, with no more health than that left, bursts into its drop items and is
// deleted. Viewers of each struck entity see `RPCRepairReceive`. The strike
// costs the tool's stamina without discounts and wears the tool when it hit
// something; then a recovery of `post_timeout` and `Stay`. A one-handed
// break tool lets the character walk meanwhile at its base speed.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/autodoors/components.h"
#include "modules/breakable/components.h"
#include "modules/character/components.h"
#include "modules/character/bare_hand.h"
#include "modules/character/tool_actions.h"
#include "modules/drop/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/stamina/components.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// The hat that doubles the chance of forcing doors and chests.
inline constexpr inventory::ItemType kThiefHat = 62;

class CharacterNormalBreakingSystem {
 public:
  static constexpr std::string_view name = "character_normal_breaking";
  static constexpr std::string_view timer_name = "CharacterNormalBreakingSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, InputComponent, SpeedComponent,
                           breakable::BreakComponent, id::IdComponent, inventory::ChestComponent,
                           physics::BodyOwnerMap, physics::PhysicsWorld, tags::Tags>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, physics::VelocityComponent,
                            network::NetworkComponent, stamina::StaminaComponent, physics::PhysicsComponent,
                            health::HealthComponent, interaction::DoorComponent, autodoors::AutomaticDoorComponent,
                            inventory::BagComponent, network::NetworkBroadcastQueue,
                            ecs::EventChannel<drop::DropEvent>, ecs::EventChannel<inventory::BreakItemEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  // No settings of its own: a strike's stamina cost takes no discounts.
  explicit CharacterNormalBreakingSystem(const Config&) {}
  // Takes the bare hand's record from `database` instead of the process-wide one.
  explicit CharacterNormalBreakingSystem(const inventory::ItemsDatabase& database) : hand_(database) {}

  void run(ecs::World& world);

 private:
  BareHand hand_;
  std::vector<ecs::Entity> hits_;   // reused every tick
  // Objects burst in this run: deleted, but alive until the maintenance.
  std::vector<ecs::Entity> burst_;
};

}  // namespace velmoran::modules::character
