#pragma once
// Bags: the entities that hold the items of containers (chests, vacuum
// chests, repair boxes, smelters), of a player's storage and of trades.
// Clients address a bag by its id and move items in and out with the bag
// requests of the inventory input.
#include <cstdint>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/environment/anchor.h"
#include "modules/inventory/components.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::inventory {

// What a player may put into a bag.
enum BagPersonalRule : std::uint8_t {
  kBagTakesAnyStack = 0,
  kBagTakesUsableStacks = 1,  // only stacks that pass stack_usable_by for the player
  // Any other value: no stack with a lock_hash.
};

// Every write access to a bag counts as a change of it (the storage is
// tracked): the bag replication sends the bags it learns of that way.
struct BagComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr bool ecs_tracked = true;

  ReplicatedField<Grid> grid;
  bool locked = false;  // no bag request changes a locked bag
  std::uint8_t personal_rule = kBagTakesAnyStack;
};

struct MadeBag {
  ecs::Entity bag;
  environment::AnchorToken token;
};

// Creates a bag entity for a container: the bag, the entity kind Bag, a new
// id through which clients address it, and an Anchor holding one reference
// of the returned token. The components arrive with the next world
// maintenance; the entity exists at once.
MadeBag make_chest_bag(ecs::World& world, BagComponent bag);

// The same bag with its components in place at once, for a caller that holds
// the bag, entity kind, id and anchor storages for writing and names the bag
// to clients by its id in the same tick (the trade bags).
MadeBag make_bag_now(ecs::World& world, BagComponent bag);

}  // namespace velmoran::modules::inventory
