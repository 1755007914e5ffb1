#pragma once
// The common step of the pipelines' input stages: the first `limit` messages
// of one type in each client's inbox become pending requests of the player's
// holder component; a message that `convert` turns into nothing is dropped
// without an answer, and later messages of the tick are not looked at.
// `convert` is called with (player, network, message), or with (player,
// network, holder, message) when it takes the holder too.
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "modules/network/components.h"

namespace velmoran::modules::crafting {

template <class Message, class Holder, class Convert>
void take_requests(ecs::World& world, std::size_t limit, Convert&& convert) {
  ecs::join(world.entities(), world.write<network::NetworkComponent>(), world.write<Holder>())
      .each([&](ecs::Entity player, network::NetworkComponent& network, Holder& holder) {
        std::size_t taken = 0;
        for (const network::AnyMessage& received : network.received) {
          if (taken == limit) break;
          const Message* message = received.as<Message>();
          if (message == nullptr) continue;
          ++taken;
          auto request = [&] {
            if constexpr (std::is_invocable_v<Convert&, ecs::Entity, network::NetworkComponent&, const Holder&,
                                              const Message&>) {
              return convert(player, network, std::as_const(holder), *message);
            } else {
              return convert(player, network, *message);
            }
          }();
          if (request) holder.requests.push_back(std::move(*request));
        }
      });
}

}  // namespace velmoran::modules::crafting
