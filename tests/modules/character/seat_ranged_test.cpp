// Shooting, throwing and grappling from a vehicle seat: what is launched
// (the vehicle in every projectile's hit list, no tags of its own, half the
// vehicle's speed added from a ShootForward seat), the ammunition and units
// taken, the seat's settings and discounts, the hook that deals nothing,
// never wears and ties the rope at the target's origin, the buffed pulses,
// and riders whose seat lost its vehicle.
#include "modules/character/systems/character_transport_grappling.h"
#include "modules/character/systems/character_transport_shooting.h"
#include "modules/character/systems/character_transport_throwing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "modules/character/rules.h"
#include "ranged_fixtures.h"
#include "seat_fixtures.h"

namespace velmoran::modules::character {
namespace seat_ranged_cases {

using namespace testing;
using entities::EntityType;
using inventory::InventoryComponent;
using inventory::ItemType;
namespace item = inventory::item;

constexpr StaminaCostMultipliers kDiscounts{.skill = 0.8f, .buff = 0.4f, .magic_hat = 0.25f, .eagle_hat = 0.5f};

TransportShootingSettings seat_settings() {
  return {.shooter_hat_damage = 1.5f, .pink_shooter_hat_damage = 1.25f, .stamina = kDiscounts};
}

inventory::ItemInfo seat_gun(bool triple, ItemType ammunition = item::Arrow, std::int32_t durability = -1) {
  if (triple) {
    inventory::TripleBulletWeaponAction a;
    a.pre_timeout = 0.1, a.post_timeout = 0.2;
    a.stamina = 10.0f, a.damage = 20.0f, a.bullet_item_type = ammunition;
    a.bullet_entity_type = EntityType::Arrow;
    a.bullet_offset = 2.0f, a.bullet_speed = 30.0f, a.distance = 50.0f, a.push = 3.0f;
    return record(item::PolarBow, inventory::ItemActionKind::triplebulletweapon, a, durability);
  }
  inventory::RangedWeaponAction a;
  a.pre_timeout = 0.1, a.post_timeout = 0.2;
  a.stamina = 10.0f, a.damage = 20.0f, a.bullet_item_type = ammunition;
  a.bullet_entity_type = EntityType::Arrow;
  a.bullet_offset = 2.0f, a.bullet_speed = 30.0f, a.distance = 50.0f, a.push = 3.0f;
  a.critical_chance = 0.2f, a.passthrough_tags = {tags::Tag::Units};
  return record(item::Bow, inventory::ItemActionKind::rangedweapon, a, durability);
}

inventory::ItemInfo seat_knife(std::int32_t durability = 7, double post = 0.0) {
  inventory::ThrowingWeaponAction a;
  a.pre_timeout = 0.1, a.post_timeout = post;
  a.stamina = 4.0f, a.damage = 8.0f, a.bullet_entity_type = EntityType::Snowball;
  a.bullet_offset = 1.0f, a.bullet_speed = 20.0f, a.distance = 30.0f;
  return record(item::Snowball, inventory::ItemActionKind::throwingweapon, a, durability);
}

inventory::ItemInfo seat_hook(std::int32_t durability = 30) {
  inventory::GrapplingAction a;
  a.pre_timeout = 0.1, a.post_timeout = 0.1;
  a.distance = 40.0f, a.stamina = 10.0f, a.damage = 5.0f;
  a.bullet_entity_type = EntityType::Hook;
  a.bullet_offset = 1.5f, a.bullet_speed = 25.0f;
  a.min_joint_distance = 2.0f, a.break_joint_distance = 20.0f, a.max_joint_acceleration = 7.0f;
  a.stamina_pulse_timeout = 0.01f, a.stamina_pulse_value = 5.0f, a.joint_power = 9.0f;
  return record(item::GrapplingHook, inventory::ItemActionKind::grappling, a, durability);
}

struct SeatRangedWorld : RangedWorld {
  inventory::ItemsDatabase database;
  CharacterTransportShootingSystem shooting{seat_settings(), &make_fixture_projectile};
  CharacterTransportThrowingSystem throwing{seat_settings(), &make_fixture_projectile};
  CharacterTransportGrapplingSystem grappling{kDiscounts, database, &make_fixture_projectile};

  SeatRangedWorld() {
    database.records[kHandItem] = melee(kHandItem, 0.25, 0.5);
    add_kind(EntityType::Arrow);
    add_kind(EntityType::Snowball);
    add_kind(EntityType::Hook);
    register_seat_records(world);
    grappling.setup(world);
  }
  ~SeatRangedWorld() { grappling.dispose(world); }

