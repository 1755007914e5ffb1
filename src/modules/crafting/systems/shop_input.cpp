/*
 * Turns a client's message into a ShopRequest for the stages that follow. take_requests counts a
 * message before it is converted, so a dropped one still uses up the client's single place in this
 * tick.
 */
#include "modules/crafting/systems/shop_input.h"

#include "core/gameworld/system_registry.h"
#include "modules/crafting/systems/request_intake.h"
#include "modules/network/protos/shop.msg.h"

namespace velmoran::modules::crafting {

void ShopSystemNetworkInput::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double now = world.fetch<core::gameworld::Time>().total;
    take_requests<protos::InputShopRequest, ShopComponent>(
        world, 1,
        [&](ecs::Entity, network::NetworkComponent& network,
            const protos::InputShopRequest& m) -> std::optional<ShopRequest> {
          const inventory::ItemType kind = inventory::item_type_from_index(m.item_type);
          if (kind == inventory::kNoItem || m.count < 1 || m.count > kMaxCount) return std::nullopt;
          // Asked last, so a request with a bad kind or count never reaches the window.
          if (!network.request_limits.input_shop_requests.admit(now)) return std::nullopt;
          return ShopRequest{m.id, kind, m.count};
        });
  });
}

}  // namespace velmoran::modules::crafting
