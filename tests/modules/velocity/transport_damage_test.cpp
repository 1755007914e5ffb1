// Vehicle collision damage on real contacts: how hard a ram hits by speed and
// aim, the push by the target's mass, self damage in hard crashes into static
// bodies (spared by the tech hat's factor and the skill), unmanned vehicles,
// and a maximum speed of 0.
#include "modules/transport/systems/transport_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/item_stack.h"
#include "modules/velocity/vehicle_world.h"

namespace velmoran::modules::transport {
namespace transport_damage_cases {

using testing::VehicleWorld;

// Strength is the part of the velocity that points along `way`, as a share of the maximum speed,
// with 0.4 to 1 mapped onto 0 to 1 and clamped. At 45 degrees, (7, 7) has 7 of 10 along +y, so
// (0.7 - 0.4) / 0.6 = 0.5, the same as 7 head on. The length of `way`, 2 in most rows, does not
// scale the result.
TEST(RamStrength, BySpeedAndAim) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    Vec2 velocity;
    Vec2 way;
    float max_speed;
    float expected;
  };
  // With a maximum of 0 the share is a division by zero: 1 / 0 is infinite and clamps to 1, while
  // 0 / 0 is undefined and has to come out as 0. A `way` of zero length has no direction, and an
  // infinite speed must not count as a ram either.
  const Case cases[] = {
      {"40 % head on", {0.0f, 4.0f}, {0.0f, 2.0f}, 10.0f, 0.0f},
      {"70 % head on", {0.0f, 7.0f}, {0.0f, 2.0f}, 10.0f, 0.5f},
      {"100 % head on", {0.0f, 10.0f}, {0.0f, 2.0f}, 10.0f, 1.0f},
      {"above the maximum", {0.0f, 15.0f}, {0.0f, 2.0f}, 10.0f, 1.0f},
      {"sideways past", {10.0f, 0.0f}, {0.0f, 2.0f}, 10.0f, 0.0f},
      {"away from it", {0.0f, -10.0f}, {0.0f, 2.0f}, 10.0f, 0.0f},
      {"at 45 degrees", {7.0f, 7.0f}, {0.0f, 2.0f}, 10.0f, 0.5f},
      {"maximum 0, moving at it", {0.0f, 1.0f}, {0.0f, 2.0f}, 0.0f, 1.0f},
      {"maximum 0, standing", {0.0f, 0.0f}, {0.0f, 2.0f}, 0.0f, 0.0f},
      {"maximum 0, sideways", {1.0f, 0.0f}, {0.0f, 2.0f}, 0.0f, 0.0f},
      {"on the same spot", {0.0f, 10.0f}, {0.0f, 0.0f}, 10.0f, 0.0f},
      {"infinite speed", {0.0f, kInf}, {0.0f, 2.0f}, 10.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const float strength = ram_strength(c.velocity, c.way, c.max_speed);
    // NaN has its own check, so that a failure names it instead of looking like a mere difference.
    EXPECT_FALSE(std::isnan(strength)) << c.name;
    EXPECT_NEAR(strength, c.expected, 1e-5f) << c.name;
  }
}

// A missing key and a value of the wrong type both read as 0 rather than failing. With a factor of
// 0 the tech hat takes away all self damage, as the row "tech hat, key missing" further down
// expects.
TEST(RamStrength, TheTechHatFactorIsZeroWithoutAReadableKey) {
  EXPECT_EQ(read_vehicle_damage_k(Config::from_json_text("{}").value()), 0.0f);
  EXPECT_EQ(read_vehicle_damage_k(Config::from_json_text(R"({"hats": {"techhat": {"vehicle_damage_k": "x"}}})").value()),
            0.0f);
  EXPECT_EQ(read_vehicle_damage_k(Config::from_json_text(R"({"hats": {"techhat": {"vehicle_damage_k": 0.5}}})").value()),
            0.5f);
}

// A car facing +y at the origin with a driver (unless `manned` is false, then
// with a passenger only), touching what stands just ahead of it.
class RammingWorld : public VehicleWorld {
 public:
  ecs::Entity car;
  // With `manned` false this is the passenger in seat 1, who does not count as a driver.
  ecs::Entity driver;

  explicit RammingWorld(bool manned = true) {
    car = vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked, TransportSeatMode::Free});
    driver = rider(car, manned ? 0 : 1);
  }

  // A player of mass 1 just ahead.
  ecs::Entity player_ahead() { return character_at({0.0f, 0.8f}); }
  // A static damageable block just ahead.
  ecs::Entity wall_ahead() {
    // The transform and the body get the same position. The receiver component is what makes the
    // block a target: without one, a contact leaves no hit.
    const ecs::Entity wall = world.create_entity();
    world.insert(wall, TransformComponent({0.0f, 0.9f}, 0.0f));
    give_body(wall, {0.0f, 0.9f}, physics::CollisionShape::rectangle(1.0f, 0.5f), physics::BodyStatus::Static);
    world.insert(wall, damage::DamageReceiverComponent{});
    return wall;
  }

  // The physics step finds the contact; the car was moving at `share` of its
  // maximum speed along `direction` before it.
  std::vector<damage::DamageEvent> crash(float share, Vec2 direction = {0.0f, 1.0f}, float techhat_k = 0.0f) {
    // The order matters. The contact has to exist before the system runs, and last_velocity is set
    // just before the run because the run reads it and leaves the body's current velocity there
    // afterwards. The factor 10 is the car's maximum speed, so a share of 0.7 means 7 along
    // `direction`.
    physics_step();
    transport_of(car).last_velocity = direction * (10.0f * share);
    TransportDamageSystem(techhat_k).run(world);
    return take_hits();
  }
};

