/*
 * Turns each chest request into an open bag: the system filters requests through KindRequests, and
 * open_chest checks the chest again, records the bag on the player's network component and queues
 * the notice. A refused request changes nothing, because every check comes before the first write.
 */
#include "modules/interact/systems/interact_chest.h"

#include <algorithm>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::interact {
namespace {

void open_chest(ecs::World& world, ecs::Entity player, ecs::Entity chest_entity) {
  if (!world.is_alive(chest_entity)) return;
  const auto* chest = world.get<inventory::ChestComponent>(chest_entity);
  const auto* id = world.get<id::IdComponent>(chest_entity);
  if (chest == nullptr || id == nullptr || !world.is_alive(chest->bag)) return;
  // Same owner rule as chest_test in offer.cpp; a chest without an owner opens for anyone.
  if (chest->owner && *chest->owner != player) return;
  auto* network = world.get_mut<network::NetworkComponent>(player);
  if (network == nullptr) return;

  // Keyed by bag, so opening the same chest again overwrites the entry.
  network->open_bags[chest->bag] = network::OpenBag{chest_entity, kChestViewRadius};
  // One entry per shown entity: opening again renews it.
  const auto shown = std::find_if(network->attached.begin(), network->attached.end(),
                                  [&](const network::AttachedView& entry) { return entry.shown == chest->bag; });
  const network::AttachedView view{chest->bag, chest_entity, kChestViewRadius};
  if (shown == network->attached.end()) {
    network->attached.push_back(view);
  } else {
    *shown = view;
  }
  protos::RPCOpenChest notice;
  // The notice carries the chest's id, not the bag's.
  notice.id = id->id;
  network::queue_message(*network, std::move(notice));
}

}  // namespace

void InteractOpenChestSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      open_chest(world, request.player, request.target);
    });
  });
}

}  // namespace velmoran::modules::interact
