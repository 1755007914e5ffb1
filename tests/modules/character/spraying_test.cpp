// Spraying on foot: which fires the spray puts out (reach, cone, no id), the
// phases with their plain timers and notices, wear and breaking, and walking
// while spraying. From a vehicle seat: facing the look on every run, the end
// in the same seat, and a rider without a position.
#include "modules/character/systems/character_normal_spraying.h"
#include "modules/character/systems/character_transport_spraying.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "broadcast_fixtures.h"
#include "character_fixtures.h"
#include "seat_fixtures.h"

namespace velmoran::modules::character {
namespace spraying_cases {

using namespace testing;
using inventory::InventoryComponent;
using inventory::ItemActionKind;

constexpr inventory::ItemType kExtinguisher = 35;
constexpr inventory::ItemType kSword = 1;
constexpr std::uint64_t kSprayerId = 70;
constexpr float kReach = 5.0f;
constexpr Vec2 kAt{100.0f, 100.0f};

inventory::ItemInfo extinguisher(std::int32_t durability = -1, inventory::HandType hand = inventory::HandType::onehanded,
                                 double pre = 0.125, double post = 0.25) {
  inventory::SprayWeaponAction spray;
  spray.distance = kReach;
  spray.pre_timeout = pre;
  spray.post_timeout = post;
  spray.hand_type = hand;
  spray.attack_angle = 180.0f;  // not read: the cone is fixed
  return record(kExtinguisher, ItemActionKind::sprayweapon, spray, durability);
}

struct SprayWorld {
  ecs::World world;
  inventory::ItemsDatabase database;
  random::Generator random{7};
  CharacterNormalSprayingSystem system{database, random};
  CharacterTransportSprayingSystem seat_system{database, random};
  ecs::ReaderId broken_reader;

  SprayWorld() {
    database.records[kHandItem] = melee(kHandItem, 0.2, 0.3);
    world.register_component<CharacterComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<InputComponent>();
    world.register_component<SpeedComponent>();
    world.register_component<TransformComponent>();
    world.register_component<network::NetworkComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<fire::FireComponent>();
    world.insert_resource(core::gameworld::Time{0.0625, 10.0});
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(network::NetworkBroadcastQueue{});
    broken_reader = world.insert_resource(ecs::EventChannel<inventory::BreakItemEvent>{}).register_reader();
    world.insert_resource(core::gameworld::PerfStatistics{});
  }

  ecs::Entity sprayer(InventoryComponent inventory, std::uint8_t phase = phase::kFire, double timer = 0.0) {
    const ecs::Entity e = world.create_entity();
    physics::BodyDesc desc;
    desc.position = kAt;
    const physics::BodyHandle body = world.fetch_mut<physics::PhysicsWorld>().insert_body(desc);
    world.fetch_mut<physics::PhysicsWorld>().attach_collider(body, {physics::CollisionShape::circle(0.4f)});
    physics::PhysicsComponent physics = physics::new_physics_component();
    physics.body = body;
    world.insert(e, physics);
    NormalState state = timed_state(NormalAction::Spraying, timer);
    state.phase = phase;
    world.insert(e, CharacterComponent{.state = state});
    world.insert(e, std::move(inventory));
    InputComponent input;
    input.primary_action = true;
    input.look = {1.0f, 0.0f};
    world.insert(e, input);
    world.insert(e, SpeedComponent{.speed = 4.0f, .multiplier = 1.0f});
    world.insert(e, TransformComponent(kAt, 0.0f));
    world.insert(e, network::NetworkComponent{});
    world.insert(e, id::IdComponent{kSprayerId});
    world.insert(e, physics::VelocityComponent{});
    stamina::StaminaComponent stamina;
    stamina.max_stamina.value = 100.0f;
    stamina.stamina.value = 100.0f;
    stamina.weapon_slowdown = 0.5f;
    stamina.movement_slowdown = 0.5f;
    world.insert(e, stamina);
    world.maintain();
    return e;
  }

  ecs::Entity fire(Vec2 at, std::optional<std::uint64_t> id) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, fire::FireComponent{});
    if (id) world.insert(e, id::IdComponent{*id});
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    world.maintain();
    return e;
  }

  void tick() {
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    system.run(world);
    world.maintain();
  }

