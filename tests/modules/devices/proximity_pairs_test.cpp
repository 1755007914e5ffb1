// The step's proximity pairs shared by the devices: worked out once per step,
// again whenever the events or the colliders they name change, and never
// with the owners of another world's bodies.
#include <gtest/gtest.h>

#include <vector>

#include "modules/devices/device_world.h"
#include "modules/physics/contacts.h"

namespace velmoran::modules::physics {
namespace proximity_pairs_cases {

TEST(ProximityPairs, FollowTheEventsAndTheCollidersTheyName) {
  testing::DeviceWorld w;
  const ecs::Entity area = w.entity({0, 0});
  const BodyHandle sensor = w.sensor_area(area, {0, 0}, 1.0f);
  const ecs::Entity a = w.walker({0.5f, 0});
  const ecs::Entity b = w.walker({-0.5f, 0});
  ProximityPairs shared;
  const auto& owners = w.world.fetch<BodyOwnerMap>();

  w.physics();
  const auto& first = shared.resolve(w.bodies(), owners);
  ASSERT_EQ(first.size(), 2u);
  for (const EntityContact& pair : first) {
    EXPECT_TRUE(pair.started);
    EXPECT_EQ(pair.first == area ? pair.first_body : pair.second_body, sensor);
  }
  const EntityContact* before = first.data();
  EXPECT_EQ(shared.resolve(w.bodies(), owners).data(), before) << "a second reader reuses the pairs";

  // B's body goes: its events name a collider that no longer exists, and the
  // end of its overlap is reported with it.
  w.bodies().remove_body(*w.world.get<PhysicsComponent>(b)->body);
  const auto& after_removal = shared.resolve(w.bodies(), owners);
  ASSERT_EQ(after_removal.size(), 1u);
  EXPECT_TRUE(after_removal[0].first == a || after_removal[0].second == a);

  w.bodies().clear_events();
  EXPECT_TRUE(shared.resolve(w.bodies(), owners).empty());

  w.move(a, {10, 0});
  w.physics();
  const auto& ended = shared.resolve(w.bodies(), owners);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FALSE(ended[0].started);
}

// A new physics world reuses the handles of the old one for other bodies.
TEST(ProximityPairs, AReplacedWorldsBodiesAreLookedUpAfresh) {
  ProximityPairs shared;
  std::vector<ecs::Entity> seen;
  for (int round = 0; round < 2; ++round) {
    testing::DeviceWorld w;
    for (int skip = 0; skip < round; ++skip) w.world.create_entity();  // other entity numbers
    const ecs::Entity area = w.entity({0, 0});
    w.sensor_area(area, {0, 0}, 1.0f);
    w.walker({0, 0});
    w.physics();
    const auto& pairs = shared.resolve(w.bodies(), w.world.fetch<BodyOwnerMap>());
    ASSERT_EQ(pairs.size(), 1u);
    seen.push_back(pairs[0].first == area || pairs[0].second == area ? area : ecs::Entity{});
    EXPECT_EQ(seen.back(), area) << "round " << round;
  }
  EXPECT_NE(seen[0], seen[1]);
}

}  // namespace proximity_pairs_cases
}  // namespace velmoran::modules::physics
