#pragma once
// Stacks of hand-made item records and a world with the storages a lying
// item needs, for the drop tests.
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/items.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::drop::testing {

inline const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    for (auto [kind, limit] : {std::pair{inventory::item::Sword, 1}, std::pair{inventory::item::Log, 20},
                               std::pair{inventory::item::Rock, 50}}) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.stack = limit;
      d.records[kind] = info;
    }
    return d;
  }();
  return db;
}

inline inventory::ItemStack stack_of(inventory::ItemType kind, std::uint64_t count) {
  return inventory::make_item_stack(inventory::item_info(database(), kind), count);
}

// Registers the storage of every component the bundle inserts.
inline void set_up_item_world(ecs::World& world, double delta, double total) {
  entities::register_bundle_components<entities::ItemBundle>(world);
  entities::register_bundle_components<entities::ItemPlatformBundle>(world);
  world.insert_resource(core::gameworld::Time{delta, total});
  world.insert_resource(core::gameworld::PerfStatistics{});
}

}  // namespace velmoran::modules::drop::testing
