/*
 * Turns a client's craft message into a CraftRequest for the player's CraftComponent, or into
 * nothing when its kind or count is unusable.
 */
#include "modules/crafting/systems/craft_input.h"

#include "core/gameworld/system_registry.h"
#include "modules/crafting/systems/request_intake.h"
#include "modules/network/protos/craft.msg.h"

namespace velmoran::modules::crafting {

void CraftSystemNetworkInput::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    take_requests<protos::InputCraftRequest, CraftComponent>(
        world, 1,
        [](ecs::Entity, network::NetworkComponent&, const protos::InputCraftRequest& m) -> std::optional<CraftRequest> {
          const inventory::ItemType kind = inventory::item_type_from_index(m.item_type);
          // Both ends are included: 1 and 1000 pass, 0 and 1001 do not.
          if (kind == inventory::kNoItem || m.count == 0 || m.count > kMaxCount) return std::nullopt;
          return CraftRequest{m.id, kind, m.count};
        });
  });
}

}  // namespace velmoran::modules::crafting
