#pragma once
// `interact_chest`: each chest request (kind 3) whose target is a chest with
// its bag made opens the bag for the requesting player: the bag joins the
// player's open bags (so that the inventory's bag requests serve it) and is
// shown to the player while the chest is in view and within kChestViewRadius
// of the player; the player alone gets RPCOpenChest with the chest's id.
// A private chest opens only for its owner; a player without a network
// record gets nothing.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/chest.h"
#include "modules/network/components.h"
#include "modules/interact/requests.h"

namespace velmoran::modules::interact {

// How far from an opened chest the player still sees its bag.
inline constexpr float kChestViewRadius = 5.0f;

class InteractOpenChestSystem {
 public:
  static constexpr std::string_view name = "interact_chest";
  static constexpr std::string_view timer_name = "InteractOpenChestSystem";
  using Reads = ecs::Types<inventory::ChestComponent, id::IdComponent>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, network::NetworkComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::Chest> requests_;
};

}  // namespace velmoran::modules::interact