  // A sprayer sitting in a Free seat, in TransportSpraying.
  ecs::Entity seated_sprayer(InventoryComponent inventory, std::uint8_t phase = phase::kFire, double timer = 0.0) {
    const ecs::Entity e = sprayer(std::move(inventory));
    const Vehicle car = add_vehicle(world, TransportSeatMode::Free);
    seat(world, e, seat_state(TransportAction::TransportSpraying, car.seat, phase, timer));
    return e;
  }
  void tick_seat() {
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    seat_system.run(world);
    world.maintain();
  }
  const TransportState& seated(ecs::Entity e) const { return seated_state(world, e); }
  const NormalState& state(ecs::Entity e) const { return std::get<NormalState>(world.get<CharacterComponent>(e)->state); }
  const network::NetworkBroadcastQueue& queue() const { return world.fetch<network::NetworkBroadcastQueue>(); }
  InventoryComponent& inventory(ecs::Entity e) { return *world.get_mut<InventoryComponent>(e); }
};

InventoryComponent holding(const inventory::ItemInfo& item) {
  InventoryComponent inventory;
  put(inventory, 0, item);
  return inventory;
}

Vec2 at_angle(float distance, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0f;
  return {kAt.x + distance * std::cos(a), kAt.y + distance * std::sin(a)};
}

TEST(Spraying, PutsOutTheFiresInReachAndInTheCone) {
  struct Case {
    const char* name;
    Vec2 at;
    std::optional<std::uint64_t> id;
    bool put_out;
  };
  const Case cases[] = {
      {"exactly at the reach", {kAt.x + kReach, kAt.y}, 11, false},
      {"just inside the reach", {kAt.x + kReach - 0.01f, kAt.y}, 12, true},
      {"30 degrees off the facing", at_angle(3.0f, 30.0f), 13, false},
      {"20 degrees off the facing", at_angle(3.0f, -20.0f), 14, true},
      {"behind", at_angle(3.0f, 180.0f), 15, false},
      {"on the sprayer itself (no direction)", kAt, 16, false},
      {"without an id", {kAt.x + 2.0f, kAt.y}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SprayWorld w;
    w.sprayer(holding(extinguisher()));
    const ecs::Entity fire = w.fire(c.at, c.id);
    w.tick();
    EXPECT_EQ(!w.world.is_alive(fire), c.put_out);
    const auto deaths = broadcasts_of<protos::RPCObjectDeath>(w.queue());
    EXPECT_EQ(deaths.size(), c.put_out && c.id ? 1u : 0u);
    if (!deaths.empty()) {
      EXPECT_EQ(deaths[0].first, fire);
      EXPECT_EQ(deaths[0].second->id, *c.id);
    }
  }
}

TEST(Spraying, OnlyFiresArePutOutAndTwoSprayersPutOutAFireOnce) {
  SprayWorld w;
  w.sprayer(holding(extinguisher()));
  w.sprayer(holding(extinguisher()));
  const ecs::Entity fire = w.fire({kAt.x + 1.0f, kAt.y}, 5);
  const ecs::Entity rock = w.world.create_entity();
  w.world.insert(rock, TransformComponent({kAt.x + 1.0f, kAt.y}, 0.0f));
  w.world.fetch_mut<spatial::SpatialHash>().insert(rock, {kAt.x + 1.0f, kAt.y});
  w.world.maintain();
  w.tick();
  EXPECT_FALSE(w.world.is_alive(fire));
  EXPECT_TRUE(w.world.is_alive(rock));
  EXPECT_EQ(broadcasts_of<protos::RPCObjectDeath>(w.queue()).size(), 1u);
}

TEST(Spraying, SpraysEveryTickWhileHeldThenRecoversAndStops) {
  SprayWorld w;
  const ecs::Entity s = w.sprayer(holding(extinguisher(30)), phase::kPre, 0.125);
  w.world.get_mut<stamina::StaminaComponent>(s)->low_mode = true;  // spraying timers ignore it

  // Pre: 0.125 s runs down by 0.0625 per tick, ends on the tick that finds it below 0.
  for (int i = 0; i < 3; ++i) {
    w.tick();
    EXPECT_EQ(w.state(s).phase, phase::kPre) << i;
  }
  w.tick();
  EXPECT_EQ(w.state(s).phase, phase::kFire);
  EXPECT_TRUE(broadcasts_of<protos::RPCPlayerStartSpraying>(w.queue()).empty());

  for (int i = 0; i < 20; ++i) {
    w.tick();
    const auto starts = broadcasts_of<protos::RPCPlayerStartSpraying>(w.queue());
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].second->id, kSprayerId);
  }
  EXPECT_EQ(w.inventory(s).grid.slots[0].stack->item.durability, 10);
  EXPECT_EQ(w.state(s).phase, phase::kFire);

  w.world.get_mut<InputComponent>(s)->primary_action = false;
  w.tick();  // the last spray, then the recovery
  EXPECT_EQ(broadcasts_of<protos::RPCPlayerStartSpraying>(w.queue()).size(), 1u);
  EXPECT_EQ(w.state(s).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(s).timer, 0.25);
  EXPECT_EQ(w.inventory(s).grid.slots[0].stack->item.durability, 9);

  int ticks = 0;
  while (w.state(s).action == NormalAction::Spraying && ticks < 100) {
    w.tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 6);  // 0.25 s in steps of 0.0625, plus the tick that finds it below 0
  const auto stops = broadcasts_of<protos::RPCPlayerStopSpraying>(w.queue());
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].second->id, kSprayerId);
  EXPECT_EQ(w.state(s).action, NormalAction::Stay);
}

