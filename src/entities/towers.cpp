/*
 * Lists the header's tower rows in one constant table, checks it against the family's list at
 * compile time and hands it out as a span.
 */
#include "entities/towers.h"

namespace velmoran::entities {
namespace {

constexpr prefab::PrefabEntry kTowerEntries[] = {
    prefab::entry<towers::kArcherTower>(),    prefab::entry<towers::kStoneArcherTower>(),
    prefab::entry<towers::kSpiderTower>(),    prefab::entry<towers::kSnowballTower>(),
    prefab::entry<towers::kFireballTower>(),  prefab::entry<towers::kFireWatcherTower>(),
    prefab::entry<towers::kPhantomTower>(),
};
static_assert(prefab::rows_make(kTowerEntries, families::kTowers),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const prefab::PrefabEntry> tower_prefabs() { return kTowerEntries; }

}  // namespace velmoran::entities
