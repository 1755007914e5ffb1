// Standing and walking on foot: the switch between `Stay` and `Move`, the
// wanted velocity from move, tile, speed, shield and stamina, the walking
// stamina, turning to the look direction, and input that is no number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "character_fixtures.h"
#include "modules/character/systems/character_normal_move.h"
#include "modules/character/systems/character_normal_stay.h"

namespace velmoran::modules::character {
namespace walking_cases {

using namespace testing;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct WalkWorld {
  ecs::World world;
  CharacterNormalStaySystem stay;
  CharacterNormalMoveSystem move;

  WalkWorld() {
    world.register_component<InputComponent>();
    world.register_component<CharacterComponent>();
    world.register_component<SpeedComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<TransformComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(core::gameworld::Time{0.1, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
  }

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  ecs::Entity character(Vec2 move, Vec2 position = {50.0f, 50.0f}, float angle = 0.0f,
                        NormalAction action = NormalAction::Stay) {
    const ecs::Entity e = world.create_entity();
    physics::BodyDesc desc;
    desc.position = position;
    desc.angle = angle;
    const physics::BodyHandle body = bodies().insert_body(desc);
    bodies().attach_collider(body, {physics::CollisionShape::circle(0.4f)});
    physics::PhysicsComponent physics = physics::new_physics_component();
    physics.body = body;
    world.insert(e, physics);
    InputComponent input;
    input.move = move;
    input.look = {std::cos(angle), std::sin(angle)};
    world.insert(e, input);
    world.insert(e, CharacterComponent{.state = NormalState{.action = action}});
    world.insert(e, SpeedComponent{.speed = 5.0f, .multiplier = 2.0f});
    world.insert(e, physics::VelocityComponent{});
    TransformComponent transform = new_transform_component();
    transform.position.value = position;
    world.insert(e, transform);
    world.maintain();
    return e;
  }

  void tick() {
    stay.run(world);
    move.run(world);
  }

  NormalAction action(ecs::Entity e) const { return std::get<NormalState>(world.get<CharacterComponent>(e)->state).action; }
  Vec2 velocity(ecs::Entity e) const { return world.get<physics::VelocityComponent>(e)->linear; }
  float angle(ecs::Entity e) {
    return bodies().body(*world.get<physics::PhysicsComponent>(e)->body)->angle;
  }
  void look(ecs::Entity e, Vec2 look) { world.get_mut<InputComponent>(e)->look = look; }
};

TEST(Walking, StayAndMoveSwitchAtTheEndsOfTheMoveInput) {
  struct Case {
    const char* name;
    Vec2 move;
    NormalAction after;
    Vec2 velocity;
  };
  const Case cases[] = {
      {"no input stands", {0.0f, 0.0f}, NormalAction::Stay, {0.0f, 0.0f}},
      {"0.01 walks", {0.01f, 0.0f}, NormalAction::Move, {0.1f, 0.0f}},
      // Switched to `Move` and back in one tick, with this tick's tiny velocity.
      {"0.0099 stops", {0.0099f, 0.0f}, NormalAction::Stay, {0.099f, 0.0f}},
      {"full input walks", {0.6f, 0.8f}, NormalAction::Move, {6.0f, 8.0f}},
  };
  for (const Case& c : cases) {
    WalkWorld w;
    const ecs::Entity e = w.character(c.move);
    w.tick();
    EXPECT_EQ(w.action(e), c.after) << c.name;
    EXPECT_NEAR(w.velocity(e).x, c.velocity.x, 1e-5f) << c.name;
    EXPECT_NEAR(w.velocity(e).y, c.velocity.y, 1e-5f) << c.name;
  }
}

TEST(Walking, ReleasingTheInputReturnsToStayWithZeroVelocityNextTick) {
  WalkWorld w;
  const ecs::Entity e = w.character({1.0f, 0.0f});
  w.tick();
  ASSERT_EQ(w.action(e), NormalAction::Move);
  w.world.get_mut<InputComponent>(e)->move = {};
  w.tick();
  EXPECT_EQ(w.action(e), NormalAction::Stay);
  EXPECT_EQ(w.velocity(e), Vec2{});
  w.tick();
  EXPECT_EQ(w.velocity(e), Vec2{});
}

TEST(Walking, TheShieldDividesAndAWeightOfZeroCountsAsOne) {
  struct Case {
    const char* name;
    std::optional<float> shield_weight;
    bool inventory;
    float expected_x;
  };
  const Case cases[] = {
      {"weight 2 halves", 2.0f, true, 5.0f},
      {"weight 0 counts as 1", 0.0f, true, 10.0f},
      {"no shield", std::nullopt, true, 10.0f},
      {"no inventory", std::nullopt, false, 10.0f},
  };
  for (const Case& c : cases) {
    WalkWorld w;
    const ecs::Entity e = w.character({1.0f, 0.0f});
    if (c.inventory) {
      inventory::InventoryComponent inventory;
      if (c.shield_weight) inventory.shield_slot.value.stack = inventory::make_item_stack(shield(68, *c.shield_weight), 1);
      w.world.insert(e, std::move(inventory));
    }
    w.tick();
    EXPECT_FLOAT_EQ(w.velocity(e).x, c.expected_x) << c.name;
    EXPECT_TRUE(std::isfinite(w.velocity(e).y)) << c.name;
  }
}

TEST(Walking, TheFirstTileWithPropertiesSetsTheSpeed) {
  auto loaded = tiled::load_tiled_map("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(loaded) << loaded.error();
  tiled::TileMap map = std::move(*loaded);
  map.tile_properties.clear();
  map.tile_properties[3] = tiled::TileProperties{.speed = 0.5f};  // second tile of cell (1, 7)
  WalkWorld w;
  w.world.insert_resource(std::move(map));
  const ecs::Entity slow = w.character({1.0f, 0.0f}, {0.4f, 2.3f});
  const ecs::Entity outside = w.character({1.0f, 0.0f}, {100.0f, 100.0f});
  w.tick();
  EXPECT_FLOAT_EQ(w.velocity(slow).x, 5.0f);
  EXPECT_FLOAT_EQ(w.velocity(outside).x, 10.0f);
}

TEST(Walking, WalkingRunsStaminaDryAndTheSameTickIsSlowed) {
  WalkWorld w;
  const ecs::Entity e = w.character({1.0f, 0.0f});
  stamina::StaminaComponent s;
  s.stamina.value = 0.3f;
  s.max_stamina.value = 100.0f;
  s.move_decrease_speed = 5.0f;
  s.movement_slowdown = 0.5f;
  w.world.insert(e, s);
  // A pool of 0 is never charged and slows only when already in low mode.
  const ecs::Entity no_pool = w.character({1.0f, 0.0f});
  stamina::StaminaComponent empty;
  empty.move_decrease_speed = 5.0f;
  empty.movement_slowdown = 0.5f;
  w.world.insert(no_pool, empty);
  w.tick();
  const auto* after = w.world.get<stamina::StaminaComponent>(e);
  EXPECT_FLOAT_EQ(after->stamina.value, 0.0f);
  EXPECT_TRUE(after->low_mode);
  EXPECT_TRUE(after->stamina.dirty);
  EXPECT_EQ(after->last_spend_time, 10.0);
  EXPECT_FLOAT_EQ(w.velocity(e).x, 5.0f);
  EXPECT_FALSE(w.world.get<stamina::StaminaComponent>(no_pool)->low_mode);
  EXPECT_FLOAT_EQ(w.velocity(no_pool).x, 10.0f);
}

TEST(Walking, TurnsToTheLookAtOnceWithoutWrappingTheAngles) {
  struct Case {
    const char* name;
    float facing;
    Vec2 look;
    float expected;
  };
  const Case cases[] = {
      {"quarter turn", 0.0f, {0.0f, 1.0f}, std::numbers::pi_v<float> / 2},
      {"within 0.01 stays", 0.0f, {std::cos(0.009f), std::sin(0.009f)}, 0.0f},
      {"3.1 to -3.1 turns the long way", 3.1f, {std::cos(-3.1f), std::sin(-3.1f)}, -3.1f},
      {"look (0, 0) faces angle 0", 1.0f, {0.0f, 0.0f}, 0.0f},
      {"look that is no number does not turn", 1.0f, {kNaN, 1.0f}, 1.0f},
  };
  for (NormalAction action : {NormalAction::Stay, NormalAction::Move}) {
    for (const Case& c : cases) {
      WalkWorld w;
      const ecs::Entity e = w.character(action == NormalAction::Move ? Vec2{1.0f, 0.0f} : Vec2{}, {50.0f, 50.0f},
                                        c.facing, action);
      w.look(e, c.look);
      const Vec2 before = w.bodies().body(*w.world.get<physics::PhysicsComponent>(e)->body)->world_center;
      w.tick();
      EXPECT_NEAR(w.angle(e), c.expected, 1e-4f) << c.name << " in " << static_cast<int>(action);
      const Vec2 centre = w.bodies().body(*w.world.get<physics::PhysicsComponent>(e)->body)->world_center;
      EXPECT_NEAR(centre.x, before.x, 1e-4f) << c.name;
      EXPECT_NEAR(centre.y, before.y, 1e-4f) << c.name;
    }
  }
}

TEST(Walking, AMoveThatIsNoNumberNeverReachesTheVelocity) {
  for (Vec2 move : {Vec2{kNaN, 0.0f}, Vec2{kInf, 0.0f}, Vec2{0.0f, -kInf}}) {
    for (NormalAction action : {NormalAction::Stay, NormalAction::Move}) {
      WalkWorld w;
      const ecs::Entity e = w.character({}, {50.0f, 50.0f}, 0.5f, action);
      w.world.get_mut<physics::VelocityComponent>(e)->linear = {3.0f, 3.0f};
      w.world.get_mut<InputComponent>(e)->move = move;
      w.look(e, {kNaN, kNaN});
      w.tick();
      const Vec2 v = w.velocity(e);
      EXPECT_EQ(v.x, 0.0f);
      EXPECT_EQ(v.y, 0.0f);
      EXPECT_EQ(w.action(e), NormalAction::Stay);
      EXPECT_NEAR(w.angle(e), 0.5f, 1e-6f);
    }
  }
}

TEST(Walking, CharactersWithoutALiveBodyKeepTheirStateAndVelocity) {
  WalkWorld w;
  const ecs::Entity moving = w.character({0.0f, 0.0f}, {50.0f, 50.0f}, 0.0f, NormalAction::Move);
  const ecs::Entity standing = w.character({1.0f, 0.0f});
  for (ecs::Entity e : {moving, standing}) {
    w.bodies().remove_body(*w.world.get<physics::PhysicsComponent>(e)->body);
    w.world.get_mut<physics::VelocityComponent>(e)->linear = {2.0f, 0.0f};
  }
  w.tick();
  EXPECT_EQ(w.action(moving), NormalAction::Move);
  EXPECT_EQ(w.action(standing), NormalAction::Stay);
  EXPECT_EQ(w.velocity(moving).x, 2.0f);
  EXPECT_EQ(w.velocity(standing).x, 2.0f);
}

TEST(Walking, ActingAndSeatedCharactersAreNotWalked) {
  WalkWorld w;
  const ecs::Entity acting = w.character({1.0f, 0.0f}, {50.0f, 50.0f}, 0.0f, NormalAction::Punching);
  const ecs::Entity seated = w.character({1.0f, 0.0f});
  w.world.get_mut<CharacterComponent>(seated)->state = TransportState{};
  w.tick();
  EXPECT_EQ(w.action(acting), NormalAction::Punching);
  EXPECT_EQ(w.velocity(acting), Vec2{});
  EXPECT_EQ(w.velocity(seated), Vec2{});
}

}  // namespace walking_cases
}  // namespace velmoran::modules::character
