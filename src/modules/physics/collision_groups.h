#pragma once
// Collision groups decide which colliders may touch or notice each other.
// Each collider belongs to some of the 30 groups, lists the groups it may
// interact with and the groups it never interacts with.
#include <array>
#include <cstdint>
#include <string_view>

#include "utils/expected.h"

namespace velmoran::modules::physics {

inline constexpr std::uint32_t kAllGroups = 0x3FFFFFFF;

struct CollisionGroups {
  std::uint32_t membership = 0;
  std::uint32_t whitelist = 0;
  std::uint32_t blacklist = 0;

  friend constexpr bool operator==(const CollisionGroups&, const CollisionGroups&) = default;
};

// Both sides must accept each other and neither may exclude the other.
constexpr bool groups_interact(const CollisionGroups& a, const CollisionGroups& b) {
  return (a.membership & b.blacklist) == 0 && (b.membership & a.blacklist) == 0 &&
         (a.membership & b.whitelist) != 0 && (b.membership & a.whitelist) != 0;
}

// The groups that queries use to see every collider that interacts with anything.
inline constexpr CollisionGroups kQueryAllGroups{kAllGroups, kAllGroups, 0};

enum class CollisionGroupKind : std::uint8_t {
  DefaultGroup = 0,
  StaticGroup = 1,
  StaticOptimizedGroup = 2,
  ItemsGroup = 3,
  GroundGroup = 4,
  BulletGroup = 5,
  ZeroGroup = 6,
  ScaffoldGroup = 7,
};

inline constexpr std::size_t kCollisionGroupKindCount = 8;

// The settings name of a kind ("defaultgroup", ...).
std::string_view collision_group_kind_name(CollisionGroupKind kind);

// A copy of the kind's masks.
CollisionGroups collision_groups_for(CollisionGroupKind kind);

// Case-insensitive match against the eight names; "no match" otherwise.
Expected<CollisionGroupKind> parse_collision_group_kind(std::string_view text);

}  // namespace velmoran::modules::physics
