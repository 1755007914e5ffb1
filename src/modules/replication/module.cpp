/*
 * Describes replication to the game world as one WorldModule value, made of a table of component
 * kinds, a callback that registers ReplicationSystem and a set-up step that changes nothing in the
 * world and only logs.
 */
#include "modules/replication/module.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/gameworld/system_registry.h"
#include "modules/replication/component_blocks.h"
#include "modules/replication/components.h"
#include "modules/replication/systems/replication.h"
#include "utils/log.h"

namespace velmoran::modules::replication {
namespace {

constexpr const char* kLogTarget = "velmoran::modules::replication";

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ReplicationControllerComponent", &core::gameworld::register_kind<ReplicationControllerComponent>},
    {"CullingComponent", &core::gameworld::register_kind<CullingComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ReplicationSystem>(registry);
}

// Missing components are no error: the replication system skips a block that has no full or
// changed form, so set-up succeeds with or without them. Neither argument is used, and an empty
// list logs nothing.
Expected<bool> set_up_replication(ecs::World&, const core::gameworld::WorldSetupContext&) {
  const std::vector<std::string_view> missing = missing_block_components();
  if (!missing.empty()) {
    VLOG_INFO(kLogTarget, "[STARTUP] Not replicated, as the component does not exist yet: {}",
              fmt::join(missing, ", "));
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "replication",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = set_up_replication};
}

}  // namespace velmoran::modules::replication
