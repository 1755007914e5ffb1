#pragma once
// Small worlds for the death systems: every storage and resource a system
// declares exists, so a test only adds the entities and records it needs.
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/inventory/items_database.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::death::testing {

template <class System>
void prepare_world_for(ecs::World& world) {
  ecs::ensure_access<System>(world);
}

namespace item = inventory::item;

// Logs stack by 100, swords by 1 and wear (full durability 100), coins by 50.
inline const inventory::ItemsDatabase& items() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    const struct {
      inventory::ItemType kind;
      std::uint64_t stack;
      std::int32_t durability;
    } rows[] = {{item::Log, 100, -1}, {item::Sword, 1, 100}, {item::Coin, 50, -1}};
    for (const auto& row : rows) {
      inventory::ItemInfo info;
      info.item_type = row.kind;
      info.stack = row.stack;
      info.durability = row.durability;
      info.has_durability = row.durability >= 0;
      d.records[row.kind] = info;
    }
    return d;
  }();
  return db;
}

inline inventory::ItemStack stack_of(inventory::ItemType kind, std::uint64_t count) {
  return inventory::make_item_stack(inventory::item_info_cloned(items(), kind), count);
}

}  // namespace velmoran::modules::death::testing
