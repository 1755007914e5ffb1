// Portals in a small world with real sensor overlaps: pairing under one
// parent (one tick, a third portal, removal, the sibling found last), the
// journey and the way back, travellers that may not travel, and vehicles.
#include "modules/portal/systems/portal.h"

#include <gtest/gtest.h>

#include <vector>

#include "modules/devices/device_world.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::portal {
namespace portal_cases {

class Portals : public testing::DeviceWorld {
 public:
  PortaSystem system;
  ecs::ReaderId travellers;

  Portals() {
    ecs::ensure_access<PortaSystem>(world);
    system.setup(world);
    travellers = world.fetch_mut<ecs::EventChannel<PortalEvent>>().register_reader();
  }

  // A portal at `at` with a sensor of half side `half`, a child of `parent`.
  ecs::Entity portal(ecs::Entity parent, Vec2 at, float half = 0.5f) {
    const ecs::Entity e = entity(at);
    sensor_area(e, at, half);
    world.insert(e, PortalComponent{});
    child_of(e, parent);
    return e;
  }

  const PortalComponent& of(ecs::Entity e) { return *world.get<PortalComponent>(e); }

  void tick() {
    physics();
    system.run(world);
  }

  std::vector<PortalEvent> events() {
    const auto span = world.fetch<ecs::EventChannel<PortalEvent>>().read(travellers);
    return {span.begin(), span.end()};
  }

