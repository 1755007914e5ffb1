// The buff actions: their records, who they reach and what they give.
#include <cmath>

#include <gtest/gtest.h>

#include "modules/actions/buff_actions.h"
#include "modules/actions/action_world.h"

namespace velmoran::modules::actions {
namespace buff_actions_test_cases {

using buff::BuffKind;
using testing::ActionWorld;
using testing::args;

TEST(BuffArgs, KindsByNameInAnyCaseAndTheRecordsErrors) {
  const auto buff = [](const char* json) { return read_action_buff_args(nlohmann::json::parse(json)); };
  ASSERT_TRUE(buff(R"({"buff": "SpEeD"})"));
  EXPECT_EQ(buff(R"({"buff": "SpEeD"})")->buff, BuffKind::Speed);
  EXPECT_EQ(buff(R"({"buff": "speed"})")->timeout, 0.0);
  EXPECT_EQ(buff(R"(["bleed", 4.5])")->timeout, 4.5);
  EXPECT_EQ(buff(R"({"buff": "Haste"})").error(), "unknown variant `Haste`, there are no variants");
  EXPECT_EQ(buff(R"({"timeout": 1})").error(), "missing field `buff` of struct ActionBuffArgs");
  EXPECT_EQ(buff("3").error(), "invalid type: integer `3`, expected struct ActionBuffArgs");

  const auto aoe = read_action_aoe_buff_args(nlohmann::json::parse(R"({"buff": "speed", "radius": 5})"));
  ASSERT_TRUE(aoe);
  EXPECT_EQ(aoe->radius, 5.0f);
  EXPECT_FALSE(read_action_aoe_buff_args(nlohmann::json::parse(R"({"buff": "speed"})")));

  const auto random = [](const char* json) { return read_action_random_buff_args(nlohmann::json::parse(json)); };
  ASSERT_TRUE(random(R"({"buffs": ["speed", "GATHER"], "timeout": 30})"));
  EXPECT_EQ(random(R"({"buffs": ["speed", "GATHER"]})")->buffs, (std::vector{BuffKind::Speed, BuffKind::Gather}));
  EXPECT_FALSE(random(R"({"buffs": []})")) << "nothing to draw from";
  EXPECT_FALSE(random(R"({"buffs": ["speed", "nope"]})"));
}

TEST(BuffAction, GivesItsTargetsAndKeepsALongerRunningBuff) {
  ActionWorld w;
  const ecs::Entity user = w.with_health(50.0f);
  w.give_buffs(user);
  buff::add_buff(*w.world.get_mut<buff::BuffComponent>(user), BuffKind::Speed, 100.0);
  const ecs::Entity other = w.buffable({0.0f, 0.0f});
  const ecs::Entity plain = w.world.create_entity();  // no buffs: skipped
  w.queue(user, "buff", args(R"({"buff": "speed", "timeout": 30})"));
  w.queue(other, "buff", args(R"({"buff": "stamina"})"), ActionTargetEntities{{other, plain}});
  w.tick();
  EXPECT_EQ(w.buff_time(user, BuffKind::Speed)->remaining, 100.0);
  ASSERT_NE(w.buff_time(other, BuffKind::Stamina), nullptr);
  EXPECT_EQ(w.buff_time(other, BuffKind::Stamina)->remaining, 0.0) << "no timeout: zero time";
}

TEST(BuffAction, AnEmptyListStillUsesTheItem) {
  ActionWorld w;
  const ecs::Entity user = w.with_health(50.0f);
  w.hold(user, 9, 1);
  w.queue(user, "buff", args(R"({"buff": "speed"})"), ActionTargetEntities{}).active_item = 9;
  w.tick();
  EXPECT_EQ(w.held(user), 0u);
}

TEST(RandomBuffAction, OneKindListBehavesAsBuff) {
  ActionWorld w;
  const ecs::Entity a = w.buffable({0.0f, 0.0f});
  const ecs::Entity b = w.buffable({1.0f, 0.0f});
  w.queue(a, "random_buff", args(R"({"buffs": ["speed"], "timeout": 5})"), ActionTargetEntities{{a, b}});
  w.tick();
  for (const ecs::Entity e : {a, b}) {
    ASSERT_NE(w.buff_time(e, BuffKind::Speed), nullptr);
    EXPECT_EQ(w.world.get<buff::BuffComponent>(e)->buffs.size(), 1u);
  }
}

TEST(AOEBuffAction, StrictlyInsideTheRadiusNeverTheInvoker) {
  ActionWorld w;
  const ecs::Entity invoker = w.buffable({100.0f, 100.0f});
  const ecs::Entity inside = w.buffable({104.9f, 100.0f});
  const ecs::Entity at_radius = w.buffable({105.0f, 100.0f});
  const ecs::Entity no_id = w.world.create_entity();
  w.place(no_id, {101.0f, 100.0f});
  w.give_buffs(no_id);
  w.queue(invoker, "aoe_buff", args(R"({"buff": "speed", "timeout": 10, "radius": 5})"),
          ActionTargetPosition{{100.0f, 100.0f}});
  w.tick();
  EXPECT_NE(w.buff_time(inside, BuffKind::Speed), nullptr);
  EXPECT_EQ(w.buff_time(at_radius, BuffKind::Speed), nullptr) << "exactly at the radius is out";
  EXPECT_EQ(w.buff_time(invoker, BuffKind::Speed), nullptr);
  EXPECT_EQ(w.buff_time(no_id, BuffKind::Speed), nullptr);
}

// The rim is where the distance, a square root, equals the radius. Here the
// squares alone would call the entity inside (its squared offset rounds below
// the squared radius) while its distance rounds to the radius exactly; one a
// float step nearer is in.
TEST(AOEBuffAction, TheRimIsJudgedByTheDistance) {
  const float radius = 16.8742657f;
  const Vec2 centre{200.0f, 200.0f};
  const Vec2 rim{centre.x + 14.6425943f, centre.y + 8.38661194f};
  ASSERT_EQ(distance(rim, centre), radius);
  const Vec2 offset = rim - centre;
  ASSERT_LT(offset.x * offset.x + offset.y * offset.y, radius * radius) << "the squares disagree here";
  const Vec2 nearer{std::nextafter(rim.x, centre.x), rim.y};
  ASSERT_LT(distance(nearer, centre), radius);

  ActionWorld w;
  const ecs::Entity invoker = w.buffable({600.0f, 600.0f});
  const ecs::Entity at_rim = w.buffable(rim);
  const ecs::Entity inside = w.buffable(nearer);
  w.queue(invoker, "aoe_buff", args(R"({"buff": "speed", "timeout": 10, "radius": 16.8742657})"),
          ActionTargetPosition{centre});
  w.tick();
  EXPECT_EQ(w.buff_time(at_rim, BuffKind::Speed), nullptr);
  EXPECT_NE(w.buff_time(inside, BuffKind::Speed), nullptr);
}

// The hash moves an entity between its chunks only when its own system runs,
// so a position changed since (a teleport earlier in the same walk) can sit
// up to a chunk away from the chunk it is listed in: the search reads the
// chunks around the centre's chunk, not only those the circle touches.
TEST(AOEBuffAction, FindsAnEntityWhoseChunkLagsItsPosition) {
  ActionWorld w;
  const ecs::Entity invoker = w.buffable({500.0f, 500.0f});
  const ecs::Entity moved = w.buffable({35.0f, 50.0f});    // listed in the chunk of (20, 40]
  w.world.get_mut<TransformComponent>(moved)->position.set({48.0f, 50.0f});  // not yet moved in the hash
  w.queue(invoker, "aoe_buff", args(R"({"buff": "speed", "timeout": 10, "radius": 5})"),
          ActionTargetPosition{{50.0f, 50.0f}});
  w.tick();
  EXPECT_NE(w.buff_time(moved, BuffKind::Speed), nullptr);
}

TEST(AOEBuffAction, ThisAndListTargets) {
  ActionWorld w;
  // This: the invoker with an id but without buffs still uses the item.
  const ecs::Entity bare = w.world.create_entity();
  w.place(bare, {0.0f, 0.0f});
  w.give_id(bare);
  w.hold(bare, 9, 2);
  w.queue(bare, "aoe_buff", args(R"({"buff": "speed", "radius": 5})")).active_item = 9;
  // A list: kept without any distance test, never the invoker.
  const ecs::Entity invoker = w.buffable({0.0f, 0.0f});
  const ecs::Entity far = w.buffable({500.0f, 500.0f});
  w.queue(invoker, "aoe_buff", args(R"({"buff": "drop", "radius": 1})"), ActionTargetEntities{{invoker, far}});
  // Nobody kept: nothing used.
  const ecs::Entity lonely = w.buffable({300.0f, 300.0f});
  w.hold(lonely, 9, 2);
  w.queue(lonely, "aoe_buff", args(R"({"buff": "drop", "radius": 1})"), ActionTargetPosition{{300.0f, 300.0f}})
      .active_item = 9;
  w.tick();
  EXPECT_EQ(w.held(bare), 1u);
  EXPECT_NE(w.buff_time(far, BuffKind::Drop), nullptr);
  EXPECT_EQ(w.buff_time(invoker, BuffKind::Drop), nullptr);
  EXPECT_EQ(w.held(lonely), 2u);
}

TEST(BuffActions, DryRunsChangeNothing) {
  ActionWorld w;
  const ecs::Entity user = w.buffable({0.0f, 0.0f});
  w.hold(user, 9, 1);
  ActionInvocation& call = w.queue(user, "buff", args(R"({"buff": "speed", "timeout": 3})"));
  call.active_item = 9;
  call.dry_run = true;
  call.energy = 5;
  w.tick();
  w.tick();
  ASSERT_NE(w.pending(user, "buff"), nullptr);
  EXPECT_EQ(w.buff_time(user, BuffKind::Speed), nullptr);
  w.pending(user, "buff")->dry_run = false;
  w.tick();
  EXPECT_NE(w.buff_time(user, BuffKind::Speed), nullptr);
  EXPECT_EQ(w.held(user), 0u);
}

}  // namespace buff_actions_test_cases
}  // namespace velmoran::modules::actions