  // A rider at (10, 20) facing +x in a seat of `mode` of a vehicle moving at
  // `velocity`, in `state` (its seat filled in).
  struct Rig {
    ecs::Entity rider;
    Vehicle car;
  };
  Rig rider(InventoryComponent inventory, TransportState state, TransportSeatMode mode = TransportSeatMode::Free,
            Vec2 velocity = {}, bool linked = true) {
    const Vehicle car = add_vehicle(world, mode, velocity, linked);
    const ecs::Entity e = player(std::move(inventory), NormalState{}, {10.0f, 20.0f}, 0.0f);
    state.seat = car.seat;
    seat(world, e, std::move(state));
    return {e, car};
  }
  const TransportState& seated(ecs::Entity e) const { return seated_state(world, e); }
  // Every system once, then the world maintenance.
  void tick_all() {
    shooting.run(world);
    throwing.run(world);
    grappling.run(world);
    world.maintain();
    world.fetch_mut<core::gameworld::Time>().total += kTick;
  }
};

InventoryComponent armed(const inventory::ItemInfo& weapon, std::uint64_t arrows_in_slot_3) {
  InventoryComponent inventory;
  put(inventory, 0, weapon);
  if (arrows_in_slot_3 > 0) put(inventory, 3, plain(item::Arrow), arrows_in_slot_3);
  return inventory;
}

TEST(SeatShooting, ProjectilesSpareTheVehicleAndGainHalfItsSpeedFromAShootForwardSeat) {
  struct Case {
    const char* name;
    bool triple;
    TransportSeatMode mode;
    Vec2 vehicle_velocity;
    ItemType hat;
    float speed, distance, damage;
  };
  const Case cases[] = {
      {"ShootForward at speed 10", false, TransportSeatMode::ShootForward, {6.0f, 8.0f}, inventory::kNoItem, 35.0f,
       55.0f, 20.0f},
      {"ShootForward triple at speed 10", true, TransportSeatMode::ShootForward, {0.0f, -10.0f}, item::ShooterHat,
       35.0f, 55.0f, 30.0f},
      {"Free: the speed adds nothing", false, TransportSeatMode::Free, {6.0f, 8.0f}, item::PinkShooterHat, 30.0f,
       50.0f, 25.0f},
      {"ShootForward standing", false, TransportSeatMode::ShootForward, {}, item::SniperHat, 30.0f, 50.0f, 20.0f},
      {"ShootForward, a speed that is no number", false, TransportSeatMode::ShootForward,
       {std::nanf(""), 1.0f}, inventory::kNoItem, 30.0f, 50.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatRangedWorld w;
    const inventory::ItemInfo gun = seat_gun(c.triple);
    InventoryComponent inventory = armed(gun, 4);
    if (c.hat != inventory::kNoItem) wear_hat(inventory, c.hat);
    auto [rider, car] = w.rider(std::move(inventory),
                                seat_state(TransportAction::TransportShooting, {}, phase::kFire, 0.0, gun),
                                c.mode, c.vehicle_velocity);
    w.tick_all();
    const auto made = w.projectiles();
    ASSERT_EQ(made.size(), c.triple ? 3u : 1u);
    for (const ecs::Entity p : made) {
      const bullet::BulletComponent& b = w.bullet(p);
      EXPECT_EQ(b.hit_list, std::vector<ecs::Entity>{car.vehicle});
      EXPECT_TRUE(b.ignore_tags.empty());
      EXPECT_FLOAT_EQ(b.distance, c.distance);
      EXPECT_FLOAT_EQ(b.damage, c.damage);
      EXPECT_NEAR(w.launch_velocity(p).length(), c.speed, 1e-3f);
      EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(p)->parent, rider);
    }
    EXPECT_EQ(w.inventory(rider).grid.slots[3].stack->count, 3u) << "one unit, also for three projectiles";
    EXPECT_EQ(w.seated(rider).phase, phase::kPost);
    EXPECT_DOUBLE_EQ(w.seated(rider).timer, 0.2);
    EXPECT_EQ(w.seated(rider).seat, car.seat);
    // The shot's stamina takes the seat's discounts, also for a triple shot.
    EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 90.0f);
  }
}

TEST(SeatShooting, WithoutAmmunitionTheShotCostsStaminaAndWearButLaunchesNothing) {
  SeatRangedWorld w;
  const inventory::ItemInfo gun = seat_gun(false, item::Arrow, 5);
  InventoryComponent inventory = armed(gun, 0);
  wear_hat(inventory, kEagleHat);
  auto [rider, car] = w.rider(std::move(inventory),
                              seat_state(TransportAction::TransportShooting, {}, phase::kFire, 0.0, gun));
  w.tick_all();
  EXPECT_TRUE(w.projectiles().empty());
  EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 100.0f - 10.0f * 0.5f);
  EXPECT_EQ(w.inventory(rider).grid.slots[0].stack->item.durability, 4);
  EXPECT_EQ(w.seated(rider).phase, phase::kPost);
  // The recovery, then back to the same seat.
  for (int tick = 0; tick < 6; ++tick) w.tick_all();
  EXPECT_EQ(w.seated(rider).action, TransportAction::TransportStay);
  EXPECT_EQ(w.seated(rider).seat, car.seat);
}

