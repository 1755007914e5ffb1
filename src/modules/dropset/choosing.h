#pragma once
// How a death's allowance is spent on drop sets: which sets may be chosen
// now, how much a death is worth, the weighted choice itself and the rare
// crate a killed enemy may add. Every draw comes from the running thread's
// generator (utils/random.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/gameevents/components.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::dropset {

// True when a set of this schedule may be chosen at the hour of `day` with
// the events of `events` running. Day is strictly between the night's end and
// start; night is at or after its start or at or before its end. An event
// schedule needs a running event of the same kind (and, for the kinds with a
// multiplier, the same multiplier).
bool drop_set_schedule_matches(const DropSetType& type, const environment::DayTime& day,
                               const gameevents::EventManager& events);

// The allowance a death at `level` is worth before bonuses: entry level - 1
// of the list, clamped to its ends; 1 for an empty list.
std::int32_t base_allowance(std::span<const std::int32_t> allowance, std::int32_t level);

// What running "increased drop" events add to `base`: floor((c - 1) x base)
// for every such event whose multiplier c is above 1, each held within 32 bits.
std::int64_t event_allowance_increase(const gameevents::EventManager& events, std::int32_t base);

// Spends `allowance` on the sets as this would: while at least 1 remains,
// one set is drawn by weight among the eligible ones (within its limit for
// this death, its schedule matching, its level 0 or `level`, its cost above
// 0 and affordable), its cost is spent and its stacks are given. Choosing
// ends when no set is eligible or every eligible chance is 0; a negative
// chance counts as 0. The draws are made in rounds, one binomial draw per
// set a round (see choosing.cpp), so the work does not grow with the
// allowance: with one cost for all sets, one round. A set chosen n times
// gives, in the order of the sets, each of its stacks n times: as one stack
// of n times the count for a kind that drops merged (more than one to a
// stack, coins excepted), as n copies otherwise.
std::vector<inventory::ItemStack> choose_drop_sets(std::span<const DropSet> sets, std::int64_t allowance,
                                                   std::int32_t level,
                                                   const std::function<bool(const DropSetType&)>& schedule_matches);

// The crate a killed enemy adds, if the roll wins: chance 0.005 (0.015 while
// a crate hunt runs), then golden, silver, bronze and, during Christmas,
// holiday crates by weight (5, 10, 85, 10; during a crate hunt 10, 30, 60, 30).
std::optional<inventory::ItemType> roll_crate(bool crate_hunt, bool christmas);

}  // namespace velmoran::modules::dropset
