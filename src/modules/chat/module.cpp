#include "modules/chat/module.h"

#include "modules/chat/components.h"
#include "modules/chat/systems/chat.h"
#include "modules/chat/systems/chat_logging.h"

namespace velmoran::modules::chat {
namespace {

Expected<bool> set_up_world(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(ChatLog{});
  return true;
}

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ChatSystem>(registry);
  core::gameworld::register_system<ChatLogSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "chat", .register_systems = register_systems, .set_up_world = set_up_world};
}

}  // namespace velmoran::modules::chat
