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

}  // namespace

std::span<const prefab::PrefabEntry> door_prefabs() { return kDoorEntries; }

}  // namespace velmoran::entities
