/*
 * Turns each ChestTemplate into a ChestComponent once. A tick first collects the containers, then
 * takes each template off and decides by its grid variant: a new or a given grid is filled with
 * the items and becomes a new bag, and anything else is a private chest that uses the storage bag
 * of its parent.
 */
#include "modules/inventory/systems/chest_maintenance_system.h"

#include <utility>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/item_stack.h"
#include "utils/log.h"

namespace velmoran::modules::inventory {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::inventory::chests_maintenance_system";

}  // namespace

BagComponent fill_chest_bag(Grid grid, const std::vector<ChestItem>& items, const ItemsDatabase& database) {
  BagComponent bag;
  bag.grid.value = std::move(grid);
  bag.grid.dirty = true;
  for (const ChestItem& item : items) {
    // Set before the lookup, so a bag whose items are all skipped still counts as set; with an
    // empty item list the flag is left alone.
    bag.grid.is_setted = true;
    // A kind the items settings do not configure has no stack to make.
    const ItemInfo* info = find_item_info(database, item.kind);
    if (info == nullptr) continue;
    bag.grid.dirty = true;
    ItemStack stack = make_item_stack(*info, item.count);
    // Crates and keys use the log record but stay crates and keys.
    stack.item.item_type = item.kind;
    (void)add_stack_to_grid(bag.grid.value, std::move(stack));
  }
  return bag;
}

void ChestMaintenanceSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (world.read<ChestTemplate>().size() == 0) return;
    // The entities are gathered first because the loop below removes templates, which would change
    // the storage the join is walking over.
    std::vector<ecs::Entity> containers;
    ecs::join(world.entities(), std::as_const(world.read<ChestTemplate>())).each([&](ecs::Entity e, const ChestTemplate&) {
      containers.push_back(e);
    });
    if (containers.empty()) return;
    const ItemsDatabase& database = database_ != nullptr ? *database_ : items_database();
    auto& templates = world.write<ChestTemplate>();
    for (const ecs::Entity container : containers) {
      // The template is gone before anything can fail, so a private chest without a living parent
      // is logged once and not tried again on the next tick.
      std::optional<ChestTemplate> chest = templates.remove(container);
      if (!chest) continue;

      Grid grid;
      if (const auto* fresh = std::get_if<NewChestGrid>(&chest->grid)) {
        grid = new_grid(static_cast<std::size_t>(fresh->slots));
      } else if (auto* given = std::get_if<Grid>(&chest->grid)) {
        grid = std::move(*given);
      } else {
        const auto* child = world.get<hierarchy::ChildComponent>(container);
        if (child == nullptr || !world.is_alive(child->parent)) {
          VLOG_WARN(kLogTarget, "Error making bag for chest: Private chest without parent");
          continue;
        }
        // The owner's account key finds the account's bag from an earlier life.
        const auto* link = world.get<authentication::AuthenticationComponent>(child->parent);
        accounts::StorageBag storage =
            accounts::get_or_create_storage_bag(world, child->parent, link != nullptr ? link->user_id : "");
        // The last value records the owner. Chests with a bag of their own get nullopt there.
        world.insert(container, ChestComponent{storage.bag, std::move(storage.token), child->parent});
        continue;
      }

      const std::vector<ChestItem> none;
      BagComponent bag = fill_chest_bag(std::move(grid), chest->items ? *chest->items : none, database);
      MadeBag made = make_chest_bag(world, std::move(bag));
      world.insert(container, ChestComponent{made.bag, std::move(made.token), std::nullopt});
    }
  });
}

}  // namespace velmoran::modules::inventory
