#include "modules/network/systems/network_set_viewport_size.h"

#include <limits>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::network {
namespace {

std::int32_t read_i32_or(const Config& config, std::string_view key, std::int32_t fallback) {
  auto value = config.get_int(key);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max()) {
    return fallback;
  }
  return static_cast<std::int32_t>(*value);
}

// Strictly between 1 and the limit; NaN is never inside.
bool within(float value, std::int32_t limit) {
  return static_cast<double>(value) > 1.0 && static_cast<double>(value) < static_cast<double>(limit);
}

}  // namespace

SetViewportSizeSystem::SetViewportSizeSystem(const Config& config)
    : width_limit_(read_i32_or(config, "viewport.width_limit", kDefaultWidthLimit)),
      height_limit_(read_i32_or(config, "viewport.height_limit", kDefaultHeightLimit)) {}

void SetViewportSizeSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // The accepted size also belongs in the client's analytics properties
    // (viewport_size_x, viewport_size_y); analytics are not part of this build.
    ecs::join(world.write<NetworkComponent>()).each([&](NetworkComponent& network) {
      for (const AnyMessage& received : network.received) {
        const auto* report = received.as<protos::SetViewportSize>();
        if (report && within(report->width, width_limit_) && within(report->height, height_limit_)) {
          network.viewport = Viewport{report->width, report->height};
        }
      }
    });
  });
}

}  // namespace velmoran::modules::network
