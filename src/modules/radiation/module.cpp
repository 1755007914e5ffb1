/*
 * Registers a world module with no component kinds or systems: its only hook logs at set-up that
 * the radiation rules are absent, then returns true and leaves the world unchanged.
 */
#include "modules/radiation/module.h"

#include "utils/log.h"

namespace velmoran::modules::radiation {
namespace {

Expected<bool> log_missing_rules(ecs::World&, const core::gameworld::WorldSetupContext&) {
  VLOG_INFO("velmoran::modules::radiation",
            "[STARTUP] Radiation control (radiation_control) is not built yet: radiation zones neither raise nor "
            "lower anyone's radiation and hurt nobody");
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "radiation", .set_up_world = log_missing_rules}; }

}  // namespace velmoran::modules::radiation
