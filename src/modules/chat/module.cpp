#include "modules/chat/module.h"

#include <utility>

#include "modules/chat/components.h"
#include "modules/chat/systems/chat.h"
#include "modules/chat/systems/chat_logging.h"

namespace velmoran::modules::chat {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ChatSystem>(registry);
  core::gameworld::register_system<ChatLogSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module(std::string chat_log_folder) {
  return {.name = "chat",
          .register_systems = register_systems,
          .set_up_world = [folder = std::move(chat_log_folder)](
                              ecs::World& world, const core::gameworld::WorldSetupContext&) -> Expected<bool> {
            world.insert_resource(ChatLog{});
            world.insert_resource(ChatLogFolder{folder});
            return true;
          }};
}

}  // namespace velmoran::modules::chat
