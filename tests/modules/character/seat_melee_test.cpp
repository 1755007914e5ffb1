// Melee from a vehicle seat: the strike's damage events (the rider's own
// vehicle left out, nothing but the weapon's numbers), the fan over a fifth
// of the weapon's angle, wear by what the blow reached, a hat or shield in
// hand, the phases back to the same seat, and riders whose seat is gone.
#include "modules/character/systems/character_transport_punching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "action_fixtures.h"
#include "modules/character/melee_damage.h"
#include "modules/character/rules.h"
#include "seat_fixtures.h"

namespace velmoran::modules::character {
namespace seat_melee_cases {

using namespace testing;
using inventory::InventoryComponent;
using inventory::ItemInfo;

constexpr inventory::ItemType kSword = 1;
constexpr inventory::ItemType kBow = 6;
constexpr inventory::ItemType kSimpleShield = 68;
constexpr Vec2 kAt{50.0f, 50.0f};

ItemInfo seat_blade(inventory::ItemType kind = kSword, std::int32_t durability = 5, float attack_angle = 90.0f) {
  inventory::MeleeWeaponAction action;
  action.pre_timeout = 0.2;
  action.post_timeout = 0.3;
  action.distance = 2.0f;
  action.attack_angle = attack_angle;
  action.stamina = 8.0f;
  action.damage = 12.0f;
  action.power = 3.0f;
  action.push = 1.5f;
  action.critical_chance = 0.25f;
  action.ignore_shield_chance = 0.125f;
  action.redirect = true;
  action.make_fire = true;
  action.tag_mul = {{tags::Tag::Buildings, 2.0f}};
  action.action = actions::FreeFormChanceAction{.chance = 1.0f, .action = "heal"};
  return record(kind, inventory::ItemActionKind::meleeweapon, action, durability);
}

// The point `distance` from the rider at `degrees` from its facing (+x).
Vec2 ahead(float distance, float degrees) {
  const float r = degrees * std::numbers::pi_v<float> / 180.0f;
  return {kAt.x + distance * std::cos(r), kAt.y + distance * std::sin(r)};
}

struct SeatMeleeWorld : ActionWorld {
  random::Generator random{3};
  CharacterTransportPunchingSystem system{StaminaCostMultipliers{}, database, &random};

