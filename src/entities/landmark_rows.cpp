#include "entities/landmark_rows.h"

namespace velmoran::entities {
namespace {

using K = EntityType;

// Every kind here shows on the minimap like a wall (where it shows at all);
// only the heartstone's entry is kept from players unrelated to it.
constexpr prefab::Kind<HeartstoneSet> kHeartstone{
    .code = K::Heartstone,
    .minimap = {.icon = 16, .owner_only = true},
};
constexpr prefab::Kind<ForeignHeartStoneSet> kForeignHeartStone{.code = K::ForeignHeartStone};

// The kinds of one set differ only in their code.
template <EntityType code>
constexpr prefab::Kind<ScoreTowerSet> kScoreTower{.code = code};
template <EntityType code>
constexpr prefab::Kind<FarmSet> kFarm{.code = code};
template <EntityType code>
constexpr prefab::Kind<MannequinSet> kMannequin{.code = code};
template <EntityType code>
constexpr prefab::Kind<LampSet> kLamp{.code = code};

constexpr prefab::PrefabEntry kLandmarkEntries[] = {
    prefab::entry<kHeartstone>(),
    prefab::entry<kForeignHeartStone>(),
    prefab::entry<kScoreTower<K::Tower>>(),
    prefab::entry<kScoreTower<K::PremiumTower>>(),
    prefab::entry<kFarm<K::Farm>>(),
    prefab::entry<kFarm<K::ChickenFarm>>(),
    prefab::entry<kMannequin<K::KnightMannequin>>(),
    prefab::entry<kMannequin<K::ArcherMannequin>>(),
    prefab::entry<kLamp<K::Lamp>>(),
    prefab::entry<kLamp<K::PumpkinLamp>>(),
};
static_assert(prefab::rows_make(kLandmarkEntries, families::kLandmarks),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> landmark_prefabs() { return kLandmarkEntries; }

}  // namespace velmoran::entities
