#pragma once
// A player's storage: one bag entity per player entity, shared by every
// private chest of that player. The bag's slots arrive from the account
// store (the storage chest step); until then the bag has no BagComponent and
// nothing can be moved in or out.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
// The account key and session token are kept with the bag, so its content is
// still saved after the owner died or left.
struct StorageChestComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ecs::Entity owner;
  std::int32_t checksum = 0;
  bool requested = false;
  bool save_pending = true;
  std::string uid;  // the account key; empty until known
  std::string session_token;
};

struct StorageBag {
  ecs::Entity bag;
  environment::AnchorToken token;
};

// Resource: each player's storage bag entity, and each account's. The token
// is kept weakly, so a bag made earlier in the same tick (its Anchor not
// inserted yet) is found again, and a bag nobody holds any more is not. An
// account has one live bag: a player's next life, or a second connection of
// the same account, shows the bag its account already has, so two bags never
// write over each other's content.
struct StorageBags {
  struct Entry {
    ecs::Entity bag;
    std::weak_ptr<const int> token;
  };
  std::unordered_map<ecs::Entity, Entry> bags;
  std::unordered_map<std::string, Entry> accounts;  // by account key
};

// The player's live storage bag with a new reference to its anchor token: the
// one listed for the player, else the live one of its account (`account`,
// the account key; empty for none). Otherwise a new bag entity, whose
// components arrive with the next world maintenance.
inline StorageBag get_or_create_storage_bag(ecs::World& world, ecs::Entity player, std::string_view account = {}) {
  auto& storage = world.fetch_mut<StorageBags>();
  auto live = [&](const StorageBags::Entry& entry) -> environment::AnchorToken {
    return world.is_alive(entry.bag) ? entry.token.lock() : nullptr;
  };
  if (auto it = storage.bags.find(player); it != storage.bags.end()) {
    if (environment::AnchorToken token = live(it->second)) return {it->second.bag, std::move(token)};
  }
  if (!account.empty()) {
    if (auto it = storage.accounts.find(std::string(account)); it != storage.accounts.end()) {
      if (environment::AnchorToken token = live(it->second)) {
        const StorageBags::Entry entry = it->second;
        storage.bags[player] = entry;
        // The newest player of the account owns it from now on.
        if (auto* chest = world.write<StorageChestComponent>().get_mut(entry.bag)) chest->owner = player;
        return {entry.bag, std::move(token)};
      }
    }
  }
  const ecs::Entity bag = world.create_entity();
  environment::AnchorToken token = environment::new_anchor_token();
  auto& lazy = world.lazy();
  lazy.insert(bag, entities::EntityTypeComponent{entities::EntityType::Bag});
  lazy.insert(bag, id::IdComponent{id::next_entity_id()});
  StorageChestComponent chest;
  chest.owner = player;
  chest.uid = std::string(account);
  lazy.insert(bag, std::move(chest));
  lazy.insert(bag, environment::Anchor{token});
  storage.bags[player] = StorageBags::Entry{bag, token};
  if (!account.empty()) storage.accounts[std::string(account)] = StorageBags::Entry{bag, token};
  return {bag, std::move(token)};
}

}  // namespace velmoran::modules::accounts