  // A rider at kAt facing +x in a Free seat of a vehicle, striking (or in
  // `phase`), holding `inventory`; the vehicle has a body at `vehicle_at`.
  struct Rig {
    ecs::Entity rider;
    Vehicle car;
  };
  Rig rider(InventoryComponent inventory, Vec2 vehicle_at, std::uint8_t at_phase = phase::kFire, double timer = 0.0,
            bool linked = true) {
    const ecs::Entity body = thing(vehicle_at, 0.3f);
    const Vehicle car = add_vehicle(world, TransportSeatMode::Free, {}, linked, body);
    const ecs::Entity e = character(std::move(inventory), NormalState{}, kAt);
    seat(world, e, seat_state(TransportAction::TransportPunching, car.seat, at_phase, timer));
    return {e, car};
  }
  void run() { system.run(world); }
  const TransportState& seated(ecs::Entity e) const { return seated_state(world, e); }
};

TEST(VehicleStrikeDamage, OneEventPerHitButTheVehicleWithTheWeaponsNumbersOnly) {
  const ItemInfo weapon = seat_blade();
  const ecs::Entity attacker{1, 1}, a{2, 1}, vehicle{3, 1}, b{4, 1}, other_vehicle{5, 1}, seat_entity{6, 1};
  const ecs::Entity vehicle_again{3, 2};  // the same slot, a later generation: another entity
  struct Case {
    const char* name;
    std::vector<ecs::Entity> hits;
    std::vector<ecs::Entity> targets;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"only the vehicle", {vehicle}, {}},
      {"only the vehicle, twice", {vehicle, vehicle}, {}},
      {"a, vehicle, b", {a, vehicle, b}, {a, b}},
      {"the same entity twice", {a, a}, {a, a}},
      {"another vehicle, a seat, a later generation", {other_vehicle, seat_entity, vehicle_again},
       {other_vehicle, seat_entity, vehicle_again}},
  };
  for (const Case& c : cases) {
    const std::vector<damage::DamageEvent> events =
        collect_vehicle_strike_damage_events(c.hits, vehicle, attacker, weapon);
    ASSERT_EQ(events.size(), c.targets.size()) << c.name;
    if (events.empty()) { EXPECT_EQ(events.capacity(), 0u) << c.name << ": nothing allocated"; }
    for (std::size_t i = 0; i < events.size(); ++i) {
      const damage::DamageEvent& e = events[i];
      EXPECT_EQ(e.to, c.targets[i]) << c.name;
      EXPECT_EQ(e.from, attacker);
      EXPECT_FLOAT_EQ(e.damage, 12.0f);
      EXPECT_FLOAT_EQ(e.power, 3.0f);
      EXPECT_FLOAT_EQ(e.push, 1.5f);
      EXPECT_FLOAT_EQ(e.critical_chance, 0.25f);
      EXPECT_FLOAT_EQ(e.ignore_shield_chance, 0.125f);
      EXPECT_FLOAT_EQ(e.fire_chance, 0.0f) << "make_fire does not reach a strike from a seat";
      EXPECT_EQ(e.tag_mul, nullptr);
      EXPECT_EQ(e.action, nullptr);
      EXPECT_TRUE(e.redirectable);
      EXPECT_EQ(e.item, kSword);
      EXPECT_EQ(e.second_item, inventory::kNoItem);
      EXPECT_FALSE(e.no_mirror || e.ignore_relation || e.no_credit);
    }
  }
  // A record without melee settings makes nothing.
  EXPECT_TRUE(collect_vehicle_strike_damage_events(std::vector<ecs::Entity>{a}, vehicle, attacker,
                                                   record(kBow, inventory::ItemActionKind::rangedweapon))
                  .empty());
}

TEST(SeatPunching, TheBlowFansOverAFifthOfTheAngleAndSparesTheVehicle) {
  SeatMeleeWorld w;
  const ecs::Entity a = w.thing(ahead(2.0f, -9.0f), 0.1f);
  // The vehicle lies on the straight ray, nearer than b: every collider a
  // ray meets counts, so b is reached through it.
  auto [rider, car] = w.rider(holding(seat_blade()), ahead(1.0f, 0.0f));
  const ecs::Entity b = w.thing(ahead(2.0f, 0.0f), 0.1f);
  const ecs::Entity beside = w.thing(ahead(2.0f, 9.0f), 0.1f);  // between the +0 and the (absent) +9 rays
  const ecs::Entity wide = w.thing(ahead(2.0f, -30.0f), 0.1f);  // inside the weapon's whole 90 degrees
  w.run();
  ASSERT_EQ(w.damage().size(), 2u);
  EXPECT_EQ(w.damage()[0].to, a);
  EXPECT_EQ(w.damage()[1].to, b);
  for (const auto& hit : w.damage()) {
    EXPECT_EQ(hit.from, rider);
    EXPECT_FLOAT_EQ(hit.fire_chance, 0.0f);
    EXPECT_EQ(hit.tag_mul, nullptr);
  }
  (void)beside;
  (void)wide;
  EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 92.0f);
  EXPECT_EQ(w.inventory(rider).grid.slots[0].stack->item.durability, 4);
  EXPECT_EQ(w.seated(rider).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.seated(rider).timer, 0.3);
  EXPECT_EQ(w.seated(rider).seat, car.seat);
  EXPECT_EQ(w.velocity(rider), Vec2{}) << "the vehicle moves the rider";
}

TEST(SeatPunching, WhatTheBlowReachedDecidesEventsAndWear) {
  struct Case {
    const char* name;
    bool vehicle_in_reach;
    bool other_in_reach;
    std::size_t events;
    bool wears;
  };
  const Case cases[] = {
      {"only the own vehicle", true, false, 0, true},
      {"nothing", false, false, 0, false},
      {"the vehicle and another", true, true, 1, true},
  };
  for (const Case& c : cases) {
    SeatMeleeWorld w;
    auto [rider, car] = w.rider(holding(seat_blade()), c.vehicle_in_reach ? ahead(1.0f, 0.0f) : ahead(9.0f, 0.0f));
    if (c.other_in_reach) w.thing(ahead(2.0f, 0.0f), 0.1f);
    w.run();
    EXPECT_EQ(w.damage().size(), c.events) << c.name;
    EXPECT_EQ(w.inventory(rider).grid.slots[0].stack->item.durability, c.wears ? 4 : 5) << c.name;
    EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 92.0f) << c.name << ": stamina is spent either way";
  }
}

