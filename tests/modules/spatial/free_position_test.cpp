#include "modules/spatial/free_position.h"

#include <gtest/gtest.h>

namespace velmoran::modules::spatial {
namespace free_position_cases {

using physics::BodyOwnerMap;
using physics::BodyStatus;
using physics::CollisionGroupKind;
using physics::CollisionShape;
using physics::PhysicsWorld;

const Area kArea{0, 0, 100, 100};

// A fixed sequence of draws, for repeatable candidates.
RandomSource sequence(std::vector<float> units) {
  auto i = std::make_shared<std::size_t>(0);
  return [units, i]() { return static_cast<std::uint32_t>(units[(*i)++ % units.size()] * 16777216.0f) << 8; };
}

class FreePositionTest : public ::testing::Test {
 protected:
  physics::BodyHandle wall(Vec2 at, float half, std::optional<ecs::Entity> owner,
                           CollisionGroupKind kind = CollisionGroupKind::StaticGroup) {
    const auto b = world.insert_body({.position = at, .status = BodyStatus::Static});
    world.attach_collider(b, {CollisionShape::rectangle(half, half), {}, physics::collision_groups_for(kind), false});
    if (owner) owners.owners[b] = {physics::BodyMode::Physics, *owner};
    return b;
  }
  PhysicsWorld world;
  BodyOwnerMap owners;
};

TEST_F(FreePositionTest, AreaFreeTestsTheSpotInsideTheAreaAndTheSquare) {
  wall({50, 50}, 1, ecs::Entity{1, 1});
  wall({80, 80}, 1, std::nullopt, CollisionGroupKind::ZeroGroup);
  struct Case {
    const char* what;
    Vec2 spot;
    float radius;
    bool free;
  };
  const Case cases[] = {
      {"open ground", {20, 20}, 1, true},
      {"on the left edge", {0, 20}, 1, false},
      {"square reaching out of the area is fine here", {0.5f, 20}, 5, true},
      {"square touches the wall", {53, 50}, 2, false},
      {"square just misses the wall", {53.1f, 50}, 2, true},
      {"a zero-group collider counts for nothing", {80, 80}, 2, true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_area_free(c.spot, c.radius, kArea, world), c.free) << c.what;
}

TEST_F(FreePositionTest, RandomCandidatesFollowTheIgnoreRules) {
  const ecs::Entity ignored{1, 1};
  const ecs::Entity tagged{2, 1};
  const ecs::Entity other{3, 1};
  auto tag_of = [&](ecs::Entity e) { return e == tagged; };
  struct Case {
    const char* what;
    std::optional<ecs::Entity> owner;
    bool found;
  };
  const Case cases[] = {
      {"ignored entity", ignored, true},
      {"entity with an ignored tag", tagged, true},
      {"other entity", other, false},
      {"map wall without owner still blocks", std::nullopt, false},
  };
  for (const auto& c : cases) {
    PhysicsWorld fresh;
    world = std::move(fresh);
    owners = {};
    wall({50, 50}, 3, c.owner);
    const std::vector<ecs::Entity> ignore{ignored};
    // Spread 0: every attempt is the start spot itself, blocked in the first test.
    const auto spot = find_free_position({50, 50}, 0, 1, 3, kArea, world, owners, ignore, tag_of);
    EXPECT_EQ(spot.has_value(), c.found) << c.what;
    if (spot) { EXPECT_EQ(*spot, (Vec2{50, 50})) << c.what; }
  }
}

TEST_F(FreePositionTest, AttemptsDrawXThenYAndNeedTheWholeSquareInside) {
  wall({50, 50}, 3, ecs::Entity{3, 1});
  // First attempt: u1 = 1.0 - tiny, u2 = 0.5 -> x = 50 + ~10 (free), y = 50.
  const auto spot = find_free_position({50, 50}, 10, 1, 5, kArea, world, owners, {}, {}, sequence({0.999f, 0.5f}));
  ASSERT_TRUE(spot);
  EXPECT_NEAR(spot->x, 59.98f, 0.01f);
  EXPECT_NEAR(spot->y, 50.0f, 0.01f);

  // Candidates whose square leaves the area are rejected; all attempts used up.
  EXPECT_FALSE(find_free_position({50, 50}, 60, 1, 4, kArea, world, owners, {}, {}, sequence({0.0f, 0.5f})));
  // An area too small for the square never yields a candidate.
  EXPECT_FALSE(find_free_position({50, 50}, 0, 5, 10, Area{45, 45, 9, 9}, world, owners, {}, {}));
  // No attempts: only the start spot is tested.
  EXPECT_FALSE(find_free_position({50, 50}, 10, 1, 0, kArea, world, owners, {}, {}));
  EXPECT_EQ(find_free_position({10, 10}, 10, 1, 0, kArea, world, owners, {}, {}), (Vec2{10, 10}));
}

}  // namespace free_position_cases
}  // namespace velmoran::modules::spatial
