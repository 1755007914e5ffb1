#pragma once
// `interact_input`: the first InputInteract a player sent in the tick
// re-tests the player's current target (as the last search left it; the
// message's own id is not read); the tick's further presses are dropped. A
// player that is dead or seated elsewhere, or a target that died, left reach
// or refuses the player, gives nothing; a pass writes one
// InteractRequestEvent with the target's kind and sends RPCPlayerInteract to
// every client that sees the player.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/interact/offer.h"
#include "modules/network/components.h"

namespace velmoran::modules::interact {

class InteractInputSystem {
 public:
  static constexpr std::string_view name = "interact_input";
  static constexpr std::string_view timer_name = "sys_interact_input";
  using Reads = ecs::TypesCat<OfferReads, ecs::Types<interaction::InteractSearchComponent, network::NetworkComponent>>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;
  // Presses count only from players with a search record.
  using RunsIfAny = ecs::Types<interaction::InteractSearchComponent>;

  explicit InteractInputSystem(const Config& config);
  explicit InteractInputSystem(float radius) : radius_(radius) {}

  void run(ecs::World& world);

 private:
  float radius_ = 0.0f;
};

}  // namespace velmoran::modules::interact