TEST(SeatPunching, AnAllRoundBlowReachesEverythingWithinReachButTheVehicle) {
  SeatMeleeWorld w;
  auto [rider, car] = w.rider(holding(seat_blade(kSword, -1, 360.0f)), ahead(1.0f, 180.0f));
  const ecs::Entity behind = w.thing(ahead(1.5f, 150.0f));
  const ecs::Entity far_off = w.thing(ahead(2.5f, 0.0f));
  auto& hash = w.world.fetch_mut<spatial::SpatialHash>();
  for (const ecs::Entity e : {rider, car.vehicle, behind, far_off}) {
    hash.insert(e, w.world.get<TransformComponent>(e)->position.value);
  }
  w.run();
  ASSERT_EQ(w.damage().size(), 1u);
  EXPECT_EQ(w.damage()[0].to, behind);
  (void)far_off;
}

TEST(SeatPunching, AHatOrShieldInHandStrikesAsTheBareHandAndAShieldWears) {
  for (const bool with_shield : {true, false}) {
    SeatMeleeWorld w;
    w.database.records[kHandItem] = seat_blade(kHandItem, -1);
    InventoryComponent inventory;
    put(inventory, 0, with_shield ? shield(kSimpleShield, 1.0f) : hat(34));
    inventory.grid.slots[0].stack->item.durability = 3;
    inventory.grid.slots[0].stack->item.has_durability = true;
    auto [rider, car] = w.rider(std::move(inventory), ahead(9.0f, 0.0f));
    w.thing(ahead(2.0f, 0.0f), 0.1f);
    w.run();
    ASSERT_EQ(w.damage().size(), 1u) << with_shield;
    EXPECT_EQ(w.damage()[0].item, kHandItem) << with_shield;
    EXPECT_EQ(w.inventory(rider).grid.slots[0].stack->item.durability, with_shield ? 2 : 3) << with_shield;
  }
}

TEST(SeatPunching, PhasesEndInTheSameSeatAndASwitchedWeaponLapses) {
  SeatMeleeWorld w;
  InventoryComponent inventory = holding(seat_blade());
  put(inventory, 1, record(kBow, inventory::ItemActionKind::rangedweapon));
  auto [rider, car] = w.rider(std::move(inventory), ahead(9.0f, 0.0f), phase::kPre, 0.05);
  w.thing(ahead(2.0f, 0.0f), 0.1f);
  w.stamina(rider).low_mode = true;  // weapon_slowdown 0.5: 0.05 s per tick of 0.1
  w.run();
  EXPECT_NEAR(w.seated(rider).timer, 0.0, 1e-9);
  w.run();
  w.run();
  EXPECT_EQ(w.seated(rider).phase, phase::kFire);
  w.inventory(rider).active_index.value = 1;  // the bow
  w.run();
  EXPECT_TRUE(w.damage().empty());
  EXPECT_EQ(w.seated(rider).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.seated(rider).timer, 0.0);
  w.run();
  EXPECT_EQ(w.seated(rider).action, TransportAction::TransportPunching);
  w.run();
  EXPECT_EQ(w.seated(rider).action, TransportAction::TransportStay);
  EXPECT_EQ(w.seated(rider).seat, car.seat);
  EXPECT_FLOAT_EQ(w.stamina(rider).stamina.value, 100.0f);
}

TEST(SeatPunching, ARiderWhoseSeatIsGoneOrUnlinkedIsNotAdvanced) {
  for (const bool deleted : {true, false}) {
    SeatMeleeWorld w;
    // Linked and then deleted, or never linked.
    auto [rider, car] = w.rider(holding(seat_blade()), ahead(1.0f, 0.0f), phase::kPre, 0.4, /*linked=*/deleted);
    if (deleted) {
      w.world.delete_entity(car.seat);
      w.world.maintain();
    }
    for (int tick = 0; tick < 3; ++tick) w.run();
    EXPECT_EQ(w.seated(rider).phase, phase::kPre) << deleted;
    EXPECT_DOUBLE_EQ(w.seated(rider).timer, 0.4) << deleted;
  }
}

}  // namespace seat_melee_cases
}  // namespace velmoran::modules::character
