/*
 * Builds the shared world in three stages: component kinds, then resources from options, settings
 * and fixed starting values, then the modules' own set-up steps. A module's step can therefore
 * rely on the kinds and resources of the earlier stages. The first error ends the work and no
 * world is returned.
 */
#include "core/gameworld/create_world.h"

#include <vector>

#include "core/gameworld/component_kinds.h"
#include "core/gameworld/log_target.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "core/gameworld/termination.h"
#include "utils/log.h"

namespace velmoran::core::gameworld {

std::size_t register_component_kinds(ecs::World& world, std::span<const WorldModule> modules) {
  std::vector<const ComponentKind*> provided;
  for (const WorldModule& module : modules) {
    for (const ComponentKind& kind : module.component_kinds) provided.push_back(&kind);
  }
  std::vector<bool> done(provided.size(), false);
  std::size_t registered = 0;
  // With table rows A, B and provided kinds B, C, A, the registration order is A, B, C and the
  // result is 2.
  for (std::string_view name : component_kind_names()) {
    bool found = false;
    for (std::size_t i = 0; i < provided.size(); ++i) {
      // The scan goes on after a match, so kinds sharing a name are all registered under the same
      // row, yet that row counts once.
      if (done[i] || provided[i]->name != name) continue;
      provided[i]->register_kind(world);
      done[i] = true;
      found = true;
    }
    if (found) ++registered;
  }
  for (std::size_t i = 0; i < provided.size(); ++i) {
    if (!done[i]) provided[i]->register_kind(world);
  }
  return registered;
}

Expected<SharedWorld> create_world(const CommandLine& cmd, const Config& config, std::span<const WorldModule> modules) {
  auto cell = std::make_shared<WorldCell>();
  ecs::World& world = cell->world;
  const std::size_t registered = register_component_kinds(world, modules);
  VLOG_DEBUG(kLogTarget, "[STARTUP] {} of {} component kinds registered", registered, component_kind_names().size());

  // Among the settings read here, only this one is checked for an error.
  auto backend = read_backend_connection(config);
  if (!backend) return fail(backend.error());
  world.insert_resource(std::move(backend).value());
  world.insert_resource(ScriptExecutionQueue{});
  world.insert_resource(Health{});
  world.insert_resource(Time{});
  world.insert_resource(read_config_dir(cmd));
  world.insert_resource(read_debug_mode(cmd));
  world.insert_resource(read_custom_mode(cmd));
  world.insert_resource(read_secret_auth_key(config));
  world.insert_resource(MemoryStatistics{});
  world.insert_resource(TerminationSteps{});
  world.insert_resource(read_admin_list(cmd));

  const WorldSetupContext context{cmd, config};
  for (const WorldModule& module : modules) {
    // The set-up step is optional. Once one fails, the steps of later modules do not run.
    if (!module.set_up_world) continue;
    auto done = module.set_up_world(world, context);
    if (!done) return fail(done.error());
  }
  return cell;
}

}  // namespace velmoran::core::gameworld
