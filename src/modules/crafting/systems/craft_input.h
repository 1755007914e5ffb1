#pragma once
// Takes the first craft request of each client in a tick. A request whose
// item_type names no item kind or whose count is 0 or above 1000 is dropped
// without an answer (the antibot check kicks a client that asks for 0).
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/crafting/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::crafting {

class CraftSystemNetworkInput {
 public:
  static constexpr std::string_view name = "craft_input";
  static constexpr std::string_view timer_name = "CraftSystemNetworkInput";
  static constexpr std::uint32_t kMaxCount = 1000;
  using Reads = ecs::Types<>;
  using Writes = ecs::Types<network::NetworkComponent, CraftComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::crafting
