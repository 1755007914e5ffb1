#include "modules/gameevents/module.h"

#include "modules/gameevents/components.h"
#include "utils/log.h"

namespace velmoran::modules::gameevents {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::gameevents";

Expected<bool> insert_event_manager(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(EventManager{});
  VLOG_INFO(kLogTarget, "[STARTUP] Game event system not built yet: no timed game events are fetched or active");
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "gameevents", .set_up_world = insert_event_manager}; }

}  // namespace velmoran::modules::gameevents
