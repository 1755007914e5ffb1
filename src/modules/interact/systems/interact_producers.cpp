/*
 * Turns a producer's stored count into one InventoryAddEvent and empties the store in the same
 * pass. The item record is looked up before anything is changed, so the store is cleared only once
 * a stack exists to carry its items.
 */
#include "modules/interact/systems/interact_producers.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "utils/log.h"

namespace velmoran::modules::interact {

void InteractProducersSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    auto& adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>();
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      auto* store = world.get_mut<producer::ProducerComponent>(request.target);
      // Stopping at zero or less also guards the cast to uint64 below, where a count of -1 would
      // become an enormous amount.
      if (store == nullptr || store->item_count.value <= 0) return;

      const inventory::ItemType kind = store->item_type.value;
      std::optional<inventory::ItemInfo> record = inventory::find_item_record_in(database, kind);
      if (!record) {
        if (std::find(warned_kinds_.begin(), warned_kinds_.end(), kind) == warned_kinds_.end()) {
          warned_kinds_.push_back(kind);
          VLOG_WARN("velmoran::modules::interact", "Item kind {} has no item record: producers of it keep their items",
                    static_cast<int>(kind));
        }
        return;
      }
      inventory::ItemStack stack =
          inventory::make_item_stack(std::move(*record), static_cast<std::uint64_t>(store->item_count.value));
      if (const auto* user = world.get<authentication::AuthenticationComponent>(request.player)) {
        stack.source = user->user_id;
      }
      // The stack already carries the count: with 5 stored, this request moves 5 and the next one
      // in the run stops at the check above.
      store->item_count.set(0);
      adds.write(inventory::InventoryAddEvent{std::move(stack), "producer", request.player, true});
    });
  });
}

}  // namespace velmoran::modules::interact
