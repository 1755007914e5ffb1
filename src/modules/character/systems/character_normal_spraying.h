#pragma once
// `character_normal_spraying`: a character on foot holding a spray item (the
// extinguisher) sprays while the primary action is held. Each spraying tick
// tells the viewers (`RPCPlayerStartSpraying`), puts out every fire closer
// than the item's `.distance` within about 25.8 degrees of the facing
// (`RPCObjectDeath`, the fire deleted) and wears the item; a released button
// leads to the recovery and `RPCPlayerStopSpraying`. The character walks
// meanwhile (tile, shield and stamina rules) unless its hands are full, and
// turns to the look direction. Spraying costs no stamina, and its timers run
// with the clock. No settings.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/bare_hand.h"
#include "modules/character/components.h"
#include "modules/fire/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"
#include "utils/random.h"

namespace velmoran::modules::character {

class CharacterNormalSprayingSystem {
 public:
  static constexpr std::string_view name = "character_normal_spraying";
  static constexpr std::string_view timer_name = "CharacterNormalSprayingSystem";
  using Reads = ecs::Types<core::gameworld::Time, InputComponent, SpeedComponent, TransformComponent,
                           id::IdComponent, physics::PhysicsComponent, stamina::StaminaComponent,
                           fire::FireComponent, tiled::TileMap, spatial::SpatialHash>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, network::NetworkComponent,
                            physics::VelocityComponent, physics::PhysicsWorld, network::NetworkBroadcastQueue,
                            ecs::EventChannel<inventory::BreakItemEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  CharacterNormalSprayingSystem() = default;
  explicit CharacterNormalSprayingSystem(const Config&) {}
  // A bare hand from `database` and wear draws from `random` (tests).
  CharacterNormalSprayingSystem(const inventory::ItemsDatabase& database, random::Generator& random)
      : hand_(database), random_(&random) {}

  void run(ecs::World& world);

 private:
  BareHand hand_;
  random::Generator* random_ = nullptr;  // none: the thread's generator
  std::vector<ecs::Entity> nearby_;
  // Fires put out in this run: a fire two sprayers reach dies once.
  std::vector<ecs::Entity> put_out_;
};

}  // namespace velmoran::modules::character