TEST(Spraying, ReleasingDuringTheWindUpStillSpraysOnce) {
  SprayWorld w;
  const ecs::Entity s = w.sprayer(holding(extinguisher()), phase::kPre, -1.0);
  w.world.get_mut<InputComponent>(s)->primary_action = false;
  w.tick();
  w.tick();
  EXPECT_EQ(broadcasts_of<protos::RPCPlayerStartSpraying>(w.queue()).size(), 1u);
  EXPECT_EQ(w.state(s).phase, phase::kPost);
}

TEST(Spraying, AnItemSwitchedAwayEndsWithTheStopNotice) {
  SprayWorld w;
  const ecs::Entity s = w.sprayer(holding(extinguisher()));
  put(w.inventory(s), 1, melee(kSword, 0.2, 0.3));
  w.inventory(s).active_index.value = 1;
  const ecs::Entity fire = w.fire({kAt.x + 1.0f, kAt.y}, 5);
  w.tick();
  EXPECT_TRUE(w.world.is_alive(fire));
  EXPECT_EQ(w.state(s).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(s).timer, 0.0);
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(s)->linear, (Vec2{0.0f, 0.0f}));
  w.tick();
  w.tick();
  EXPECT_EQ(broadcasts_of<protos::RPCPlayerStopSpraying>(w.queue()).size(), 1u);
  EXPECT_EQ(w.state(s).action, NormalAction::Stay);
}

TEST(Spraying, TheLastDurabilityBreaksTheItem) {
  SprayWorld w;
  const ecs::Entity s = w.sprayer(holding(extinguisher(1)));
  w.tick();
  EXPECT_FALSE(w.inventory(s).grid.slots[0].stack.has_value());
  const auto broken = queued_of<protos::RPCItemBroken>(*w.world.get<network::NetworkComponent>(s));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0]->item_type, kExtinguisher);
  const auto events = w.world.fetch<ecs::EventChannel<inventory::BreakItemEvent>>().read(w.broken_reader);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entity, s);
  EXPECT_EQ(events[0].item_type, kExtinguisher);
}

TEST(Spraying, TheCrownHatSavesAboutEveryOtherPointAndAnItemThatNeverWearsIsNotTouched) {
  SprayWorld w;
  InventoryComponent with_hat = holding(extinguisher(100));
  wear_hat(with_hat, kCrownHat);
  const ecs::Entity s = w.sprayer(std::move(with_hat));
  const ecs::Entity plain = w.sprayer(holding(extinguisher()));
  w.inventory(plain).grid.is_dirty = false;
  for (int i = 0; i < 20; ++i) w.tick();
  const std::int32_t worn = 100 - w.inventory(s).grid.slots[0].stack->item.durability;
  EXPECT_GT(worn, 3);
  EXPECT_LT(worn, 17);
  EXPECT_FALSE(w.inventory(plain).grid.is_dirty);
}

