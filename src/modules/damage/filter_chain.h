#pragma once
// The damage filters between the damage sources and `damage_receive`, as
// data: one row per filter in the order the schedule runs them, saying
// whether it passes self-inflicted hits untouched, whether it only reads the
// damage list, and whether it makes new hits (kept aside while it runs and
// appended in the order made when it ends).
//
// One runner keeps the rules every filter follows:
//   1. it visits the hits present when the run started, in list order; hits
//      appended by this run are left to the filters after it;
//   2. a row that skips self-inflicted hits (source equals target) never
//      hands one to its step;
//   3. the step changes the visited hit in place and never reorders the list;
//   4. new hits go to `pending` and reach the end of the list, in the order
//      they were made, when the run ends;
//   5. the run records its duration under the system's timer name.
//
// A filter's file then holds only its per-hit step:
//
//   void HatDamageFilterSystem::run(ecs::World& world) {
//     run_damage_filter<filter_rules("hatfilter")>(world, timer_name, pending_,
//         [&](DamageEvent& hit, std::vector<DamageEvent>& pending) { ... });
//   }
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/system_registry.h"
#include "modules/damage/damage_event.h"

namespace velmoran::modules::damage {

// How a filter treats the list; a template argument of the runner.
struct FilterRules {
  // Self-inflicted hits (source and target the same entity) pass untouched.
  bool skips_self_inflicted = false;
  // Reads the list only; may run beside the other readers.
  bool reads_only = false;
  // Makes new hits, appended when its run ends.
  bool has_pending = false;
};

struct FilterChainRow {
  std::string_view dispatcher_name;
  FilterRules rules;
};

// The filters of the chain in run order. The experience, skill, buff and tag
// filters scale; the explosion step sums what hit each explosive; redirect,
// mirror, traps, flammable, light damage, critical, hats, illusion hat,
// shields, the sacrifices filter, ice and web shields follow. The game-mode
// filter and `damage_receive` close it. Like traps, light damage only
// appends hits; the sacrifices filter takes the hits of held sacrifices out
// of the list, so neither goes through the runner below.
inline constexpr std::array<FilterChainRow, 17> kFilterChain = {{
    {"experience_damage_filter", {true, false, false}},
    {"skill_damage_filter", {true, false, false}},
    {"buff_damage_filter", {true, false, false}},
    {"explosions", {false, false, false}},
    {"tag_damage_filter_system", {true, false, false}},
    {"bullet_redirect", {false, false, false}},
    {"mirror_damage_filter", {false, false, true}},
    {"traps", {false, false, false}},
    {"flammable", {false, true, false}},
    {"light_damage", {false, false, false}},
    {"critical", {false, false, false}},
    {"hatfilter", {true, false, true}},
    {"illusionhatsystem", {false, false, false}},
    {"shield_filter", {true, false, true}},
    {"sacrifices_filter", {false, false, false}},
    {"spider_shield", {true, true, false}},
    {"ice_shield", {true, true, false}},
}};

// The rules of a filter; naming no row fails to compile.
consteval FilterRules filter_rules(std::string_view dispatcher_name) {
  for (const FilterChainRow& row : kFilterChain) {
    if (row.dispatcher_name == dispatcher_name) return row.rules;
  }
  throw std::logic_error("not a damage filter");
}

inline bool is_self_inflicted(const DamageEvent& hit) { return hit.from == hit.to; }

// Runs one filter's step over the damage list by the rules above. The step is
// `void(DamageEvent&, std::vector<DamageEvent>& pending)` for a writing row
// (the pending list only for a row that has one; others get an empty list
// they must not fill) and `void(const DamageEvent&)` for a reading row.
// `pending` belongs to the system, so its memory is reused from run to run.
template <FilterRules Row, class Step>
void run_damage_filter(ecs::World& world, std::string_view timer_name, std::vector<DamageEvent>& pending,
                       Step&& step) {
  core::gameworld::timed_run(world, timer_name, [&] {
    pending.clear();
    if constexpr (Row.reads_only) {
      const std::vector<DamageEvent>& events = world.fetch<DamageEvents>().events;
      for (const DamageEvent& hit : events) {
        if (Row.skips_self_inflicted && is_self_inflicted(hit)) continue;
        step(hit);
      }
    } else {
      std::vector<DamageEvent>& events = world.fetch_mut<DamageEvents>().events;
      const std::size_t count = events.size();
      for (std::size_t i = 0; i < count; ++i) {
        DamageEvent& hit = events[i];
        if (Row.skips_self_inflicted && is_self_inflicted(hit)) continue;
        step(hit, pending);
      }
      if constexpr (Row.has_pending) {
        events.insert(events.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
        pending.clear();
      }
    }
  });
}

// A new hit made from a visited one: every field copied (the per-tag factors
// and chance action with their contents), source and target swapped.
inline DamageEvent answer_to(const DamageEvent& hit) {
  DamageEvent answer = hit;
  std::swap(answer.from, answer.to);
  return answer;
}

}  // namespace velmoran::modules::damage
