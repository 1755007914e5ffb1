// Platforms: the list of platforms a character stands on follows the sensor
// overlaps and forgets platforms that die; other entities keep no list.
#include "modules/platform/systems/platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "modules/devices/device_world.h"

namespace velmoran::modules::platform {
namespace platform_cases {

using environment::PlatformInstigatorComponent;

class Platforms : public testing::DeviceWorld {
 public:
  PlatformSystem system;

  Platforms() { ecs::ensure_access<PlatformSystem>(world); }

  ecs::Entity platform(Vec2 at) {
    const ecs::Entity e = entity(at);
    sensor_area(e, at, 0.5f);
    world.insert(e, PlatformComponent{});
    return e;
  }

  ecs::Entity character(Vec2 at) {
    const ecs::Entity e = walker(at);
    world.insert(e, PlatformInstigatorComponent{});
    return e;
  }

  const std::vector<ecs::Entity>& standing_on(ecs::Entity e) {
    return world.get<PlatformInstigatorComponent>(e)->platforms;
  }

  void tick() {
    physics();
    system.run(world);
  }
};

TEST(Platforms, ListFollowsTheOverlapAndForgetsDestroyedPlatforms) {
  Platforms w;
  const ecs::Entity left = w.platform({0, 0});
  const ecs::Entity right = w.platform({1.2f, 0});
  const ecs::Entity archer = w.character({0, 5});
  const ecs::Entity sheep = w.walker({1.2f, 5});  // no instigator record
  w.tick();
  EXPECT_TRUE(w.standing_on(archer).empty());

  w.move(archer, {0.6f, 0});  // over both
  w.move(sheep, {1.2f, 0});
  w.tick();
  EXPECT_THAT(w.standing_on(archer), ::testing::UnorderedElementsAre(left, right));
  EXPECT_FALSE(w.world.has<PlatformInstigatorComponent>(sheep));

  w.move(archer, {-0.5f, 0});  // off the right one
  w.tick();
  EXPECT_EQ(w.standing_on(archer), std::vector<ecs::Entity>{left});

  // Destroyed underfoot: no event reports it, the next run drops it.
  w.world.delete_entity(left);
  w.world.maintain();
  w.system.run(w.world);
  EXPECT_TRUE(w.standing_on(archer).empty());
}

TEST(Platforms, FarOffCentreIsDroppedUntilANewOverlapBegins) {
  Platforms w;
  const ecs::Entity wide = w.entity({0, 0});
  w.sensor_area(wide, {0, 0}, 4.0f);
  w.world.insert(wide, PlatformComponent{});
  const ecs::Entity archer = w.character({0, 10});
  w.tick();
  w.move(archer, {1.0f, 0});
  w.tick();
  EXPECT_EQ(w.standing_on(archer), std::vector<ecs::Entity>{wide});
  w.move(archer, {2.5f, 0});  // still over it, but 2.5 from its centre
  w.tick();
  EXPECT_TRUE(w.standing_on(archer).empty());
  w.move(archer, {1.0f, 0});  // no new overlap event: stays forgotten
  w.tick();
  EXPECT_TRUE(w.standing_on(archer).empty());
}

}  // namespace platform_cases
}  // namespace velmoran::modules::platform
