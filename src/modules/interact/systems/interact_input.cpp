#include "modules/interact/systems/interact_input.h"

#include <algorithm>

#include "core/gameworld/system_registry.h"
#include "modules/interact/offer.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::interact {

InteractInputSystem::InteractInputSystem(const Config& config) : radius_(read_search_radius_quietly(config)) {}

void InteractInputSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Presses come from players with an interaction search: with none there is nothing to do.
    if (world.read<interaction::InteractSearchComponent>().size() == 0) return;
    auto& requests = world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>();
    auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
    const auto& table = world.fetch<id::EntityTable>();
    const OfferView view(world);
    const auto& transforms = *view.transforms;
    const auto is_press = [](const network::AnyMessage& m) { return m.as<protos::InputInteract>() != nullptr; };
    ecs::join(world.entities(), world.read<network::NetworkComponent>(),
              world.read<interaction::InteractSearchComponent>())
        .each([&](ecs::Entity player, const network::NetworkComponent& network,
                  const interaction::InteractSearchComponent& search) {
          // Only the tick's first press is taken, whether it passes or not:
          // every later one would be tested against the same tick-old
          // search, so a burst of presses would put the player in and out
          // of a seat (and push a sleigh) once per press, and tell every
          // viewer of each.
          if (std::none_of(network.received.begin(), network.received.end(), is_press)) return;
          if (!view.able_to_interact(player) || !search.current_target.value) return;
          const TransformComponent* at = transforms.get(player);
          const auto target = table.entity_of(*search.current_target.value);
          if (at == nullptr || !target) return;
          const bool seated = view.is_seated(player);
          if (seated && view.seat_of(player) != target) return;
          const auto offer = view.offer(player, at->position.value, *target, radius_);
          if (!offer) return;
          requests.write(interaction::InteractRequestEvent{player, *target, offer->kind});
          protos::RPCPlayerInteract notice;
          notice.id = view.ids->get_index(player.index)->id;
          broadcasts.push(network::BroadcastToViewers{player}, protos::make_message(std::move(notice)));
        });
  });
}

}  // namespace velmoran::modules::interact
