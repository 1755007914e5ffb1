#pragma once
// What hurt a player most: the weapon hits its statistics collector still
// holds, summed per pair of item kinds.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "modules/progression/components.h"

namespace velmoran::modules::progression {

struct DamageSource {
  inventory::ItemType item = inventory::kNoItem;
  inventory::ItemType second_item = inventory::kNoItem;
  float damage = 0.0f;
};

// The held hits summed per (item, second item), largest total first (equal
// totals in the order the pair was first hit), at most `limit` entries.
inline std::vector<DamageSource> top_damage_sources(const StatisticsCollectorComponent& collector, std::size_t limit) {
  std::vector<DamageSource> sources;
  for (const RecentHit& hit : collector.recent_hits) {
    auto same = std::find_if(sources.begin(), sources.end(), [&](const DamageSource& s) {
      return s.item == hit.item && s.second_item == hit.second_item;
    });
    if (same == sources.end()) {
      sources.push_back(DamageSource{hit.item, hit.second_item, hit.damage});
    } else {
      same->damage += hit.damage;
    }
  }
  std::stable_sort(sources.begin(), sources.end(),
                   [](const DamageSource& a, const DamageSource& b) { return a.damage > b.damage; });
  if (sources.size() > limit) sources.resize(limit);
  return sources;
}

}  // namespace velmoran::modules::progression