TEST(SeatThrowing, AThrowLaunchesAndTakesAUnitOnlyWhileTheStackIsStillHeld) {
  struct Case {
    const char* name;
    // What the active slot holds at the release: the thrown stack, one of
    // the same kind with another durability, or another slot made active.
    enum { Same, Swapped, Switched } at_release;
    TransportSeatMode mode;
    Vec2 velocity;
    std::size_t projectiles;
    std::uint64_t units_left;  // of the stack in slot 0
  };
  const Case cases[] = {
      {"held: one projectile, one unit", Case::Same, TransportSeatMode::Free, {}, 1, 2},
      {"swapped for another durability: nothing thrown, nothing lost", Case::Swapped, TransportSeatMode::Free, {}, 0,
       3},
      {"switched slot: nothing thrown, nothing lost", Case::Switched, TransportSeatMode::Free, {}, 0, 3},
      {"ShootForward at speed 8: 4 faster and farther", Case::Same, TransportSeatMode::ShootForward, {8.0f, 0.0f}, 1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatRangedWorld w;
    const inventory::ItemInfo knife = seat_knife();
    InventoryComponent inventory;
    put(inventory, 0, knife, 3);
    put(inventory, 5, knife, 4);
    if (c.at_release == Case::Swapped) inventory.grid.slots[0].stack->item.durability = 6;
    if (c.at_release == Case::Switched) inventory.active_index.value = 1;
    wear_hat(inventory, item::ChristmasHat);  // strengthens snowballs on foot only
    auto [rider, car] = w.rider(std::move(inventory),
                                seat_state(TransportAction::TransportThrowing, {}, phase::kFire, 0.0, knife), c.mode,
                                c.velocity);
    w.tick_all();
    const auto made = w.projectiles();
    ASSERT_EQ(made.size(), c.projectiles);
    EXPECT_EQ(w.inventory(rider).grid.slots[0].stack->count, c.units_left);
    EXPECT_EQ(w.inventory(rider).grid.slots[5].stack->count, 4u) << "no other stack pays for a throw";
    EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 96.0f) << "the stamina is spent either way";
    // Always through the recovery, even one of 0 seconds.
    EXPECT_EQ(w.seated(rider).action, TransportAction::TransportThrowing);
    EXPECT_EQ(w.seated(rider).phase, phase::kPost);
    if (made.empty()) continue;
    const bullet::BulletComponent& b = w.bullet(made[0]);
    const float bonus = c.mode == TransportSeatMode::ShootForward ? 4.0f : 0.0f;
    EXPECT_FLOAT_EQ(b.distance, 30.0f + bonus);
    EXPECT_NEAR(w.launch_velocity(made[0]).x, 20.0f + bonus, 1e-4f);
    EXPECT_FLOAT_EQ(b.damage, 8.0f);
    EXPECT_EQ(b.hit_list, std::vector<ecs::Entity>{car.vehicle});
    EXPECT_TRUE(b.ignore_tags.empty());
    EXPECT_EQ(b.second_item, item::Snowball);
  }
}

