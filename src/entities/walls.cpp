#include "entities/walls.h"

namespace velmoran::entities {
namespace {

constexpr prefab::PrefabEntry kWallEntries[] = {
    prefab::entry<walls::kWoodWall>(),    prefab::entry<walls::kRockWall>(),
    prefab::entry<walls::kGoldWall>(),    prefab::entry<walls::kDiamondWall>(),
    prefab::entry<walls::kDeadWall>(),    prefab::entry<walls::kHolidayTreeBuilding>(),
    prefab::entry<walls::kPremiumWall>(), prefab::entry<walls::kGiftBox>(),
    prefab::entry<walls::kIceWall>(),     prefab::entry<walls::kReflectWall>(),
    prefab::entry<walls::kCactusWall>(),  prefab::entry<walls::kTimeriteWall>(),
};
static_assert(prefab::rows_make(kWallEntries, families::kWalls),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> wall_prefabs() { return kWallEntries; }

}  // namespace velmoran::entities
