/*
 * Gathers the door rows defined in entities/doors.h into the family's table, checked against its
 * list of kinds while compiling, and hands it to the factory as a span.
 */
#include "entities/doors.h"

namespace velmoran::entities {
namespace {

constexpr prefab::PrefabEntry kDoorEntries[] = {
    prefab::entry<doors::kWoodDoor>(),
    prefab::entry<doors::kDeadDoor>(),
    prefab::entry<doors::kGoldenDoor>(),
    prefab::entry<doors::kDiamondDoor>(),
    prefab::entry<doors::kTimeriteDoor>(),
};
static_assert(prefab::rows_make(kDoorEntries, families::kDoors),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> door_prefabs() { return kDoorEntries; }

}  // namespace velmoran::entities
