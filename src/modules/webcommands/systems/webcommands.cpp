#include "modules/webcommands/systems/webcommands.h"

#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/webcommands/components.h"

namespace velmoran::modules::webcommands {

void WebCommandsSystem::setup(ecs::World& world) {
  if (auto* channel = world.try_fetch_mut<WebCommandChannel>()) receiver_ = std::move(channel->receiver);
}

void WebCommandsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& queue = world.fetch_mut<core::web_command::WebCommandQueue>().commands;
    queue.clear();
    while (true) {
      auto received = receiver_.try_recv();
      if (!received.has_item()) break;
      queue.push_back(std::move(*received.item));
    }
  });
}

}  // namespace velmoran::modules::webcommands
