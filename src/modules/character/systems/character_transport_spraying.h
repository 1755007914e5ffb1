#pragma once
// `character_transport_spraying`: a rider in a vehicle seat holding a spray
// item sprays as on foot (the viewers told every spraying tick, the fires in
// the cone put out, the item worn, the recovery ending with
// `RPCPlayerStopSpraying`), without walking. With a one-handed spray it
// faces where its player looks on every tick. A rider without a position
// puts nothing out and sprays on until it has one. The seat itself is only
// carried along; spraying costs no stamina.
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
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "utils/random.h"

namespace velmoran::modules::character {

class CharacterTransportSprayingSystem {
 public:
  static constexpr std::string_view name = "character_transport_spraying";
  static constexpr std::string_view timer_name = "CharacterTransportSprayingSystem";
  using Reads = ecs::Types<core::gameworld::Time, InputComponent, id::IdComponent,
                           transport::TransportDriverComponent, fire::FireComponent, spatial::SpatialHash>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, network::NetworkComponent,
                            TransformComponent, network::NetworkBroadcastQueue,
                            ecs::EventChannel<inventory::BreakItemEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  CharacterTransportSprayingSystem() = default;
  explicit CharacterTransportSprayingSystem(const Config&) {}
  // A bare hand from `database` and wear draws from `random` (tests).
  CharacterTransportSprayingSystem(const inventory::ItemsDatabase& database, random::Generator& random)
      : hand_(database), random_(&random) {}

  void run(ecs::World& world);

 private:
  BareHand hand_;
  random::Generator* random_ = nullptr;  // none: the thread's generator
  std::vector<ecs::Entity> nearby_;
  std::vector<ecs::Entity> put_out_;
};

}  // namespace velmoran::modules::character
