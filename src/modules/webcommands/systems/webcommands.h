#pragma once
// Moves the administration posts that arrived since its last run into the
// web command queue, where the server state, serialization and administrator
// command systems of this tick (and those before it in the next tick) read them.
#include <string_view>

#include "async_runtime/channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/web_command.h"

namespace velmoran::modules::webcommands {

class WebCommandsSystem {
 public:
  static constexpr std::string_view name = "webcommands";
  static constexpr std::string_view timer_name = "WebCommandsSystem";
  using Writes = ecs::Types<core::web_command::WebCommandQueue, core::gameworld::PerfStatistics>;

  // Takes over the channel's receiving end from the world, when there is one.
  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  async::Receiver<core::web_command::WebCommand> receiver_;
};

}  // namespace velmoran::modules::webcommands
