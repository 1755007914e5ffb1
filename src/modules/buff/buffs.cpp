#include "modules/buff/components.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmoran::modules::buff {
namespace {

// Whole seconds rounded up, limited to the i32 range; not a number gives 0.
std::int32_t whole_seconds(double seconds) {
  if (std::isnan(seconds)) return 0;
  const double up = std::ceil(seconds);
  if (up <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (up >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(up);
}

}  // namespace

void add_buff(BuffComponent& component, BuffKind kind, double seconds) {
  auto [it, inserted] = component.buffs.try_emplace(kind, BuffTime{seconds, seconds});
  if (!inserted) {
    it->second.total = std::max(it->second.total, seconds);
    it->second.remaining = std::max(it->second.remaining, seconds);
  }
  rebuild_buff_lists(component);
}

void rebuild_buff_lists(BuffComponent& component) {
  std::vector<BuffKind> kinds;
  std::vector<std::int32_t> timeouts;
  std::vector<std::int32_t> max_timeouts;
  kinds.reserve(component.buffs.size());
  timeouts.reserve(component.buffs.size());
  max_timeouts.reserve(component.buffs.size());
  for (const auto& [kind, time] : component.buffs) {
    kinds.push_back(kind);
    timeouts.push_back(whole_seconds(time.remaining));
    max_timeouts.push_back(whole_seconds(time.total));
  }
  component.replicated_buffs.set(std::move(kinds));
  component.replicated_timeouts.set(std::move(timeouts));
  component.replicated_max_timeouts.set(std::move(max_timeouts));
}

}  // namespace velmoran::modules::buff
