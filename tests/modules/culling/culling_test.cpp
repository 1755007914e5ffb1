// Culling: countdowns, freezing inside the borders, deleting outside, waking
// when seen again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/log_capture.h"
#include "core/gameworld/resources.h"
#include "modules/culling/systems/culling.h"

namespace velmoran::modules::culling {
namespace culling_cases {

using entities::EntityType;

// The defaults describe a pig well inside the borders with everything culling can act on. An empty
// optional or a false flag leaves that component out, so a test names only what differs.
struct CreatureSpec {
  std::optional<Vec2> position = Vec2{50.0f, 50.0f};
  std::optional<EntityType> kind = EntityType::Pig;
  double timeout = 1.0;
  bool with_body = true;
  bool with_input = true;
};

// A 100 x 100 world seen through ticks of 0.25 s, with the records culling
// touches and a physics world for the bodies.
struct CullWorld {
  ecs::World world;
  CullingSystem system;

  CullWorld() {
    world.register_component<replication::CullingComponent>();
    world.register_component<CullingMarker>();
    world.register_component<TransformComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<character::InputComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.insert_resource(CullingVisibleEntities{});
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 100.0f, 100.0f});
    // A quarter second is exact in binary, so countdowns reach exactly 0.0 and the tests can tell
    // "at 0" from "below 0" without rounding.
    world.insert_resource(core::gameworld::Time{0.25, 0.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(physics::PhysicsWorld{});
  }

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  ecs::Entity creature(const CreatureSpec& spec) {
    const ecs::Entity e = world.create_entity();
    // The second value is the time left. It starts at 0, so a new creature that is not seen is
    // culled in its first tick, whatever its timeout; several tests use this to freeze it with one
    // tick.
    world.insert(e, replication::CullingComponent{spec.timeout, 0.0});
    if (spec.position) world.insert(e, TransformComponent(*spec.position, 0.0f));
    if (spec.kind) world.insert(e, entities::EntityTypeComponent{*spec.kind});
    if (spec.with_input) {
      character::InputComponent input;
      // Input and velocities start away from zero, because a creature at rest could not show that
      // freezing stops it.
      input.move = Vec2{1.0f, 0.0f};
      input.primary_action = true;
      world.insert(e, input);
    }
    if (spec.with_body) {
      physics::PhysicsComponent physics = physics::new_physics_component();
      physics::BodyDesc desc;
      // A creature without a position still gets a body, placed at a default point, so that only
      // the missing transform is put to the test.
      desc.position = spec.position.value_or(Vec2{});
      desc.linear_velocity = Vec2{3.0f, 4.0f};
      desc.angular_velocity = 1.0f;
      // The body itself lives in the physics world and the component keeps only its handle, which
      // is why body_of() needs both.
      physics.body = bodies().insert_body(desc);
      world.insert(e, std::move(physics));
    }
    world.maintain();
    return e;
  }

  // One tick in which replication showed exactly `seen` to some client.
  void tick(std::initializer_list<ecs::Entity> seen = {}) {
    auto& visible = world.fetch_mut<CullingVisibleEntities>();
    // The set stays in the world between ticks, so without this a creature seen once would count
    // as seen from then on.
    visible.clear();
    for (const ecs::Entity e : seen) visible.insert(e);
    system.run(world);
  }

  bool frozen(ecs::Entity e) { return world.has<CullingMarker>(e); }

  // Only for a creature with a body: the component, its handle and the lookup are all used
  // unchecked. The state is returned by value, so it has to be read again after a tick.
  physics::BodyState body_of(ecs::Entity e) {
    return bodies().body(*world.get<physics::PhysicsComponent>(e)->body).value();
  }
};

TEST(CullingCountdown, AnEntityIsFrozenInTheFirstTickItsTimeoutHasRunOut) {
  struct Case {
    const char* what;
    double timeout;
    int seen_ticks;          // seen in ticks 1..seen_ticks, unseen afterwards
    int expected_cull_tick;  // 0: not within 8 ticks
  };
  // Being seen sets the time left to the timeout, and each unseen tick takes 0.25 off it. With
  // timeout 0 the three seen ticks leave 0.0, and tick 4 reaches -0.25. The first case never gets
  // its 5 seconds, since only being seen grants them.
  const Case cases[] = {
      {"never seen: the countdown starts at 0", 5.0, 0, 1},
      {"timeout 0: the first unseen tick", 0.0, 3, 4},
      // Seen in tick 1 (1.0 left), then 0.75, 0.5, 0.25, 0.0 (not below), -0.25.
      {"one second", 1.0, 1, 6},
      {"seen every tick", 0.0, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CullWorld w;
    const ecs::Entity e = w.creature({.timeout = c.timeout});
    int cull_tick = 0;
    // The loop ends at the first freeze, so cull_tick holds the first such tick, and 0 keeps
    // meaning that none came.
    for (int tick = 1; tick <= 8 && cull_tick == 0; ++tick) {
      if (tick <= c.seen_ticks) {
        w.tick({e});
      } else {
        w.tick();
      }
      if (w.frozen(e)) cull_tick = tick;
    }
    EXPECT_EQ(cull_tick, c.expected_cull_tick);
  }
}

TEST(CullingCull, FreezesInsideTheBordersAndDeletesOnOrOutsideThem) {
  struct Case {
    const char* what;
    CreatureSpec spec;
    std::string deleted_line;  // empty: frozen
  };
  // The comparison is strict on every side: 0.01 and 99.99 are inside, 0 and 100 are not. Without
  // a position an entity cannot count as inside, so it is deleted. A missing kind does not prevent
  // the deletion; it only changes the line to None.
  const Case cases[] = {
      {"inside", {}, ""},
      {"just inside a corner", {.position = Vec2{0.01f, 99.99f}}, ""},
      {"on the left border", {.position = Vec2{0.0f, 50.0f}}, "of type Some(Pig) got deleted"},
      {"on the right border", {.position = Vec2{100.0f, 50.0f}}, "of type Some(Pig) got deleted"},
      {"on the bottom border", {.position = Vec2{50.0f, 100.0f}}, "of type Some(Pig) got deleted"},
      {"outside", {.position = Vec2{-20.0f, 50.0f}, .kind = EntityType::Wolf}, "of type Some(Wolf) got deleted"},
      {"without a position", {.position = std::nullopt}, "of type Some(Pig) got deleted"},
      {"outside without a kind", {.position = Vec2{50.0f, 150.0f}, .kind = std::nullopt}, "of type None got deleted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CullWorld w;
    const ecs::Entity e = w.creature(c.spec);
    // Capturing starts after the creature is made, so the text holds only what the tick writes.
    testing::LogCapture log;
    w.tick();
    const std::string text = log.text();
    if (c.deleted_line.empty()) {
      EXPECT_TRUE(w.frozen(e));
      const auto& input = *w.world.get<character::InputComponent>(e);
      EXPECT_EQ(input.move.x, 0.0f);
      EXPECT_EQ(input.move.y, 0.0f);
      EXPECT_FALSE(input.primary_action);
      const physics::BodyState body = w.body_of(e);
      // Clearing the velocities alone would leave the body open to forces and pushes; as a static
      // body it stays put in the simulation.
      EXPECT_EQ(body.status, physics::BodyStatus::Static);
      EXPECT_EQ(body.linear_velocity.x, 0.0f);
      EXPECT_EQ(body.linear_velocity.y, 0.0f);
      EXPECT_EQ(body.angular_velocity, 0.0f);
      EXPECT_EQ(text.find("[CULLING]"), std::string::npos) << text;
      // A deletion might still be pending, so the entity is asked for only after maintain().
      w.world.maintain();
      EXPECT_TRUE(w.world.is_alive(e));
    } else {
      // An entity is either frozen or deleted, never both.
      EXPECT_FALSE(w.frozen(e));
      // The whole text is compared, so a second line or a different level fails as well.
      EXPECT_EQ(text, fmt::format("info|velmoran::modules::culling|[CULLING] Entity({}, Generation({})) {}\n", e.index,
                                  e.generation, c.deleted_line));
      w.world.maintain();
      EXPECT_FALSE(w.world.is_alive(e));
    }
  }
}

// The marker does not exempt an entity from later ticks: whatever set it moving in between is
// undone as long as nobody sees it.
TEST(CullingCull, AnUnseenFrozenEntityIsStoppedAgainEveryTick) {
  CullWorld w;
  const ecs::Entity e = w.creature({});
  w.tick();
  ASSERT_TRUE(w.frozen(e));
  const auto handle = *w.world.get<physics::PhysicsComponent>(e)->body;
  // Setting the velocity succeeds on a frozen body too, so the zero read after the next tick is
  // the work of culling.
  ASSERT_TRUE(w.bodies().set_linear_velocity(handle, Vec2{5.0f, 0.0f}));  // pushed while frozen
  w.world.get_mut<character::InputComponent>(e)->move = Vec2{0.0f, 1.0f};
  w.tick();
  EXPECT_EQ(w.body_of(e).linear_velocity.x, 0.0f);
  EXPECT_EQ(w.world.get<character::InputComponent>(e)->move.y, 0.0f);
  EXPECT_TRUE(w.frozen(e));
  EXPECT_TRUE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("CullingSystem"));
}

// Waking undoes the freeze in three places: the marker goes, the body becomes dynamic again and
// the time left is refilled. The second creature has neither body nor input, so both directions
// must cope without them.
TEST(CullingUncull, AFrozenEntityWakesInTheTickItIsSeenAgain) {
  CullWorld w;
  const ecs::Entity e = w.creature({.timeout = 2.0});
  const ecs::Entity bare = w.creature({.with_body = false, .with_input = false});
  w.tick();
  ASSERT_TRUE(w.frozen(e));
  ASSERT_TRUE(w.frozen(bare));  // culled all the same without a body or input

  // Set while frozen, so the check below can tell an input left alone from one that was cleared
  // once more.
  w.world.get_mut<character::InputComponent>(e)->move = Vec2{0.0f, 1.0f};
  w.tick({e, bare});
  EXPECT_FALSE(w.frozen(e));
  EXPECT_FALSE(w.frozen(bare));
  EXPECT_EQ(w.body_of(e).status, physics::BodyStatus::Dynamic);
  // Refilled to the full 2.0, not 1.75: the tick in which it is seen takes nothing off.
  EXPECT_EQ(w.world.get<replication::CullingComponent>(e)->remaining, 2.0);
  // Waking leaves the input to the entity's own systems.
  EXPECT_EQ(w.world.get<character::InputComponent>(e)->move.y, 1.0f);

  // Unseen again: the full timeout runs down before the next freeze.
  for (int i = 0; i < 8; ++i) w.tick();
  // Eight ticks of 0.25 s use up the 2.0 s exactly, and 0.0 is not below 0. The ninth takes it to
  // -0.25 and freezes it.
  EXPECT_FALSE(w.frozen(e));
  w.tick();
  EXPECT_TRUE(w.frozen(e));
}

}  // namespace culling_cases
}  // namespace velmoran::modules::culling
