#pragma once
// Takes the clients' `SetViewportSize` reports: a size strictly between 1 and
// the configured limits (`viewport.width_limit`, `viewport.height_limit`)
// replaces the client's viewport, which replication and area broadcasts use,
// and is recorded in the player's analytics user properties
// (`viewport_size_x`, `viewport_size_y`); any other report is ignored without
// an answer. Of several reports in one tick the last accepted one stays, and
// each accepted one is recorded.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/event_channel.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::network {

// A viewport side as the analytics properties write it: plain decimal, the
// fewest digits that read back as the same float, no exponent ("1280",
// "720.5").
std::string viewport_property_text(float value);

class SetViewportSizeSystem {
 public:
  static constexpr std::string_view name = "network_set_viewport_size";
  static constexpr std::string_view timer_name = "SetViewportSizeSystem";
  using Writes = ecs::Types<NetworkComponent, ecs::EventChannel<accounts::AnalyticsEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  static constexpr std::int32_t kDefaultWidthLimit = 60;
  static constexpr std::int32_t kDefaultHeightLimit = 40;

  // A missing key, or one that is not a 32-bit integer, keeps its default.
  // The server never gets here with such a key: the dispatcher set-up checks
  // both keys first and stops the start-up on either.
  explicit SetViewportSizeSystem(const Config& config);

  void run(ecs::World& world);

  std::int32_t width_limit() const { return width_limit_; }
  std::int32_t height_limit() const { return height_limit_; }

 private:
  std::int32_t width_limit_;
  std::int32_t height_limit_;
};

}  // namespace velmoran::modules::network