TEST(TransportDamage, ARamHurtsAndPushesByItsStrength) {
  struct Case {
    float share;
    float damage;  // 0: no hit at all
  };
  // A ram at full strength does 10 damage. A share of 0.7 has strength 0.5 and does 5; a share of
  // 0.4 is exactly where strength is still 0.
  const Case cases[] = {{0.4f, 0.0f}, {0.7f, 5.0f}, {1.0f, 10.0f}};
  for (const Case& c : cases) {
    RammingWorld w;
    const ecs::Entity target = w.player_ahead();
    const auto hits = w.crash(c.share);
    // Too weak a ram sends no event at all, not one with a damage of 0.
    if (c.damage == 0.0f) {
      EXPECT_TRUE(hits.empty()) << c.share;
      continue;
    }
    // An assertion rather than an expectation, since front() on an empty vector is undefined.
    ASSERT_EQ(hits.size(), 1u) << c.share;
    const damage::DamageEvent& hit = hits.front();
    EXPECT_NEAR(hit.damage, c.damage, 1e-4f);
    EXPECT_NEAR(hit.push, c.damage / 2.0f, 1e-4f);  // collision push 5 over mass 1
    // The driver counts as the source of the hit, not the car.
    EXPECT_EQ(hit.from, w.driver);
    EXPECT_EQ(hit.to, target);
    EXPECT_EQ(hit.tag, damage::DamageKind::transport);
    EXPECT_TRUE(hit.no_credit);
    EXPECT_FALSE(hit.ignore_relation);
    EXPECT_FALSE(hit.redirectable);
    EXPECT_FALSE(hit.no_mirror);
    EXPECT_EQ(hit.item, inventory::kNoItem);
    EXPECT_EQ(hit.second_item, inventory::kNoItem);
    EXPECT_EQ(hit.power, 0.0f);
    EXPECT_EQ(hit.fire_chance, 0.0f);
    EXPECT_EQ(hit.critical_chance, 0.0f);
    EXPECT_EQ(hit.ignore_shield_chance, 0.0f);
    EXPECT_EQ(hit.tag_mul, nullptr);
    EXPECT_EQ(hit.action, nullptr);
  }
}

// Each block builds its own world, so that no contact or hit carries over into the next case.
TEST(TransportDamage, SlidingSidewaysPastUnmannedOrAtSomethingUndamageableDoesNothing) {
  {
    RammingWorld w;
    w.player_ahead();
    EXPECT_TRUE(w.crash(1.0f, {1.0f, 0.0f}).empty());
  }
  {
    // The car moves at full speed and touches the player, but its only rider sits in seat 1.
    RammingWorld w(false);
    w.player_ahead();
    EXPECT_TRUE(w.crash(1.0f).empty());
  }
  {
    // A vehicle without seats has no driver.
    RammingWorld w;
    w.player_ahead();
    w.transport_of(w.car).seat_entities.clear();
    EXPECT_TRUE(w.crash(1.0f).empty());
  }
  {
    RammingWorld w;
    // The contact remains; only the component that lets the player take damage is gone.
    w.world.remove<damage::DamageReceiverComponent>(w.player_ahead());
    EXPECT_TRUE(w.crash(1.0f).empty());
  }
  {
    // A maximum speed of 0 at a standstill: an undefined share, no hit.
    RammingWorld w;
    w.player_ahead();
    w.world.get_mut<character::SpeedComponent>(w.car)->speed = 0.0f;
    EXPECT_TRUE(w.crash(0.0f).empty());
  }
}

TEST(TransportDamage, ATargetWithoutABodyOfItsOwnIsPushedTenTimesAsFar) {
  RammingWorld w;
  const ecs::Entity target = w.player_ahead();
  // Only the component's handle to the body is cleared. One hit is still expected, so the target
  // must not be skipped for lacking it.
  w.world.get_mut<physics::PhysicsComponent>(target)->body.reset();
  const auto hits = w.crash(0.7f);
  ASSERT_EQ(hits.size(), 1u);
  // At strength 0.5 a target of mass 1 is pushed 5 * 0.5 = 2.5; without a body of its own the push
  // is 25, as if its mass were 0.1.
  EXPECT_NEAR(hits.front().push, 25.0f, 1e-3f);
}

