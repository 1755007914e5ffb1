#pragma once
// Takes the clients' `SetViewportSize` reports: a size strictly between 1 and
// the configured limits (`viewport.width_limit`, `viewport.height_limit`)
// replaces the client's viewport, which replication and area broadcasts use;
// any other report is ignored without an answer. Of several reports in one
// tick the last accepted one stays.
#include <cstdint>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/network/components.h"

namespace velmoran::modules::network {

class SetViewportSizeSystem {
 public:
  static constexpr std::string_view name = "network_set_viewport_size";
  static constexpr std::string_view timer_name = "SetViewportSizeSystem";
  using Writes = ecs::Types<NetworkComponent, core::gameworld::PerfStatistics>;

  static constexpr std::int32_t kDefaultWidthLimit = 60;
  static constexpr std::int32_t kDefaultHeightLimit = 40;

  // A missing key, or one that is not a 32-bit integer, keeps its default.
  explicit SetViewportSizeSystem(const Config& config);

  void run(ecs::World& world);

  std::int32_t width_limit() const { return width_limit_; }
  std::int32_t height_limit() const { return height_limit_; }

 private:
  std::int32_t width_limit_;
  std::int32_t height_limit_;
};

}  // namespace velmoran::modules::network
