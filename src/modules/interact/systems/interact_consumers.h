#pragma once
// `interact_consumers`: each consumer request (kind 5) moves fuel from the
// player's inventory grid into the station: min(`consume_chunk`, the room
// left, the fuel items held), taken from the grid's last slots first. The
// station's `progress` follows. A player who holds none of the fuel is sent
// RPCNotEnoughItem with the fuel's kind; a full station takes nothing.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/consumer/components.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/interact/requests.h"

namespace velmoran::modules::interact {

class InteractConsumersSystem {
 public:
  static constexpr std::string_view name = "interact_consumers";
  static constexpr std::string_view timer_name = "InteractConsumersSystem";
  using Reads = ecs::Types<health::HealthComponent>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, consumer::ConsumerComponent,
                            inventory::InventoryComponent, network::NetworkComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::Consumer> requests_;
};

}  // namespace velmoran::modules::interact
