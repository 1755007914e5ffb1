#pragma once
// Takes the first shop request of each client in a tick. A request whose
// item_type names no item kind or whose count is not within 1-9999 is dropped
// without an answer, and so is one that comes while the client's shop request
// window (`input_shop_requests`) is full.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/crafting/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::crafting {

class ShopSystemNetworkInput {
 public:
  static constexpr std::string_view name = "shop_input";
  static constexpr std::string_view timer_name = "ShopSystemNetworkInput";
  static constexpr std::uint32_t kMaxCount = 9999;
  using Reads = ecs::Types<core::gameworld::Time>;
  using Writes = ecs::Types<network::NetworkComponent, ShopComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::crafting
