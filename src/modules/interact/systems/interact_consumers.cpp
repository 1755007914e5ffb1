#include "modules/interact/systems/interact_consumers.h"

#include <algorithm>
#include <cstdint>

#include "core/gameworld/system_registry.h"
#include "modules/crafting/inventory_items.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::interact {

void InteractConsumersSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& channel = world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>();
    if (!requests_.valid()) requests_ = channel.register_reader();
    for (const interaction::InteractRequestEvent& request : channel.read(requests_)) {
      if (request.kind != interaction::InteractKind::Consumer || !world.is_alive(request.target) ||
          !world.is_alive(request.player)) {
        continue;
      }
      const auto* health = world.get<health::HealthComponent>(request.player);
      if (health != nullptr && !(health->health.value > 0.0f)) continue;
      auto* station = world.get_mut<consumer::ConsumerComponent>(request.target);
      auto* inventory = world.get_mut<inventory::InventoryComponent>(request.player);
      if (station == nullptr || inventory == nullptr) continue;

      const std::uint64_t held = crafting::count_items(inventory->grid, station->item_type);
      if (held == 0) {
        if (auto* network = world.get_mut<network::NetworkComponent>(request.player)) {
          protos::RPCNotEnoughItem notice;
          notice.item_type = station->item_type;
          network::queue_message(*network, std::move(notice));
        }
        continue;
      }
      const std::int64_t room =
          static_cast<std::int64_t>(station->item_count_max) - static_cast<std::int64_t>(station->item_count);
      const std::int64_t wanted = std::min<std::int64_t>(station->consume_chunk, room);
      if (wanted <= 0) continue;
      const auto taken = static_cast<std::int64_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), held));
      if (!crafting::take_items(inventory->grid, station->item_type, static_cast<std::uint64_t>(taken))) continue;
      station->item_count = static_cast<std::int32_t>(station->item_count + taken);
      consumer::update_progress(*station);
    }
  });
}

}  // namespace velmoran::modules::interact
