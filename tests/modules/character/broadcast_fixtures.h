#pragma once
// Reading the messages a character step queued: broadcasts and one client's queue.
#include <cstdint>
#include <variant>
#include <vector>

#include "modules/network/components.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character::testing {

// The broadcasts of type T with the entity they are bound to.
template <class T>
std::vector<std::pair<ecs::Entity, const T*>> broadcasts_of(const network::NetworkBroadcastQueue& queue) {
  std::vector<std::pair<ecs::Entity, const T*>> out;
  for (const auto& item : queue.items) {
    const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
    const auto* viewers = std::get_if<network::BroadcastToViewers>(&item.recipients);
    if (message == nullptr || viewers == nullptr) continue;
    if (const T* typed = message->as<T>()) out.emplace_back(viewers->entity, typed);
  }
  return out;
}

template <class T>
std::vector<const T*> queued_of(const network::NetworkComponent& client) {
  std::vector<const T*> out;
  for (const auto& m : client.outgoing) {
    if (const T* typed = m.as<T>()) out.push_back(typed);
  }
  return out;
}

}  // namespace velmoran::modules::character::testing
