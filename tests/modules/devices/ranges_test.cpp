// The reach of each device, with the lists built directly: an entry just
// inside the range stays, one at exactly the range is dropped without any
// contact event (portals and platforms 2.0, pads 3.0, doors 6.0).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "modules/autodoors/systems/auto_doors.h"
#include "modules/boostpad/systems/boostpad.h"
#include "modules/devices/device_world.h"
#include "modules/platform/systems/platform.h"
#include "modules/portal/systems/portal.h"

namespace velmoran::modules {
namespace ranges_cases {

// One device at the origin listing one entity at `distance` on the x axis;
// answers whether the entity is still listed after the device's step.
using Probe = std::function<bool(float distance)>;

template <class System>
struct Fixture : testing::DeviceWorld {
  System system;
  explicit Fixture(double delta = 0.05) : DeviceWorld(delta) { ecs::ensure_access<System>(world); }
};

bool portal_keeps(float d) {
  Fixture<portal::PortaSystem> w;
  w.system.setup(w.world);
  const ecs::Entity portal = w.entity({0, 0});
  const ecs::Entity arrival = w.entity({d, 0});
  w.world.insert(portal, portal::PortalComponent{{arrival}, {}, {}});
  w.world.maintain();
  w.system.run(w.world);
  return w.world.get<portal::PortalComponent>(portal)->arrivals.size() == 1;
}

bool platform_keeps(float d) {
  Fixture<platform::PlatformSystem> w;
  const ecs::Entity platform = w.entity({d, 0});
  w.world.insert(platform, platform::PlatformComponent{});
  const ecs::Entity rider = w.entity({0, 0});
  w.world.insert(rider, environment::PlatformInstigatorComponent{{platform}});
  w.world.maintain();
  w.system.run(w.world);
  return w.world.get<environment::PlatformInstigatorComponent>(rider)->platforms.size() == 1;
}

bool pad_keeps(float d) {
  Fixture<boostpad::BoostPadSystem> w;
  const ecs::Entity rider = w.entity({d, 0});
  const ecs::Entity pad = w.entity({0, 0});
  w.world.insert(pad, environment::BoostPadComponent{{rider}, 1.0f, 0.0f});
  w.world.maintain();
  w.system.run(w.world);
  return w.world.get<environment::BoostPadComponent>(pad)->contacts.size() == 1;
}

bool door_keeps(float d) {
  Fixture<autodoors::AutomaticDoorSystem> w(1.0);  // the pass runs in the first tick
  const ecs::Entity door = w.entity({0, 0});
  const ecs::Entity owner = w.entity({d, 0});
  w.child_of(door, owner);
  w.world.insert(door, interaction::DoorComponent{});
  w.world.insert(door, physics::new_physics_component());
  w.world.insert(door, autodoors::AutomaticDoorComponent{{owner}, 0.0});
  w.world.maintain();
  w.system.run(w.world);
  return w.world.get<autodoors::AutomaticDoorComponent>(door)->visitors.size() == 1;
}

TEST(DeviceRanges, JustInsideStaysAtTheRangeIsDropped) {
  struct Case {
    const char* device;
    Probe keeps;
    float range;
  };
  const Case cases[] = {
      {"portal arrivals", portal_keeps, 2.0f},
      {"platforms stood on", platform_keeps, 2.0f},
      {"pad contacts", pad_keeps, 3.0f},
      {"door visitors", door_keeps, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_TRUE(c.keeps(c.range - 0.01f));
    EXPECT_FALSE(c.keeps(c.range));
    EXPECT_FALSE(c.keeps(c.range + 5.0f));
  }
}

}  // namespace ranges_cases
}  // namespace velmoran::modules
