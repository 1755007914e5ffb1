#include "entities/stations.h"

#include "entities/prefab/placed_steps.h"
#include "entities/prefab/steps.h"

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

constexpr prefab::PrefabEntry kStationEntries[] = {prefab::entry<kBonfire>(), prefab::entry<kFurnace>(),
                                            prefab::entry<kFreezer>(), prefab::entry<kWoodenPlate>()};

}  // namespace

std::span<const prefab::PrefabEntry> station_prefabs() { return kStationEntries; }

}  // namespace velmoran::entities
