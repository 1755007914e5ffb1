#pragma once
// One character's turn of a spray, shared by spraying on foot and from a
// vehicle seat: the wind-up, the spraying ticks while the button is held
// (the viewers told each time, the fires in the cone put out, the spray item
// worn) and the recovery that ends with `RPCPlayerStopSpraying`. Walking and
// turning are the caller's.
#include <cstdint>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/storage.h"
#include "core/ecs/world.h"
#include "modules/character/components.h"
#include "modules/character/rules.h"
#include "modules/fire/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/spatial/resources.h"
#include "modules/stamina/components.h"
#include "modules/transform/components.h"
#include "utils/random.h"

namespace velmoran::modules::character {

// A fire lies in the spray when the cosine of its angle from the facing is above this.
inline constexpr float kSprayConeCosine = 0.9f;
// The spatial query looks this much farther than the spray reaches.
inline constexpr float kSprayQueryMargin = 1.2f;

// The spray settings of an acting item; null for any other item.
const inventory::SprayWeaponAction* spray_action(const inventory::ItemInfo& item);

struct SprayTurn {
  ecs::World& world;
  ecs::Entity entity;
  std::uint64_t id = 0;
  // Where the sprayer stands and faces; without one the spray puts nothing
  // out and goes on while the button is held or not.
  const TransformComponent* at = nullptr;
  inventory::InventoryComponent& inventory;
  const InputComponent& input;
  network::NetworkComponent& client;
  double delta = 0.0;
  network::NetworkBroadcastQueue* broadcasts = nullptr;
  const spatial::SpatialHash* hash = nullptr;
  const ecs::Storage<fire::FireComponent>* fires = nullptr;
  const ecs::Storage<id::IdComponent>& ids;
  const ecs::Storage<TransformComponent>& transforms;
  ecs::EventChannel<inventory::BreakItemEvent>& broken;
  random::Generator& random;
  // Scratch space of the calling system: the entities near the sprayer, and
  // the fires put out in this run (a fire two sprayers reach dies once).
  std::vector<ecs::Entity>& nearby;
  std::vector<ecs::Entity>& put_out;
};

// Advances a spray whose state is `state` (the character's own, on foot or
// seated), acting with `acting`. The state may be replaced with the idle
// one: `state` is not to be used after the call.
void spray_step(CharacterComponent& character, NormalState& state, const ActingItem& acting, SprayTurn& turn);
void spray_step(CharacterComponent& character, TransportState& state, const ActingItem& acting, SprayTurn& turn);

}  // namespace velmoran::modules::character
