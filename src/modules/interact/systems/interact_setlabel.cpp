/*
 * Answers a label request with a dialog message queued on the requesting player's own network
 * component, and changes no label itself. The permission test comes first; a target without an id
 * or a player without a network component then ends the request silently.
 */
#include "modules/interact/systems/interact_setlabel.h"

#include "core/gameworld/system_registry.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::interact {

void InteractSetLabelSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      if (!environment::may_label(world, request.player, request.target)) return;
      const auto* id = world.get<id::IdComponent>(request.target);
      auto* network = world.get_mut<network::NetworkComponent>(request.player);
      if (id == nullptr || network == nullptr) return;
      protos::RPCOpenSetLabelDialog dialog;
      dialog.id = id->id;
      network::queue_message(*network, std::move(dialog));
    });
  });
}

}  // namespace velmoran::modules::interact