TEST(SeatGrappling, TheHookDealsNothingNeverWearsAndTiesTheRopeAtTheTargetsOrigin) {
  SeatRangedWorld w;
  const inventory::ItemInfo hook = seat_hook();
  auto [rider, car] = w.rider(InventoryComponent{}, seat_state(TransportAction::TransportGrappling, {}, phase::kFire),
                              TransportSeatMode::ShootForward, {0.0f, 6.0f});
  put(w.inventory(rider), 0, hook);
  GrapplingComponent& rope = *w.world.get_mut<GrapplingComponent>(rider);
  rope.local_position.set(Vec2{3.0f, 3.0f});  // left by an earlier grapple
  w.tick_all();

  const auto made = w.projectiles();
  ASSERT_EQ(made.size(), 1u);
  const bullet::BulletComponent& b = w.bullet(made[0]);
  EXPECT_FLOAT_EQ(b.damage, 0.0f);
  EXPECT_FLOAT_EQ(b.distance, 43.0f);
  EXPECT_NEAR(w.launch_velocity(made[0]).x, 28.0f, 1e-4f);
  EXPECT_EQ(b.hit_list, std::vector<ecs::Entity>{car.vehicle});
  EXPECT_EQ(w.inventory(rider).grid.slots[0].stack->item.durability, 30);
  EXPECT_EQ(w.seated(rider).phase, phase::kGrappleFlying);
  EXPECT_EQ(w.seated(rider).seat, car.seat);

  const ecs::Entity target = w.world.create_entity();
  w.world.insert(target, TransformComponent({15.0f, 20.0f}, 0.0f));
  id::register_in_entity_table(w.world.fetch_mut<id::EntityTable>(), 500, target);
  w.world.maintain();
  w.world.fetch_mut<ecs::EventChannel<bullet::BulletHitEntityEvent>>().write(
      bullet::BulletHitEntityEvent{target, rider, std::nullopt, {0.25f, -0.5f}, EntityType::Hook});
  w.tick_all();
  EXPECT_EQ(w.seated(rider).phase, phase::kGrappleAttached);
  EXPECT_EQ(w.seated(rider).target, target);
  const GrapplingComponent& tied = *w.world.get<GrapplingComponent>(rider);
  EXPECT_EQ(tied.target.value, std::optional<std::uint64_t>(500));
  EXPECT_EQ(tied.local_position.value, std::nullopt) << "not the hit point: the target's origin";
  EXPECT_FLOAT_EQ(tied.max_acceleration, 7.0f);
  EXPECT_FLOAT_EQ(tied.min_distance, 2.0f);
  EXPECT_FLOAT_EQ(tied.power, 9.0f);
}

TEST(SeatGrappling, ThePulseOfARopeHeldFromASeatTakesTheBuffFactor) {
  SeatRangedWorld w;
  InventoryComponent inventory;
  put(inventory, 0, seat_hook());
  wear_hat(inventory, kEagleHat);
  auto [rider, car] = w.rider(std::move(inventory), seat_state(TransportAction::TransportGrappling, {}, phase::kFire));
  buff::add_buff(*w.world.get_mut<buff::BuffComponent>(rider), buff::BuffKind::Stamina, 10.0);
  w.world.get_mut<progression::SkillTreeComponent>(rider)->selected_skills = {kSkillStamina};
  w.tick_all();
  EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 100.0f - 10.0f * 0.5f * 0.4f * 0.8f);
  const ecs::Entity target = w.world.create_entity();
  w.world.insert(target, TransformComponent({15.0f, 20.0f}, 0.0f));
  w.world.maintain();
  w.world.fetch_mut<ecs::EventChannel<bullet::BulletHitEntityEvent>>().write(
      bullet::BulletHitEntityEvent{target, rider, std::nullopt, {}, EntityType::Hook});
  w.tick_all();
  ASSERT_EQ(w.seated(rider).phase, phase::kGrappleAttached);
  const float before = w.stamina(rider).stamina.value;
  w.tick_all();  // the pulse timer of 0.01 s runs out in one tick
  EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, before - 5.0f * 0.5f * 0.4f) << "hat and buff, not the skill";
}

TEST(SeatRanged, ARiderWhoseSeatLostItsVehicleIsNotAdvanced) {
  struct Case {
    const char* name;
    TransportState state;
    InventoryComponent inventory;
  };
  Case cases[] = {
      {"shooting", seat_state(TransportAction::TransportShooting, {}, phase::kFire, 0.0, seat_gun(false)),
       armed(seat_gun(false), 3)},
      {"throwing", seat_state(TransportAction::TransportThrowing, {}, phase::kFire, 0.0, seat_knife()), {}},
      {"grappling", seat_state(TransportAction::TransportGrappling, {}, phase::kFire), {}},
  };
  put(cases[1].inventory, 0, seat_knife());
  put(cases[2].inventory, 0, seat_hook());
  for (Case& c : cases) {
    for (const bool deleted : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (deleted ? ", seat deleted" : ", seat unlinked"));
      SeatRangedWorld w;
      auto [rider, car] = w.rider(c.inventory, c.state, TransportSeatMode::Free, {}, /*linked=*/deleted);
      if (deleted) {
        w.world.delete_entity(car.seat);
        w.world.maintain();
      }
      for (int tick = 0; tick < 3; ++tick) w.tick_all();
      EXPECT_TRUE(w.projectiles().empty());
      EXPECT_EQ(w.seated(rider).phase, phase::kFire);
      EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 100.0f);
    }
  }
}

}  // namespace seat_ranged_cases
}  // namespace velmoran::modules::character