TEST(TransportDamage, AHardCrashIntoAStaticBodyHurtsTheVehicle) {
  struct Case {
    const char* name;
    float share;
    std::optional<inventory::ItemType> hat;
    float techhat_k;
    bool skill;
    float self_damage;  // 0: none
  };
  // The ram damage at a share of 0.9, about 8.33. Self damage uses the same ramp, but at 0.85
  // there is none yet although the wall is still hit, so it sets in at a higher share than the ram
  // itself.
  const float at_90 = 10.0f * (0.9f - 0.4f) / 0.6f;
  const Case cases[] = {
      {"at 90 %", 0.9f, std::nullopt, 0.0f, false, at_90},
      {"at 85 %", 0.85f, std::nullopt, 0.0f, false, 0.0f},
      {"tech hat, key missing", 0.9f, inventory::item::TechHat, 0.0f, false, 0.0f},
      {"tech hat at 0.5", 0.9f, inventory::item::TechHat, 0.5f, false, 0.5f * at_90},
      {"another hat", 0.9f, inventory::item::SpikeHat, 0.5f, false, at_90},
      {"notransportdamage", 0.9f, std::nullopt, 0.0f, true, 0.0f},
  };
  for (const Case& c : cases) {
    RammingWorld w;
    const ecs::Entity wall = w.wall_ahead();
    // With a coefficient of 1 the vehicle takes as much as the ram deals, before the hat or the
    // skill changes it.
    w.transport_of(w.car).collision_self_damage_coef = 1.0f;
    // The hat and the skill belong to the driver, not to the vehicle that takes the damage.
    if (c.hat) {
      inventory::InventoryComponent worn;
      inventory::ItemInfo info;
      info.item_type = *c.hat;
      info.item_action = inventory::ItemAction(inventory::ItemActionKind::hat, {});
      worn.hat_slot.value.stack = inventory::make_item_stack(info, 1);
      w.world.insert(w.driver, std::move(worn));
    }
    if (c.skill) w.world.insert(w.driver, progression::SkillTreeComponent{{kNoTransportDamageSkill}});
    const auto hits = w.crash(c.share, {0.0f, 1.0f}, c.techhat_k);
    ASSERT_GE(hits.size(), 1u) << c.name;
    EXPECT_EQ(hits.front().to, wall) << c.name;
    // A spared vehicle gets no event of its own, so the hit on the wall is the only one.
    if (c.self_damage == 0.0f) {
      EXPECT_EQ(hits.size(), 1u) << c.name;
      continue;
    }
    ASSERT_EQ(hits.size(), 2u) << c.name;
    const damage::DamageEvent& self = hits[1];
    EXPECT_NEAR(self.damage, c.self_damage, 1e-4f) << c.name;
    // The vehicle is both source and target here, and ignore_relation is set, unlike in a hit on
    // somebody else.
    EXPECT_EQ(self.from, w.car);
    EXPECT_EQ(self.to, w.car);
    EXPECT_TRUE(self.ignore_relation);
    EXPECT_TRUE(self.no_credit);
    EXPECT_EQ(self.push, 0.0f);
    EXPECT_EQ(self.tag, damage::DamageKind::transport);
  }
}

// Neither body is static, so a head-on crash at full speed gives one hit per driver and none from
// a vehicle to itself.
TEST(TransportDamage, TwoDrivenVehiclesRamEachOtherWithoutHurtingThemselves) {
  VehicleWorld w;
  const ecs::Entity a = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked});
  const ecs::Entity b = w.vehicle({0.0f, 0.85f}, {TransportSeatMode::Locked});
  const ecs::Entity a_driver = w.rider(a, 0);
  const ecs::Entity b_driver = w.rider(b, 0);
  w.physics_step();
  w.transport_of(a).last_velocity = {0.0f, 10.0f};
  w.transport_of(b).last_velocity = {0.0f, -10.0f};
  TransportDamageSystem(1.0f).run(w.world);
  const auto hits = w.take_hits();
  ASSERT_EQ(hits.size(), 2u);
  // The order in which the two vehicles are handled is left open, so both orders pass.
  EXPECT_TRUE((hits[0].from == a_driver && hits[0].to == b && hits[1].from == b_driver && hits[1].to == a) ||
              (hits[0].from == b_driver && hits[0].to == a && hits[1].from == a_driver && hits[1].to == b));
}

// No physics step runs here: the velocity put on the body must be in last_velocity after the run.
// The next run can then judge a ram by the speed before the contact slowed the car down.
TEST(TransportDamage, TheVelocityBeforeTheNextStepIsKept) {
  RammingWorld w;
  w.world.maintain();
  w.bodies().set_linear_velocity(*w.world.get<physics::PhysicsComponent>(w.car)->body, {1.0f, 2.0f});
  TransportDamageSystem(0.0f).run(w.world);
  EXPECT_EQ(w.transport_of(w.car).last_velocity, (Vec2{1.0f, 2.0f}));
}

}  // namespace transport_damage_cases
}  // namespace velmoran::modules::transport
