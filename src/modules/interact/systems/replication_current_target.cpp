#include "modules/interact/systems/replication_current_target.h"

#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/wrappers.msg.h"

namespace velmoran::modules::interact {

void ReplicationCurrentInteractTargetSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    ecs::join(world.entities(), world.write<network::NetworkComponent>(),
              world.write<interaction::InteractSearchComponent>())
        .each([](ecs::Entity, network::NetworkComponent& network, interaction::InteractSearchComponent& search) {
          if (!search.current_target.dirty && !search.current_interact_label.dirty) return;
          protos::InteractSearchComponentRepl message;
          if (const auto& target = search.current_target.value) message.current_target = protos::UInt64Value(*target);
          message.current_interact_label = protos::UInt32Value(search.current_interact_label.value);
          network::queue_message(network, std::move(message));
          search.current_target.dirty = false;
          search.current_interact_label.dirty = false;
        });
  });
}

}  // namespace velmoran::modules::interact
