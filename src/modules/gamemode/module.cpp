#include "modules/gamemode/module.h"

#include "modules/gamemode/components.h"
#include "utils/log.h"

namespace velmoran::modules::gamemode {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::gamemode";

Expected<bool> insert_game_mode(ecs::World& world, const core::gameworld::WorldSetupContext& context) {
  GameModeResource resource;
  if (const auto text = context.command_line.value("gamemode")) {
    if (const auto mode = parse_game_mode(*text)) {
      resource.mode = *mode;
    } else {
      VLOG_WARN(kLogTarget, "[STARTUP] Unknown game mode \"{}\": the server plays the standard mode", *text);
    }
  }
  world.insert_resource(resource);
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "gamemode", .set_up_world = insert_game_mode}; }

}  // namespace velmoran::modules::gamemode
