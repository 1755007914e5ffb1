/*
 * Checks which collision groups interact, first through the mask rule alone and then through
 * contacts in a physics world. One table of expected pairs serves both, so the rule and the
 * simulation can't drift apart unnoticed. Hand-made masks cover the whitelist and blacklist cases
 * that the named kinds don't single out, and a last group of cases covers reading kinds from text.
 */
#include "modules/physics/collision_groups.h"

#include <gtest/gtest.h>

#include "modules/physics/world.h"

namespace velmoran::modules::physics {
namespace collision_groups_cases {

using K = CollisionGroupKind;

// The order sets both the rows and the columns of the table below, so a kind moved here must move
// there too. The table has to stay symmetric, because interaction does not depend on which side
// comes first.
constexpr std::array<K, 8> kAllKinds{K::DefaultGroup, K::StaticGroup, K::StaticOptimizedGroup, K::ItemsGroup,
                                     K::GroundGroup,  K::BulletGroup, K::ZeroGroup,            K::ScaffoldGroup};

// Which kinds interact with which, as the game's content relies on it.
// Row = kind, columns in kAllKinds order.
constexpr bool kInteracts[8][8] = {
    //          def    sta    sto    itm    gnd    bul    zer    scf
    /*def*/ {true, true, true, false, true, true, false, false},
    /*sta*/ {true, true, false, true, true, true, false, false},
    /*sto*/ {true, false, false, true, true, true, false, false},
    /*itm*/ {false, true, true, true, false, false, false, false},
    /*gnd*/ {true, true, true, false, true, false, false, false},
    /*bul*/ {true, true, true, false, false, false, false, true},
    /*zer*/ {false, false, false, false, false, false, false, false},
    /*scf*/ {false, false, false, false, false, true, false, false},
};

TEST(CollisionGroups, MatrixOfKindsFollowsTheMaskRule) {
  // All 64 ordered pairs are tried, so each mixed pair is checked both ways round.
  for (std::size_t a = 0; a < 8; ++a) {
    for (std::size_t b = 0; b < 8; ++b) {
      const auto ga = collision_groups_for(kAllKinds[a]);
      const auto gb = collision_groups_for(kAllKinds[b]);
      EXPECT_EQ(groups_interact(ga, gb), kInteracts[a][b])
          << collision_group_kind_name(kAllKinds[a]) << " vs " << collision_group_kind_name(kAllKinds[b]);
    }
  }
}

TEST(CollisionGroups, BlacklistAndWhitelistEachDecideOnTheirOwn) {
  struct Case {
    const char* what;
    CollisionGroups a, b;
    bool interacts;
  };
  // The masks are membership, whitelist and blacklist. Each side's membership must meet the
  // other's whitelist and miss its blacklist. In the second case b whitelists only 0x4 while a is
  // in 0x1, so one side refuses and that settles it.
  const Case cases[] = {
      {"mutual whitelist", {0x1, 0x2, 0}, {0x2, 0x1, 0}, true},
      {"only one side whitelists", {0x1, 0x2, 0}, {0x2, 0x4, 0}, false},
      {"blacklist on a wins over whitelist", {0x1, 0x2, 0x2}, {0x2, 0x1, 0}, false},
      {"blacklist on b wins over whitelist", {0x1, 0x2, 0}, {0x2, 0x1, 0x1}, false},
      {"no membership", {0x0, kAllGroups, 0}, {0x1, kAllGroups, 0}, false},
      {"query groups see an ordinary collider", kQueryAllGroups, {0x8, 0x1, 0}, true},
      {"query groups never see a collider that blacklists all", kQueryAllGroups, {0x40, kAllGroups, 0x7F}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(groups_interact(c.a, c.b), c.interacts) << c.what;
    EXPECT_EQ(groups_interact(c.b, c.a), c.interacts) << c.what << " (swapped)";
  }
}

TEST(CollisionGroups, ParsesNamesInAnyCase) {
  struct Case {
    std::string_view text;
    std::optional<K> kind;
  };
  // The whole name has to match apart from case: a shortened name, an empty text or a leading
  // space is refused, as nothing is trimmed.
  const Case cases[] = {
      {"defaultgroup", K::DefaultGroup},   {"DefaultGroup", K::DefaultGroup}, {"DEFAULTGROUP", K::DefaultGroup},
      {"StaticOptimizedGroup", K::StaticOptimizedGroup}, {"scaffoldgroup", K::ScaffoldGroup},
      {"zerogroup", K::ZeroGroup},         {"", std::nullopt},                {"default", std::nullopt},
      {" defaultgroup", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = parse_collision_group_kind(c.text);
    if (c.kind) {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(*parsed, *c.kind) << c.text;
    } else {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error(), "no match");
    }
  }
}

// The same matrix must hold inside the physics world: two overlapping moving
// bodies of each pair of kinds touch exactly when the kinds interact.
TEST(CollisionGroups, WorldContactsFollowTheMatrix) {
  for (std::size_t a = 0; a < 8; ++a) {
    for (std::size_t b = 0; b < 8; ++b) {
      // A fresh world for each pair ensures that a contact event can only come from these two
      // bodies.
      PhysicsWorld world;
      const auto ba = world.insert_body({.position = {0, 0}});
      // The centres are 0.5 apart, so the circles overlap from the start and only their groups can
      // keep them from touching.
      const auto bb = world.insert_body({.position = {0.5f, 0}});
      world.attach_collider(ba, {CollisionShape::circle(1), {}, collision_groups_for(kAllKinds[a]), false});
      world.attach_collider(bb, {CollisionShape::circle(1), {}, collision_groups_for(kAllKinds[b]), false});
      // Contacts are read after one step, which is enough because the bodies need not move to
      // meet.
      world.step(0.05f);
      const bool touched = !world.contact_events().empty();
      EXPECT_EQ(touched, kInteracts[a][b])
          << collision_group_kind_name(kAllKinds[a]) << " vs " << collision_group_kind_name(kAllKinds[b]);
    }
  }
}

}  // namespace collision_groups_cases
}  // namespace velmoran::modules::physics
