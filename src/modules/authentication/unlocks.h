#pragma once
// What a player may earn the right to use, the unlock events that carry it to
// the user's account, and the contents that rank levels unlock.
#include <cstdint>
#include <map>
#include <variant>
#include <vector>

#include "core/ecs/entity.h"
#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::authentication {

namespace unlockable {
// An item kind that may be crafted.
struct Item {
  inventory::ItemType kind = inventory::kNoItem;
  bool operator==(const Item&) const = default;
};
// A kind of building that may be built.
struct Building {
  entities::EntityType kind{};
  bool operator==(const Building&) const = default;
};
// A character skin by number.
struct Skin {
  std::int32_t id = 0;
  bool operator==(const Skin&) const = default;
};
// A skin for one item kind.
struct ItemSkin {
  inventory::ItemType item = inventory::kNoItem;
  std::int32_t skin = 0;
  bool operator==(const ItemSkin&) const = default;
};
}  // namespace unlockable

// The variant's index (0-3) is the kind's number in the settings form.
using Unlockable = std::variant<unlockable::Item, unlockable::Building, unlockable::Skin, unlockable::ItemSkin>;

// A rank level newly reached by the user of `entity`.
struct UnlockedRecipesEvent {
  ecs::Entity entity;
  std::int32_t level = 0;
};

// At a login: everything up to the account's rank level is unlocked again.
struct CheckUnlockedRecipesEvent {
  ecs::Entity entity;
  std::int32_t level = 0;
};

// One right for the account of `entity`: told to the user's clients (as news
// when `notify`) and stored by the repository when `persist`.
struct UnlockEvent {
  Unlockable unlockable;
  ecs::Entity entity;
  bool notify = false;
  bool persist = false;
};

// What one rank level unlocks.
struct UnlockedEntry {
  std::vector<inventory::ItemType> craft;
  std::vector<entities::EntityType> buildings;
  std::int32_t ty = 0;
};

// World resource: the entries by rank level, read once at start-up. Ordered,
// so that a range of levels visits only the levels that have an entry.
struct UnlockedRecipesConfiguration {
  std::map<std::int32_t, UnlockedEntry> entries;
};

}  // namespace velmoran::modules::authentication
