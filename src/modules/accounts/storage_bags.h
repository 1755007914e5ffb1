#pragma once
// A player's storage: one bag entity per player entity, shared by every
// private chest of that player. The bag's slots arrive from the account
// store (the storage chest step); until then the bag has no BagComponent and
// nothing can be moved in or out.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/environment/anchor.h"
#include "modules/id/components.h"
#include "modules/id/id_counter.h"

namespace velmoran::modules::accounts {

// On a storage bag: whose storage it is and how far its saving has come.
struct StorageChestComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ecs::Entity owner;
  std::uint64_t checksum = 0;
  bool requested = false;
  bool save_pending = true;
};

struct StorageBag {
  ecs::Entity bag;
  environment::AnchorToken token;
};

// Resource: each player's storage bag entity. The token is kept weakly, so
// a bag made earlier in the same tick (its Anchor not inserted yet) is found
// again, and a bag nobody holds any more is not.
struct StorageBags {
  struct Entry {
    ecs::Entity bag;
    std::weak_ptr<const int> token;
  };
  std::unordered_map<ecs::Entity, Entry> bags;
};

// The player's live storage bag with a new reference to its anchor token; a
// player without one (or whose listed bag is gone) gets a new bag entity,
// whose components arrive with the next world maintenance.
inline StorageBag get_or_create_storage_bag(ecs::World& world, ecs::Entity player) {
  auto& storage = world.fetch_mut<StorageBags>();
  if (auto it = storage.bags.find(player); it != storage.bags.end() && world.is_alive(it->second.bag)) {
    if (environment::AnchorToken token = it->second.token.lock()) return {it->second.bag, std::move(token)};
  }
  const ecs::Entity bag = world.create_entity();
  environment::AnchorToken token = environment::new_anchor_token();
  auto& lazy = world.lazy();
  lazy.insert(bag, entities::EntityTypeComponent{entities::EntityType::Bag});
  lazy.insert(bag, id::IdComponent{id::next_entity_id()});
  lazy.insert(bag, StorageChestComponent{player});
  lazy.insert(bag, environment::Anchor{token});
  storage.bags[player] = StorageBags::Entry{bag, token};
  return {bag, std::move(token)};
}

}  // namespace velmoran::modules::accounts
