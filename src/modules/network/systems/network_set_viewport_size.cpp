#include "modules/network/systems/network_set_viewport_size.h"

#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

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

// Strictly between 1 and the limit taken as a float; NaN is never inside.
bool within(float value, std::int32_t limit) { return value > 1.0f && value < static_cast<float>(limit); }

}  // namespace

std::string viewport_property_text(float value) {
  // The shortest round-trip digits come from the scientific form; laid out in
  // plain decimal they keep their count (fixed notation would write the exact
  // integer of a large float, 123456792 where 123456790 reads back the same).
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t e = text.find('e');
  if (e == std::string_view::npos) return std::string(text);  // inf, nan
  std::string_view mantissa = text.substr(0, e);
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (const char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  const int count = static_cast<int>(digits.size());
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    out += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(exponent) + 1);
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

SetViewportSizeSystem::SetViewportSizeSystem(const Config& config)
    : width_limit_(read_i32_or(config, "viewport.width_limit", kDefaultWidthLimit)),
      height_limit_(read_i32_or(config, "viewport.height_limit", kDefaultHeightLimit)) {}

void SetViewportSizeSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
    ecs::join(world.entities(), world.write<NetworkComponent>()).each([&](ecs::Entity entity, NetworkComponent& network) {
      for (const AnyMessage& received : network.received) {
        const auto* report = received.as<protos::SetViewportSize>();
        if (!report || !within(report->width, width_limit_) || !within(report->height, height_limit_)) continue;
        network.viewport = Viewport{report->width, report->height};
        if (analytics == nullptr) continue;
        // No event name: a user-properties update of this player.
        analytics->write(accounts::AnalyticsEvent{entity,
                                                  std::nullopt,
                                                  {{"viewport_size_x", viewport_property_text(report->width)},
                                                   {"viewport_size_y", viewport_property_text(report->height)}}});
      }
    });
  });
}

}  // namespace velmoran::modules::network
