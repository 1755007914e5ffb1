#include "modules/drop/module.h"

#include "core/ecs/event_channel.h"
#include "modules/drop/components.h"
#include "modules/drop/settings.h"
#include "modules/drop/systems/drop_limit.h"
#include "modules/drop/systems/drop_system.h"
#include "utils/log.h"

namespace velmoran::modules::drop {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::drop";

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"DropComponent", &core::gameworld::register_kind<DropComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DropLimitSystem>(registry);
  core::gameworld::register_system<DropSystem>(registry);
}

Expected<bool> set_up_drops(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  world.insert_resource(ecs::EventChannel<DropEvent>{});
  world.insert_resource(ecs::EventChannel<DropFromEntityEvent>{});
  world.insert_resource(DropRateManager{});
  // Without the limits every lying item counts as surplus and is gone a tick
  // after it fell; say so while the server starts rather than leave players
  // wondering where their drops went.
  for (const std::string_view key : unusable_drop_limit_keys(context.config)) {
    VLOG_WARN(kLogTarget, "[STARTUP] {} is missing or not a number: it counts as 0, so lying items expire early",
              key);
  }
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "drop", .component_kinds = kKinds, .register_systems = register_systems, .set_up_world = set_up_drops};
}

}  // namespace velmoran::modules::drop
