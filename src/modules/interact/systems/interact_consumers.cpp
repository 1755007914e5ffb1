/*
 * Moves fuel from a player's grid into a station, one request at a time. The amount is settled
 * first, then the items leave the grid, and only then do the station's count and progress change,
 * so fuel is never added without being taken.
 */
#include "modules/interact/systems/interact_consumers.h"

#include <algorithm>
#include <cstdint>

#include "core/gameworld/system_registry.h"
#include "modules/crafting/inventory_items.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::interact {

void InteractConsumersSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      auto* station = world.get_mut<consumer::ConsumerComponent>(request.target);
      auto* inventory = world.get_mut<inventory::InventoryComponent>(request.player);
      if (station == nullptr || inventory == nullptr) return;

      const std::uint64_t held = crafting::count_items(inventory->grid, station->item_type);
      // Comes before the room test, so a player without fuel gets the notice even at a full
      // station.
      if (held == 0) {
        if (auto* network = world.get_mut<network::NetworkComponent>(request.player)) {
          protos::RPCNotEnoughItem notice;
          notice.item_type = station->item_type;
          network::queue_message(*network, std::move(notice));
        }
        return;
      }
      const std::int64_t room =
          static_cast<std::int64_t>(station->item_count_max) - static_cast<std::int64_t>(station->item_count);
      // With a chunk of 5, a count of 18 out of 20 and 1 item held, room is 2, wanted is 2 and
      // taken is 1, leaving the station at 19.
      const std::int64_t wanted = std::min<std::int64_t>(station->consume_chunk, room);
      // Also keeps a negative amount from turning into a huge unsigned one in the cast below.
      if (wanted <= 0) return;
      const auto taken = static_cast<std::int64_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), held));
      if (!crafting::take_items(inventory->grid, station->item_type, static_cast<std::uint64_t>(taken))) return;
      station->item_count = static_cast<std::int32_t>(station->item_count + taken);
      consumer::update_progress(*station);
    });
  });
}

}  // namespace velmoran::modules::interact
