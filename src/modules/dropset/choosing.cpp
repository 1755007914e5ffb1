#include "modules/dropset/choosing.h"

#include <algorithm>
#include <array>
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

namespace {

// Appends a set's stacks for `times` choices of it: a stack of a kind that
// drops merged (more than one to a stack, coins excepted) as one stack of
// `times` its count, every other one as `times` copies, since it drops as
// that many stacks anyway.
void append_chosen(std::vector<inventory::ItemStack>& result, const DropSet& set, std::uint64_t times) {
  for (const inventory::ItemStack& stack : set.items) {
    const bool merges = stack.stack_limit() >= 2 && stack.kind() != item::Coin;
    if (merges && (stack.count == 0 || times <= std::numeric_limits<std::uint64_t>::max() / stack.count)) {
      result.push_back(stack);
      result.back().count = stack.count * times;
      continue;
    }
    for (std::uint64_t i = 0; i < times; ++i) result.push_back(stack);
  }
}

// What choosing keeps of each set of a death's list.
struct Candidate {
  std::uint64_t weight = 0;
  std::int64_t limit = -1;  // the most choices; negative: no limit
  std::int64_t picks = 0;   // chosen so far
  std::int64_t room = -1;   // choices left in this round; negative: no bound
  std::int64_t taken = 0;   // chosen in this round
  bool scheduled = false;   // level, cost and schedule allow it at all
};

// The working lists of the thread's choosing, kept between deaths so that a
// death allocates only its result.
struct ChoiceScratch {
  std::vector<Candidate> sets;
  std::vector<std::size_t> candidates;
};

ChoiceScratch& choice_scratch() {
  thread_local ChoiceScratch scratch;
  return scratch;
}

// `draws` choices among the sets at `candidates` by their weights, each set
// taking at most its room; a set whose room is used up leaves the choice and
// its further draws go to the others by weight, as they would one draw at a
// time. Each round draws the counts of a multinomial as one binomial per
// set (one weighted choice for a single draw); a round that fills a set's
// room leaves that set out of the next, so there are at most as many rounds
// as sets. Gives the draws that found no room.
std::int64_t draw_counts(std::int64_t draws, std::vector<std::size_t>& candidates, std::vector<Candidate>& sets) {
  random::Generator& generator = random::thread_generator();
  while (draws > 0 && !candidates.empty()) {
    std::int64_t surplus = 0;
    const auto take = [&](Candidate& set, std::int64_t drawn) {
      const std::int64_t fits = set.room < 0 ? drawn : std::min(drawn, set.room - set.taken);
      set.taken += fits;
      surplus += drawn - fits;
    };
    if (draws == 1 || candidates.size() == 1) {
      if (candidates.size() == 1) {
        take(sets[candidates[0]], draws);
      } else {
        std::array<std::uint64_t, 16> small{};
        std::vector<std::uint64_t> large;
        std::span<std::uint64_t> weights(small.data(), candidates.size());
        if (candidates.size() > small.size()) {
          large.resize(candidates.size());
          weights = large;
        }
        for (std::size_t k = 0; k < candidates.size(); ++k) weights[k] = sets[candidates[k]].weight;
        const std::optional<std::size_t> chosen = random::weighted_choice(weights);
        if (!chosen) break;
        take(sets[candidates[*chosen]], 1);
      }
    } else {
      double weight_left = 0.0;
      for (const std::size_t i : candidates) weight_left += static_cast<double>(sets[i].weight);
      if (!(weight_left > 0.0)) break;
      std::int64_t left = draws;
      for (std::size_t k = 0; k < candidates.size(); ++k) {
        Candidate& set = sets[candidates[k]];
        std::int64_t drawn = 0;
        if (k + 1 == candidates.size()) {
          drawn = left;
        } else if (left > 0) {
          const double p = std::min(1.0, static_cast<double>(set.weight) / weight_left);
          drawn = std::binomial_distribution<std::int64_t>(left, p)(generator);
        }
        weight_left -= static_cast<double>(set.weight);
        left -= drawn;
        take(set, drawn);
      }
    }
    std::erase_if(candidates, [&](std::size_t i) { return sets[i].room >= 0 && sets[i].taken >= sets[i].room; });
    draws = surplus;
  }
  return draws;
}

}  // namespace

std::vector<inventory::ItemStack> choose_drop_sets(std::span<const DropSet> sets, std::int64_t allowance,
                                                   std::int32_t level,
                                                   const std::function<bool(const DropSetType&)>& schedule_matches) {
  std::vector<inventory::ItemStack> result;
  ChoiceScratch& scratch = choice_scratch();
  std::vector<Candidate>& state = scratch.sets;
  state.assign(sets.size(), Candidate{});
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const DropSet& set = sets[i];
    state[i].weight = static_cast<std::uint64_t>(std::max<std::int32_t>(set.chance, 0));
    state[i].limit = set.limit < 0 ? -1 : set.limit;
    state[i].scheduled = (set.level == 0 || set.level == level) && set.cost > 0 && schedule_matches(set.type);
  }
  // The choices come in rounds: while every candidate stays affordable
  // whatever is drawn (the allowance holds `draws` of the dearest), those
  // draws are one multinomial draw over the candidates rather than one
  // weighted choice each. With one cost for all sets a death takes one round
  // however large its allowance; every round either spends all but less
  // than the dearest cost or fills a set's limit.
  std::vector<std::size_t>& candidates = scratch.candidates;
  while (allowance >= 1) {
    candidates.clear();
    std::int64_t dearest = 0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      Candidate& set = state[i];
      const bool within_limit = set.limit < 0 || set.picks < set.limit;
      set.taken = 0;
      if (!set.scheduled || !within_limit || sets[i].cost > allowance || set.weight == 0) continue;
      set.room = set.limit < 0 ? -1 : set.limit - set.picks;
      candidates.push_back(i);
      dearest = std::max<std::int64_t>(dearest, sets[i].cost);
    }
    if (candidates.empty()) break;
    const std::int64_t unplaced = draw_counts(allowance / dearest, candidates, state);
    std::int64_t spent = 0;
    for (std::size_t i = 0; i < sets.size(); ++i) {
      state[i].picks += state[i].taken;
      spent += state[i].taken * sets[i].cost;
    }
    allowance -= spent;
    // No set was left to take a draw: choosing is over.
    if (unplaced > 0 && spent == 0) break;
  }
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (state[i].picks > 0) append_chosen(result, sets[i], static_cast<std::uint64_t>(state[i].picks));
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
