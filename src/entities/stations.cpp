#include "entities/stations.h"

#include "entities/prefab/placed_steps.h"
#include "entities/prefab/steps.h"
#include "entities/prefab/storage_steps.h"

namespace velmoran::entities {
namespace {

using modules::interaction::InteractAccess;
using modules::interaction::InteractKind;

// Every player may fuel a station.
constexpr modules::interaction::InteractComponent kFuelling{
    .enabled = 1, .access = InteractAccess::Anyone, .kind = InteractKind::Consumer, .extra = 0};
// Only the plate's owner writes its text.
constexpr modules::interaction::InteractComponent kLabelling{
    .enabled = 1, .access = InteractAccess::Owner, .kind = InteractKind::Label, .extra = 0};

// Bonfire and furnace differ only in their code (and their section).
constexpr prefab::Kind<StationSet<modules::environment::HeatComponent>> kBonfire{.code = EntityType::Bonfire,
                                                                                  .interact = kFuelling};
constexpr prefab::Kind<StationSet<modules::environment::HeatComponent>> kFurnace{.code = EntityType::Furnace,
                                                                                  .interact = kFuelling};
// The freezer's cold has no setting: it reads no ".temperature" key.
constexpr prefab::Kind<StationSet<modules::environment::ColdComponent>> kFreezer{.code = EntityType::Freezer,
                                                                                  .interact = kFuelling};
constexpr prefab::Kind<PlateSet> kWoodenPlate{.code = EntityType::WoodenPlate, .interact = kLabelling};

// A work station opens like a chest; the premium box only for the players
// related to it.
constexpr modules::interaction::InteractComponent kOpenToAnyone{
    .enabled = 1, .access = InteractAccess::Anyone, .kind = InteractKind::Chest, .extra = 0};
constexpr modules::interaction::InteractComponent kOpenToRelated{
    .enabled = 1, .access = InteractAccess::Related, .kind = InteractKind::Chest, .extra = 0};

// Its one slot is all a work station holds.
template <class Bundle>
void one_slot(Bundle& bundle) {
  std::get<modules::inventory::ChestTemplate>(bundle).grid = modules::inventory::NewChestGrid{1};
}

constexpr prefab::Kind<WorkStationSet<modules::crafting::RepairComponent>> kRepairBox{
    .code = EntityType::RepairBox, .interact = kOpenToAnyone, .preset = &one_slot<RepairBoxBundle>};
constexpr prefab::Kind<WorkStationSet<modules::crafting::RepairComponent>> kPremiumRepairBox{
    .code = EntityType::PremiumRepairBox, .interact = kOpenToRelated, .preset = &one_slot<RepairBoxBundle>};
constexpr prefab::Kind<WorkStationSet<modules::crafting::SmelterComponent>> kSmelter{
    .code = EntityType::Smelter, .interact = kOpenToAnyone, .preset = &one_slot<SmelterBundle>};

constexpr prefab::PrefabEntry kStationEntries[] = {
    prefab::entry<kBonfire>(),   prefab::entry<kFurnace>(),          prefab::entry<kFreezer>(),
    prefab::entry<kWoodenPlate>(), prefab::entry<kRepairBox>(),      prefab::entry<kPremiumRepairBox>(),
    prefab::entry<kSmelter>(),
};
static_assert(prefab::rows_make(kStationEntries, families::kStations),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> station_prefabs() { return kStationEntries; }

}  // namespace velmoran::entities
