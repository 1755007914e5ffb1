/*
 * Defines the resource kinds and lists them in one compile-time table, handed out as a span. Kinds
 * with the standard component set come from one variable template, while the others are named
 * constants because their set or minimap entry differs. The table's order is checked against the
 * family's list during compilation.
 */
#include "entities/resources.h"

#include "entities/prefab/steps.h"

namespace velmoran::entities {
namespace {

using K = EntityType;

// The standard kinds differ only in their code.
template <EntityType code>
constexpr prefab::Kind<StandardResourceSet> kStandard{.code = code};

// Its own entry, listed only while it is night.
constexpr prefab::Kind<MinimapResourceSet> kDiamond{
    .code = K::Diamond,
    .minimap = {.icon = entity_type_code(K::Diamond), .global = true, .night_only = true},
};
// This kind and the next three set only their code; what sets them apart is the component set in
// the template argument.
constexpr prefab::Kind<ContactResourceSet> kCactus{.code = K::Cactus};
constexpr prefab::Kind<BushSet> kBush{.code = K::Bush};
constexpr prefab::Kind<DesertBushSet> kDesertBush{.code = K::DesertBush};
constexpr prefab::Kind<IceSet> kIce{.code = K::Ice};
// Its own entry, always listed.
constexpr prefab::Kind<BigHolidayTreeSet> kBigHolidayTree{
    .code = K::BigHolidayTree,
    .minimap = {.icon = entity_type_code(K::BigHolidayTree), .global = true},
};

// Naming kStandard<K::Tree> is what creates that kind, so a further standard resource needs no
// constant of its own, only a row here and its place in the family's list. Thirteen standard rows
// come first, then six special ones.
constexpr prefab::PrefabEntry kResourceEntries[] = {
    prefab::entry<kStandard<K::Tree>>(),          prefab::entry<kStandard<K::Stone>>(),
    prefab::entry<kStandard<K::GoldStone>>(),     prefab::entry<kStandard<K::SnowTree>>(),
    prefab::entry<kStandard<K::SnowStone>>(),     prefab::entry<kStandard<K::SnowGoldStone>>(),
    prefab::entry<kStandard<K::HolidayTree>>(),   prefab::entry<kStandard<K::TimeriteStone>>(),
    prefab::entry<kStandard<K::DeadTree>>(),      prefab::entry<kStandard<K::CopperStone>>(),
    prefab::entry<kStandard<K::TinStone>>(),      prefab::entry<kStandard<K::BlackFern>>(),
    prefab::entry<kStandard<K::SnowTree2>>(),     prefab::entry<kDiamond>(),
    prefab::entry<kCactus>(),                     prefab::entry<kBush>(),
    prefab::entry<kDesertBush>(),                 prefab::entry<kIce>(),
    prefab::entry<kBigHolidayTree>(),
};
static_assert(prefab::rows_make(kResourceEntries, families::kResources),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

// The view covers static storage, so callers may keep it.
std::span<const prefab::PrefabEntry> resource_prefabs() { return kResourceEntries; }

}  // namespace velmoran::entities
