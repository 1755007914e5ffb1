/*
 * Keeps the names and masks of the collision kinds in one table indexed by the enum's numeric
 * value. Lookups by kind index it directly, while parsing searches the names and casts the row
 * number back to a kind, so the rows must stay in enum order.
 */
#include "modules/physics/collision_groups.h"

#include <string>

namespace velmoran::modules::physics {
namespace {

struct KindEntry {
  std::string_view name;
  CollisionGroups groups;
};

// The masks are fixed by the game's content: which kinds push, block or hit which.
constexpr std::array<KindEntry, kCollisionGroupKindCount> kKinds{{
    {"defaultgroup", {0x01, 0x37, 0}},
    {"staticgroup", {0x02, 0x3F, 0}},
    {"staticoptimizedgroup", {0x04, 0x39, 0}},
    {"itemsgroup", {0x08, 0x0E, 0}},
    {"groundgroup", {0x10, 0x17, 0}},
    {"bulletgroup", {0x20, 0x47, 0}},
    {"zerogroup", {0x40, kAllGroups, 0x7F}},
    {"scaffoldgroup", {0x40, 0x22, 0}},
}};

}  // namespace

std::string_view collision_group_kind_name(CollisionGroupKind kind) {
  // The index is not range-checked, so the kind must be one of the enumerators.
  return kKinds[static_cast<std::size_t>(kind)].name;
}

CollisionGroups collision_groups_for(CollisionGroupKind kind) {
  return kKinds[static_cast<std::size_t>(kind)].groups;
}

Expected<CollisionGroupKind> parse_collision_group_kind(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Folds ASCII letters only, whatever the locale; table names must be lower case to match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i].name == lower) return static_cast<CollisionGroupKind>(i);
  }
  return fail("no match");
}

}  // namespace velmoran::modules::physics
