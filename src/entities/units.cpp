/*
 * Defines the eight unit rows and hands them out as one table checked at compile time. Each row
 * pairs a component set from the header with its code and the shared minimap entry; the three
 * guarding rows add the interaction record and a preset that sets hold_position in their bundle.
 */
#include "entities/units.h"

namespace velmoran::entities {
namespace {

// Every unit is listed under the mercenary's icon, with no flag.
constexpr modules::minimap::MinimapComponent kUnitMinimap{.icon = entity_type_code(EntityType::Mercenary)};

// The guarding kinds switch between guarding and following, only for the
// player who is their parent.
constexpr modules::interaction::InteractComponent kUnitSwitch{.enabled = 1,
                                                              .access = modules::interaction::InteractAccess::Owner,
                                                              .kind = modules::interaction::InteractKind::UnitState,
                                                              .extra = 0};

// A guarding kind starts with its post as its anchor.
template <class Bundle>
void keeps_post(Bundle& bundle) {
  // The lookup goes by type, so this compiles only for a bundle that holds a
  // UnitBehaviorComponent; unit_set::Character brings one to all eight kinds.
  std::get<modules::ai_unit::UnitBehaviorComponent>(bundle).hold_position = true;
}

constexpr prefab::Kind<MercenarySet> kMercenary{.code = EntityType::Mercenary, .minimap = kUnitMinimap};
// The preset is instantiated for each guarding kind separately, since their extra components make
// the three bundles different types.
constexpr prefab::Kind<GuardSet> kGuard{.code = EntityType::Guard,
                                        .minimap = kUnitMinimap,
                                        .interact = kUnitSwitch,
                                        .preset = &keeps_post<GuardSet::Bundle>};
// No interaction record here: ArcherSet has no InteractComponent to take it, unlike GuardArcherSet
// below.
constexpr prefab::Kind<ArcherSet> kArcher{.code = EntityType::Archer, .minimap = kUnitMinimap};
constexpr prefab::Kind<GuardArcherSet> kGuardArcher{.code = EntityType::GuardArcher,
                                                    .minimap = kUnitMinimap,
                                                    .interact = kUnitSwitch,
                                                    .preset = &keeps_post<GuardArcherSet::Bundle>};
// The two shadow kinds carry the same components; their sets differ only in whether the day and
// light damage pair stands after the place components or before them.
constexpr prefab::Kind<Shadow1UnitSet> kShadow1Unit{.code = EntityType::Shadow1Unit, .minimap = kUnitMinimap};
constexpr prefab::Kind<Shadow2UnitSet> kShadow2Unit{.code = EntityType::Shadow2Unit, .minimap = kUnitMinimap};
constexpr prefab::Kind<WolfUnitSet> kWolfUnit{.code = EntityType::WolfUnit, .minimap = kUnitMinimap};
constexpr prefab::Kind<WallBreakerSet> kWallBreaker{.code = EntityType::WallBreaker,
                                                    .minimap = kUnitMinimap,
                                                    .interact = kUnitSwitch,
                                                    .preset = &keeps_post<WallBreakerSet::Bundle>};

constexpr prefab::PrefabEntry kUnitEntries[] = {
    prefab::entry<kMercenary>(),   prefab::entry<kGuard>(),       prefab::entry<kArcher>(),
    prefab::entry<kGuardArcher>(), prefab::entry<kShadow1Unit>(), prefab::entry<kShadow2Unit>(),
    prefab::entry<kWolfUnit>(),    prefab::entry<kWallBreaker>()};
// Order counts as well as membership: swapping kGuard and kArcher in the table would stop the
// build.
static_assert(prefab::rows_make(kUnitEntries, families::kUnits),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> unit_prefabs() { return kUnitEntries; }

}  // namespace velmoran::entities
