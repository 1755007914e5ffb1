#pragma once
// Containers: what a chest-like entity is built with (its template) and what
// it holds once made (a pointer to its bag). The entity kind's builder puts a
// ChestTemplate on the container; the chest maintenance turns it into a bag
// entity and a ChestComponent in the first tick after the container appears.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/environment/anchor.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_kinds.h"
#include "utils/expected.h"

namespace velmoran::modules::inventory {

struct ChestItem {
  ItemType kind = kNoItem;
  std::uint64_t count = 0;
};

// The container gets a new grid of this many empty slots.
struct NewChestGrid {
  std::uint64_t slots = 0;
};
// The container shows the storage bag of the player that owns it.
struct PrivateChestGrid {};

struct ChestTemplate {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::optional<std::vector<ChestItem>> items;  // absent: none
  std::variant<NewChestGrid, PrivateChestGrid, Grid> grid = NewChestGrid{};
};

// The container's bag. A private container's bag is its owner's storage:
// only `owner` may use it through the container.
struct ChestComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ecs::Entity bag;
  environment::AnchorToken token{};
  std::optional<ecs::Entity> owner{};
};

// The item list at `key`: a list of tables {item, count}, or a JSON text of
// a list whose records are objects {"item", "count"} or pairs [item, count].
// A table of the list form without "count", or naming no item kind, throws
// settings::SettingsError naming `key`; the text form fails with "Can't parse".
Expected<std::vector<ChestItem>> read_chest_items(const Config& config, std::string_view key);

// Replaces the template's items with "<prefix>.chest.items" when it reads
// (an empty list included); on any other error the items stay as they were.
void read_chest_config(ChestTemplate& chest, std::string_view prefix, const Config& config);

// The JSON text form of a list of chest items; any fault is "Can't parse".
Expected<std::vector<ChestItem>> read_item_preset_list_json(std::string_view text);

}  // namespace velmoran::modules::inventory
