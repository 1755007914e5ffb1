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

Expected<BuffKind> parse_buff_kind(std::string_view text) {
  for (std::size_t i = 0; i < kBuffKindNames.size(); ++i) {
    if (kBuffKindNames[i] == text) return static_cast<BuffKind>(i);
  }
  return fail("no match");
}

void add_buff(BuffComponent& component, BuffKind kind, double seconds) {
  // A time that is no number would never run down: such a buff lasts until
  // the next step.
  if (std::isnan(seconds)) seconds = 0.0;
  if (BuffTime* time = component.buffs.find(kind)) {
    time->total = std::max(time->total, seconds);
    time->remaining = std::max(time->remaining, seconds);
  } else if (!component.buffs.put(kind, BuffTime{seconds, seconds})) {
    return;
  }
  rebuild_buff_lists(component);
}

void tick_buffs(BuffComponent& component, double elapsed) {
  if (component.buffs.empty()) return;
  bool expired = false;
  component.buffs.for_each_mut([&](BuffKind, BuffTime& time) {
    time.remaining -= elapsed;
    if (time.remaining <= 0.0) expired = true;
  });
  if (expired) {
    for (std::size_t i = 0; i < kBuffKindCount; ++i) {
      const auto kind = static_cast<BuffKind>(i);
      const BuffTime* time = component.buffs.find(kind);
      if (time != nullptr && time->remaining <= 0.0) component.buffs.erase(kind);
    }
    rebuild_buff_lists(component);
    return;
  }
  // Clients see whole seconds: when a step leaves them as they were (steps
  // shorter than a second), there is nothing new to send, and nothing is built.
  if (component.replicated_timeouts.is_setted && component.replicated_timeouts.value.size() == component.buffs.size()) {
    std::size_t i = 0;
    bool same = true;
    for (const auto& [kind, time] : component.buffs) {
      if (component.replicated_timeouts.value[i++] != whole_seconds(time.remaining)) {
        same = false;
        break;
      }
    }
    if (same) return;
  }
  std::vector<std::int32_t> timeouts;
  timeouts.reserve(component.buffs.size());
  for (const auto& [kind, time] : component.buffs) timeouts.push_back(whole_seconds(time.remaining));
  component.replicated_timeouts.set(std::move(timeouts));
}

void rebuild_buff_lists(BuffComponent& component) {
  // The lists are refilled in place, sized once and written by position: once
  // they have grown, a rebuild allocates nothing.
  auto& kinds = component.replicated_buffs.value;
  auto& timeouts = component.replicated_timeouts.value;
  auto& max_timeouts = component.replicated_max_timeouts.value;
  const std::size_t count = component.buffs.size();
  kinds.resize(count);
  timeouts.resize(count);
  max_timeouts.resize(count);
  std::size_t at = 0;
  for (const auto& [kind, time] : component.buffs) {
    kinds[at] = kind;
    timeouts[at] = whole_seconds(time.remaining);
    max_timeouts[at] = whole_seconds(time.total);
    ++at;
  }
  for (auto* field : {&component.replicated_timeouts, &component.replicated_max_timeouts}) {
    field->is_setted = true;
    field->dirty = true;
  }
  component.replicated_buffs.is_setted = true;
  component.replicated_buffs.dirty = true;
}

}  // namespace velmoran::modules::buff
