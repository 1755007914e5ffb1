/*
 * Defines the thirteen floor kinds as rows over the one FloorSet and publishes them through
 * floor_prefabs. There is no build or spawn function for a single floor here; the rows are the
 * only way out of this source.
 */
#include "entities/floors.h"

#include "entities/prefab/steps.h"

namespace velmoran::entities {
namespace {

// Only the code is set, so every other option of the kind keeps its default, unlike the ball among
// the gadgets, which adds an interaction and a fix step. The constants must be constexpr because
// prefab::entry takes them as template arguments.
constexpr prefab::Kind<FloorSet> kFloor{.code = EntityType::Floor};
constexpr prefab::Kind<FloorSet> kDecorativeFloor1{.code = EntityType::DecorativeFloor1};
constexpr prefab::Kind<FloorSet> kDecorativeFloor2{.code = EntityType::DecorativeFloor2};
constexpr prefab::Kind<FloorSet> kDecorativeFloor3{.code = EntityType::DecorativeFloor3};
constexpr prefab::Kind<FloorSet> kDecorativeFloor4{.code = EntityType::DecorativeFloor4};
constexpr prefab::Kind<FloorSet> kDecorativeFloor5{.code = EntityType::DecorativeFloor5};
constexpr prefab::Kind<FloorSet> kDecorativeFloor6{.code = EntityType::DecorativeFloor6};
constexpr prefab::Kind<FloorSet> kDecorativeFloorHalloween1{.code = EntityType::DecorativeFloorHalloween1};
constexpr prefab::Kind<FloorSet> kDecorativeFloorHalloween2{.code = EntityType::DecorativeFloorHalloween2};
constexpr prefab::Kind<FloorSet> kDecorativeFloorChristmas1{.code = EntityType::DecorativeFloorChristmas1};
constexpr prefab::Kind<FloorSet> kDecorativeFloorChristmas2{.code = EntityType::DecorativeFloorChristmas2};
constexpr prefab::Kind<FloorSet> kDecorativeFloorChristmas3{.code = EntityType::DecorativeFloorChristmas3};
constexpr prefab::Kind<FloorSet> kDecorativeFloorChristmas4{.code = EntityType::DecorativeFloorChristmas4};

constexpr prefab::PrefabEntry kFloorEntries[] = {
    prefab::entry<kFloor>(),
    prefab::entry<kDecorativeFloor1>(),
    prefab::entry<kDecorativeFloor2>(),
    prefab::entry<kDecorativeFloor3>(),
    prefab::entry<kDecorativeFloor4>(),
    prefab::entry<kDecorativeFloor5>(),
    prefab::entry<kDecorativeFloor6>(),
    prefab::entry<kDecorativeFloorHalloween1>(),
    prefab::entry<kDecorativeFloorHalloween2>(),
    prefab::entry<kDecorativeFloorChristmas1>(),
    prefab::entry<kDecorativeFloorChristmas2>(),
    prefab::entry<kDecorativeFloorChristmas3>(),
    prefab::entry<kDecorativeFloorChristmas4>(),
};
// Catches a decorative floor that was declared above but left out of the array, or put in the
// wrong place, once its code is in families::kFloors.
static_assert(prefab::rows_make(kFloorEntries, families::kFloors),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> floor_prefabs() { return kFloorEntries; }

}  // namespace velmoran::entities
