#include "modules/damage/systems/invasion_alert.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::damage {
namespace {

constexpr std::string_view kHeader = "notify.invasion_alert.header";

void add_line(protos::NotifyGeneric& notice, std::string_view key, std::string value) {
  notice.keys.emplace_back(key);
  notice.values.push_back(std::move(value));
}

// A whole number of health points, 0 for a sum that is no finite number.
std::string whole_points(double total) {
  if (!std::isfinite(total)) return "0";
  return std::to_string(static_cast<std::int64_t>(std::trunc(total)));
}

}  // namespace

protos::NotifyGeneric invasion_notice(const WardenReport& report) {
  std::uint64_t destroyed = 0;
  std::uint64_t attacked = 0;
  bool under_half = false;
  double total = 0.0;
  for (const auto& [entity, entry] : report.entries) {
    total += entry.health_lost;
    if (!(entry.health_after > 0.0f)) {
      ++destroyed;
      continue;
    }
    ++attacked;
    if (entry.health_after < 0.5f * entry.max_health) under_half = true;
  }

  protos::NotifyGeneric notice;
  notice.header = std::string(kHeader);
  notice.color = destroyed > 0 ? kAlertRed : under_half ? kAlertYellow : kAlertGreen;
  if (destroyed > 0) add_line(notice, "notify.invasion_alert.destroyed", std::to_string(destroyed));
  add_line(notice, destroyed > 0 ? "notify.invasion_alert.also_attacked" : "notify.invasion_alert.attacked",
           std::to_string(attacked));
  add_line(notice, "notify.invasion_alert.total_damage", whole_points(total));
  return notice;
}

void InvasionAlertSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& networks = world.write<network::NetworkComponent>();
    const auto& children = world.read<hierarchy::ChildComponent>();
    for (const WardenReport& report : world.fetch<HealthWardenReport>().reports) {
      if (report.entries.empty()) continue;
      network::NetworkComponent* owner = networks.get_mut(report.warden);
      if (owner == nullptr) {
        const hierarchy::ChildComponent* child = children.get(report.warden);
        if (child != nullptr) owner = networks.get_mut(child->parent);
      }
      if (owner != nullptr) network::queue_message(*owner, invasion_notice(report));
    }
  });
}

}  // namespace velmoran::modules::damage
