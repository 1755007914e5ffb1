#include "modules/network/systems/assign_id.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::network {

void AssignIdSystem::setup(ecs::World& world) { reader_ = world.write<NetworkComponent>().register_reader(); }

void AssignIdSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& networks = world.write<NetworkComponent>();
    inserted_.clear();
    // Every writer raises "modified" and the final quit raises "removed";
    // only an insertion means a client that doesn't know its id yet.
    for (const ecs::ComponentEvent& event : networks.read_events(reader_)) {
      if (event.kind == ecs::ComponentEventKind::inserted) inserted_.add(event.index);
    }
    if (inserted_.empty()) return;
    const auto& ids = world.read<id::IdComponent>();
    ecs::join(inserted_, networks, std::as_const(ids))
        .each([](std::uint32_t, NetworkComponent& network, const id::IdComponent& id) {
          protos::AssignId message;
          message.id = id.id;
          queue_message(network, std::move(message));
        });
  });
}

}  // namespace velmoran::modules::network