TEST(Spraying, WalksWithOneHandTurningToTheLook_StandsWithBoth) {
  SprayWorld w;
  const ecs::Entity one = w.sprayer(holding(extinguisher()));
  const ecs::Entity both = w.sprayer(holding(extinguisher(-1, inventory::HandType::twohanded)));
  for (const ecs::Entity e : {one, both}) {
    auto* input = w.world.get_mut<InputComponent>(e);
    input->move = {0.0f, 1.0f};
    input->look = {0.0f, 1.0f};
  }
  w.world.get_mut<stamina::StaminaComponent>(one)->low_mode = true;
  w.tick();
  EXPECT_FLOAT_EQ(w.world.get<physics::VelocityComponent>(one)->linear.y, 4.0f * 0.5f);
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(both)->linear, (Vec2{0.0f, 0.0f}));
  auto& bodies = w.world.fetch_mut<physics::PhysicsWorld>();
  EXPECT_NEAR(bodies.body(*w.world.get<physics::PhysicsComponent>(one)->body)->angle, std::numbers::pi_v<float> / 2,
              1e-4f);
}

// From a seat the rider faces its look on every run, however small the turn
// (the vehicle turns it in between), and sprays where it faces; with both
// hands on the item it is not turned.
TEST(SeatSpraying, TheRiderFacesTheLookEveryRunAndSpraysThere) {
  SprayWorld w;
  const ecs::Entity one = w.seated_sprayer(holding(extinguisher()));
  const ecs::Entity both = w.seated_sprayer(holding(extinguisher(-1, inventory::HandType::twohanded)));
  const float tiny = 0.005f;  // below the turning tolerance on foot
  for (const ecs::Entity e : {one, both}) {
    w.world.get_mut<InputComponent>(e)->look = {std::cos(tiny), std::sin(tiny)};
  }
  w.tick_seat();
  EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(one)->rotation.value, std::atan2(std::sin(tiny), std::cos(tiny)));
  EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(both)->rotation.value, 0.0f);

  // The same look again: set and flagged again.
  w.world.get_mut<TransformComponent>(one)->rotation.dirty = false;
  w.tick_seat();
  EXPECT_TRUE(w.world.get<TransformComponent>(one)->rotation.dirty);

  // Looking up: the fire above is put out in the same run.
  w.world.get_mut<InputComponent>(one)->look = {0.0f, 1.0f};
  w.world.get_mut<InputComponent>(both)->primary_action = false;
  const ecs::Entity above = w.fire({kAt.x, kAt.y + 2.0f}, 21);
  w.tick_seat();
  EXPECT_FALSE(w.world.is_alive(above));
  EXPECT_EQ(broadcasts_of<protos::RPCPlayerStartSpraying>(w.queue()).size(), 2u);
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(one)->linear, (Vec2{0.0f, 0.0f})) << "the vehicle moves the rider";
}

TEST(SeatSpraying, AReleasedSprayRecoversAndEndsInTheSameSeat) {
  SprayWorld w;
  const ecs::Entity s = w.seated_sprayer(holding(extinguisher(30)));
  const ecs::Entity seat_entity = w.seated(s).seat;
  w.world.get_mut<InputComponent>(s)->primary_action = false;
  w.tick_seat();
  EXPECT_EQ(w.seated(s).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.seated(s).timer, 0.25);
  EXPECT_EQ(w.inventory(s).grid.slots[0].stack->item.durability, 29);
  int ticks = 0;
  while (w.seated(s).action == TransportAction::TransportSpraying && ticks < 100) {
    w.tick_seat();
    ++ticks;
  }
  EXPECT_EQ(ticks, 6);
  EXPECT_EQ(broadcasts_of<protos::RPCPlayerStopSpraying>(w.queue()).size(), 1u);
  EXPECT_EQ(w.seated(s).action, TransportAction::TransportStay);
  EXPECT_EQ(w.seated(s).seat, seat_entity);
}

TEST(SeatSpraying, ARiderWithoutAPositionSpraysOnAndPutsNothingOut) {
  SprayWorld w;
  const ecs::Entity s = w.seated_sprayer(holding(extinguisher(30)));
  w.world.write<TransformComponent>().remove(s);
  w.world.get_mut<InputComponent>(s)->primary_action = false;
  const ecs::Entity fire = w.fire({kAt.x + 1.0f, kAt.y}, 5);
  w.tick_seat();
  EXPECT_TRUE(w.world.is_alive(fire));
  EXPECT_EQ(broadcasts_of<protos::RPCPlayerStartSpraying>(w.queue()).size(), 1u);
  EXPECT_EQ(w.seated(s).phase, phase::kFire) << "the release is not looked at";
  EXPECT_EQ(w.inventory(s).grid.slots[0].stack->item.durability, 29);
}

}  // namespace spraying_cases
}  // namespace velmoran::modules::character
