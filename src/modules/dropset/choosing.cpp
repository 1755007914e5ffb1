#include "modules/dropset/choosing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "utils/random.h"

namespace velmoran::modules::dropset {
namespace {

using gamemode::GameEventKind;
using inventory::ItemType;
namespace item = inventory::item;

using environment::is_night;
bool is_day(const environment::DayTime& day) { return !is_night(day); }

bool event_running(const gameevents::EventManager& events, const std::optional<GameEventKind>& kind) {
  if (!kind) return false;
  return std::any_of(events.active.begin(), events.active.end(),
                     [&](const auto& entry) { return entry.second.kind == *kind; });
}

std::int64_t saturate_i32(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int64_t>(std::clamp(value, kLow, kHigh));
}

struct CrateOdds {
  double chance;
  std::uint64_t golden, silver, bronze, holiday;
};
constexpr CrateOdds kNormalOdds{0.005, 5, 10, 85, 10};
constexpr CrateOdds kCrateHuntOdds{0.015, 10, 30, 60, 30};

}  // namespace

bool drop_set_schedule_matches(const DropSetType& type, const environment::DayTime& day,
                               const gameevents::EventManager& events) {
  switch (type.schedule) {
    case DropSetSchedule::allday: return true;
    case DropSetSchedule::daily: return is_day(day);
    case DropSetSchedule::nightly: return is_night(day);
    case DropSetSchedule::event: return event_running(events, type.event);
    case DropSetSchedule::nightlyevent: return is_night(day) && event_running(events, type.event);
    case DropSetSchedule::dailyevent: return is_day(day) && event_running(events, type.event);
  }
  return false;
}

std::int32_t base_allowance(std::span<const std::int32_t> allowance, std::int32_t level) {
  if (allowance.empty()) return 1;
  const std::int64_t last = static_cast<std::int64_t>(allowance.size()) - 1;
  const std::int64_t index = std::clamp<std::int64_t>(static_cast<std::int64_t>(level) - 1, 0, last);
  return allowance[static_cast<std::size_t>(index)];
}

std::int64_t event_allowance_increase(const gameevents::EventManager& events, std::int32_t base) {
  std::int64_t increase = 0;
  for (const auto& [id, event] : events.active) {
    if (event.kind.type != GameEventKind::Type::IncreasedDrop || !(event.kind.coef > 1.0f)) continue;
    increase += saturate_i32(std::floor((static_cast<double>(event.kind.coef) - 1.0) * base));
  }
  return increase;
}

std::vector<inventory::ItemStack> choose_drop_sets(std::span<const DropSet> sets, std::int64_t allowance,
                                                   std::int32_t level,
                                                   const std::function<bool(const DropSetType&)>& schedule_matches) {
  std::vector<inventory::ItemStack> result;
  std::map<std::uint64_t, std::int64_t> picks;  // by set id: times chosen for this death
  std::vector<const DropSet*> eligible;
  std::vector<std::uint64_t> weights;
  eligible.reserve(sets.size());
  weights.reserve(sets.size());
  while (allowance >= 1) {
    eligible.clear();
    weights.clear();
    for (const DropSet& set : sets) {
      const bool within_limit = set.limit < 0 || picks[set.id] < set.limit;
      if (!within_limit || (set.level != 0 && set.level != level) || set.cost <= 0 || set.cost > allowance) continue;
      if (!schedule_matches(set.type)) continue;
      eligible.push_back(&set);
      weights.push_back(static_cast<std::uint64_t>(std::max<std::int32_t>(set.chance, 0)));
    }
    const std::optional<std::size_t> chosen = random::weighted_choice(weights);
    if (!chosen) break;
    const DropSet& set = *eligible[*chosen];
    allowance -= set.cost;
    result.insert(result.end(), set.items.begin(), set.items.end());
    ++picks[set.id];
  }
  return result;
}

std::optional<ItemType> roll_crate(bool crate_hunt, bool christmas) {
  const CrateOdds& odds = crate_hunt ? kCrateHuntOdds : kNormalOdds;
  if (!(odds.chance > random::uniform_draw())) return std::nullopt;
  const ItemType kinds[] = {item::GoldenCrate, item::SilverCrate, item::BronzeCrate, item::HolidayCrate};
  const std::uint64_t weights[] = {odds.golden, odds.silver, odds.bronze, odds.holiday};
  const std::size_t count = christmas ? 4 : 3;
  const auto chosen = random::weighted_choice(std::span(weights, count));
  if (!chosen) return std::nullopt;
  return kinds[*chosen];
}

}  // namespace velmoran::modules::dropset