  // The ids of the RPCEntityTeleported notices queued since the last call.
  std::vector<std::uint64_t> teleported_ids() {
    std::vector<std::uint64_t> ids;
    auto& queue = world.fetch_mut<network::NetworkBroadcastQueue>().items;
    for (auto& item : queue) {
      auto* message = std::get_if<network::AnyMessage>(&item.payload);
      if (message == nullptr) continue;
      if (auto* notice = message->as<protos::RPCEntityTeleported>()) ids.push_back(notice->id);
    }
    queue.clear();
    return ids;
  }
};

TEST(PortalPairing, TwoPortalsMadeInOneTickLinkToEachOther) {
  Portals w;
  const ecs::Entity parent = w.entity({0, 0});
  const ecs::Entity a = w.portal(parent, {-10, 0});
  const ecs::Entity b = w.portal(parent, {10, 0});
  const ecs::Entity loner = w.entity({0, 20});
  w.world.insert(loner, PortalComponent{});  // no parent: stays unlinked
  w.tick();
  EXPECT_EQ(w.of(a).link, b);
  EXPECT_EQ(w.of(b).link, a);
  EXPECT_TRUE(w.of(a).is_enabled.value);
  EXPECT_TRUE(w.of(a).is_enabled.dirty);
  EXPECT_TRUE(w.of(b).is_enabled.value);
  EXPECT_FALSE(w.of(loner).link);
  EXPECT_FALSE(w.of(loner).is_enabled.value);
}

// A third portal stays alone; removing one of the pair disables the other in
// the run that sees the removal; a portal made next to two unlinked siblings
// links both of them to itself and itself to the one found last.
TEST(PortalPairing, ThirdPortalRemovalAndTheSiblingFoundLast) {
  Portals w;
  const ecs::Entity parent = w.entity({0, 0});
  const ecs::Entity a = w.portal(parent, {-10, 0});
  const ecs::Entity b = w.portal(parent, {10, 0});
  w.tick();
  const ecs::Entity c = w.portal(parent, {0, 10});
  w.tick();
  EXPECT_FALSE(w.of(c).link);
  EXPECT_FALSE(w.of(c).is_enabled.value);
  EXPECT_EQ(w.of(a).link, b);
  EXPECT_EQ(w.of(b).link, a);

  w.world.delete_entity(a);
  std::erase(w.world.get_mut<hierarchy::ParentComponent>(parent)->children, a);
  w.tick();
  EXPECT_FALSE(w.of(b).link);
  EXPECT_FALSE(w.of(b).is_enabled.value);
  EXPECT_TRUE(w.of(b).is_enabled.dirty);

  const ecs::Entity d = w.portal(parent, {0, -10});
  w.tick();
  EXPECT_EQ(w.of(b).link, d);
  EXPECT_EQ(w.of(c).link, d);
  EXPECT_EQ(w.of(d).link, c) << "the sibling found last";
  EXPECT_TRUE(w.of(b).is_enabled.value);
  EXPECT_TRUE(w.of(c).is_enabled.value);
  EXPECT_TRUE(w.of(d).is_enabled.value);
}

// The traveller lands on the partner's centre with its velocity, viewers are
// told, and it is not sent back while it still overlaps the partner; once it
// has left, touching the partner takes it back.
TEST(PortalTravel, LandsOnThePartnerAndReturnsOnlyAfterLeaving) {
  Portals w;
  const ecs::Entity parent = w.entity({0, 0});
  const ecs::Entity a = w.portal(parent, {-10, 0});
  const ecs::Entity b = w.portal(parent, {10, 0});
  const ecs::Entity player = w.walker({-10, 5});
  w.with_id(player, 77);
  w.tick();  // linked
  w.teleported_ids();

  // Moving at 2 units a second: the step carries the body 0.1 past the
  // transform, and the body keeps that lead and its velocity on arrival.
  const physics::BodyHandle handle = *w.world.get<physics::PhysicsComponent>(player)->body;
  w.move(player, {-10, 0.2f});
  w.bodies().set_linear_velocity(handle, {2.0f, 0.0f});
  w.tick();
  const auto body = w.bodies().body(handle);
  ASSERT_TRUE(body);
  EXPECT_NEAR(body->position.x, 10.1f, 1e-4f);
  EXPECT_NEAR(body->position.y, 0.0f, 1e-4f);
  EXPECT_NEAR(body->linear_velocity.x, 2.0f, 1e-4f);
  EXPECT_FLOAT_EQ(w.position(player).x, body->position.x);
  EXPECT_FLOAT_EQ(w.position(player).y, body->position.y);
  EXPECT_TRUE(w.world.get<TransformComponent>(player)->position_changed);
  EXPECT_EQ(w.of(b).arrivals, std::vector<ecs::Entity>{player});
  EXPECT_EQ(w.teleported_ids(), std::vector<std::uint64_t>{77});
  EXPECT_EQ(w.events(), (std::vector<PortalEvent>{{player, b, a}}));

  w.bodies().set_linear_velocity(handle, {0.0f, 0.0f});
  w.move(player, {10, 0});

  for (int i = 0; i < 3; ++i) w.tick();  // overlapping B, listed: stays
  EXPECT_FLOAT_EQ(w.position(player).x, 10.0f);
  EXPECT_EQ(w.of(b).arrivals, std::vector<ecs::Entity>{player});
  EXPECT_TRUE(w.events().empty());

  w.move(player, {10, 1.5f});  // out of B's sensor, still near its centre
  w.tick();
  EXPECT_TRUE(w.of(b).arrivals.empty()) << "left the sensor";
  w.move(player, {10, 0.2f});
  w.tick();
  EXPECT_FLOAT_EQ(w.position(player).x, -10.0f);
  EXPECT_EQ(w.of(a).arrivals, std::vector<ecs::Entity>{player});
  EXPECT_EQ(w.events(), (std::vector<PortalEvent>{{player, a, b}}));
}

TEST(PortalTravel, IgnoreportalTagAndUnlinkedPortalsCarryNobody) {
  Portals w;
  const ecs::Entity parent = w.entity({0, 0});
  const ecs::Entity a = w.portal(parent, {-10, 0});
  w.portal(parent, {10, 0});
  const ecs::Entity lonely = w.portal(w.entity({50, 50}), {30, 0});
  const ecs::Entity ghost = w.walker({-10, 5});
  w.tag(ghost, {tags::Tag::Characters, tags::Tag::IgnorePortal});
  const ecs::Entity player = w.walker({30, 5});
  w.tick();

  w.move(ghost, {-10, 0});
  w.move(player, {30, 0});
  w.tick();
  EXPECT_FLOAT_EQ(w.position(ghost).x, -10.0f);
  EXPECT_FLOAT_EQ(w.position(player).x, 30.0f);
  EXPECT_TRUE(w.of(a).arrivals.empty());
  EXPECT_TRUE(w.of(lonely).arrivals.empty());
  EXPECT_TRUE(w.events().empty());
  EXPECT_TRUE(w.teleported_ids().empty());
}

// A vehicle travels with one event for itself and one per occupied seat; its
// occupants are not moved by the portal. Without an id nobody is told.
TEST(PortalTravel, VehicleOccupantsGetTheirOwnEvents) {
  Portals w;
  const ecs::Entity parent = w.entity({0, 0});
  const ecs::Entity a = w.portal(parent, {-10, 0});
  const ecs::Entity b = w.portal(parent, {10, 0});
  const ecs::Entity driver = w.entity({-10, 30});
  const ecs::Entity passenger = w.entity({-10, 31});
  const ecs::Entity car = w.vehicle({-10, 5}, {driver, std::nullopt, passenger});
  w.tick();

  w.move(car, {-10, 0});
  w.tick();
  EXPECT_FLOAT_EQ(w.position(car).x, 10.0f);
  EXPECT_EQ(w.events(), (std::vector<PortalEvent>{{car, b, a}, {driver, b, a}, {passenger, b, a}}));
  EXPECT_FLOAT_EQ(w.position(driver).y, 30.0f);
  EXPECT_TRUE(w.teleported_ids().empty());
}

// Gone partners and travellers without a body: the step does
// what it can and never more.
TEST(PortalTravel, GonePartnerOrMissingBodyMovesNothing) {
  Portals w;
  const ecs::Entity player = w.walker({-10, 5});

  // A link to a partner that is gone (whose removal its sibling never saw).
  const ecs::Entity a = w.portal(w.entity({0, 0}), {-10, 0});
  const ecs::Entity gone = w.world.create_entity();
  w.world.delete_entity(gone);
  w.tick();
  w.world.get_mut<PortalComponent>(a)->link = gone;
  w.move(player, {-10, 0});
  w.tick();
  EXPECT_FLOAT_EQ(w.position(player).x, -10.0f);
  EXPECT_TRUE(w.events().empty());
  EXPECT_TRUE(w.teleported_ids().empty());

  // A traveller whose body is gone is listed at the partner but not moved.
  Portals v;
  const ecs::Entity p2 = v.entity({0, 0});
  v.portal(p2, {-10, 0});
  const ecs::Entity d = v.portal(p2, {10, 0});
  const ecs::Entity bodiless = v.walker({-10, 5});
  v.tick();
  v.move(bodiless, {-10, 0});
  v.physics();
  v.world.get_mut<physics::PhysicsComponent>(bodiless)->body.reset();
  v.system.run(v.world);
  EXPECT_FLOAT_EQ(v.position(bodiless).x, -10.0f);
  EXPECT_EQ(v.of(d).arrivals, std::vector<ecs::Entity>{bodiless});
  EXPECT_TRUE(v.events().empty());
}

}  // namespace portal_cases
}  // namespace velmoran::modules::portal
