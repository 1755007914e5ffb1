// Area emitters and the queueing of action calls they share with the bullet
// and damage steps.
#include <gtest/gtest.h>

#include "core/argconfig/config_json.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/aoe/systems/aoe_system.h"
#include "modules/damage/damage_world.h"

namespace velmoran::modules::aoe {
namespace {

using actions::ActionInvocations;
using actions::ActionTargetEntities;

// Builds a small world with area emitters and possible targets, steps the system by a chosen time,
// and reads back the action calls it queued. Entities go in through placed and emitter, tick runs
// one step, and targets shows what is pending for an emitter. Calls stay in the shared
// ActionInvocations resource from one tick to the next until a test clears them, so earlier ticks
// affect later ones. The last test calls queue_if_absent directly, without the system.
struct EmitterWorld {
  ecs::World world;
  AOESystem step;
  EmitterWorld() {
    damage::testing::ensure_access<AOESystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
  }
  // The position goes into both the transform and the spatial hash, and the two must agree: an
  // entity found in the hash but lacking a transform is not targeted.
  ecs::Entity placed(Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }
  ecs::Entity emitter(Vec2 at, double period, float radius = 10.0f) {
    const ecs::Entity e = placed(at);
    actions::AOEEmitter aoe;
    aoe.radius = radius;
    aoe.action = "damage";
    aoe.args = std::make_shared<const ConfigNode>();
    aoe.timeout = period;
    // The countdown starts full, so a period of 1.0 needs a whole second before the first call,
    // while 0.0 is due at once.
    aoe.time_left = period;
    world.insert(e, aoe);
    return e;
  }
  void tick(double delta) {
    world.maintain();  // joins see the entities made before the last maintenance
    // The delta must be set before the step runs, as the countdown is reduced by it.
    world.fetch_mut<core::gameworld::Time>().delta = delta;
    step.run(world);
  }
  ActionInvocations& calls() { return world.fetch_mut<ActionInvocations>(); }
  // The targets of the emitter's pending call, or none.
  std::optional<std::vector<ecs::Entity>> targets(ecs::Entity e) {
    // No call and a call with an empty list are different results: the first gives nullopt, the
    // second an empty vector. The std::get below throws if the call holds a position instead of a
    // list.
    const auto* call = actions::get_action_invocation(calls(), e, "damage");
    if (call == nullptr) return std::nullopt;
    const auto& list = std::get<ActionTargetEntities>(call->target).entities;
    return std::vector<ecs::Entity>(list.begin(), list.end());
  }
};

TEST(AOESystem, TargetsStrictlyWithinTheRadiusNeverItself) {
  EmitterWorld w;
  // The emitter is in the hash too, at distance 0 from itself, so its absence from the targets has
  // to come from the system.
  const ecs::Entity e = w.emitter({100.0f, 100.0f}, 0.0);
  const ecs::Entity inside = w.placed({105.0f, 100.0f});
  w.placed({110.0f, 100.0f});  // exactly at the radius
  w.placed({100.0f, 111.0f});
  const ecs::Entity untracked = w.world.create_entity();  // in the hash without a transform
  w.world.fetch_mut<spatial::SpatialHash>().insert(untracked, {101.0f, 100.0f});
  w.tick(0.05);
  // With radius 10 the distances are 5 for inside, 10 and 11 for the next two, and 1 for the
  // untracked entity. Equality with a one-element list rules out the rest together.
  EXPECT_EQ(w.targets(e), (std::vector{inside}));
  const auto& call = *actions::get_action_invocation(w.calls(), e, "damage");
  EXPECT_EQ(call.energy, 1);
  EXPECT_EQ(call.active_item, actions::kNoActiveItem);
  EXPECT_FALSE(call.dry_run);
}

TEST(AOESystem, PeriodAndPendingCall) {
  EmitterWorld w;
  // Radius 3 with the emitters far apart keeps each one's targets separate: a is 1 away from the
  // first, b is 1 away from the second.
  const ecs::Entity every_tick = w.emitter({100.0f, 100.0f}, 0.0, 3.0f);
  const ecs::Entity slow = w.emitter({300.0f, 300.0f}, 1.0, 3.0f);
  const ecs::Entity a = w.placed({101.0f, 100.0f});
  const ecs::Entity b = w.placed({301.0f, 300.0f});
  // Period 0 fires on the first tick; period 1 only once a second has passed.
  w.tick(0.5);
  EXPECT_EQ(w.targets(every_tick), (std::vector{a}));
  EXPECT_FALSE(w.targets(slow));
  // The slow countdown goes from 1.0 to 0.5 on the first tick and to 0 on this one, then restarts
  // at the full period. Halves are exact in binary, so it lands on 0 without rounding.
  w.tick(0.5);
  EXPECT_EQ(w.targets(slow), (std::vector{b}));
  EXPECT_DOUBLE_EQ(w.world.get<actions::AOEEmitter>(slow)->time_left, 1.0);

  // A call still pending keeps its targets: the new one is dropped.
  const ecs::Entity c = w.placed({99.0f, 100.0f});
  // c is in range now, but the call queued on the first tick has not been cleared, so its list
  // still holds a alone.
  w.tick(0.5);
  EXPECT_EQ(w.targets(every_tick), (std::vector{a}));
  w.calls().entities.clear();  // the native actions ran
  w.tick(0.5);
  ASSERT_TRUE(w.targets(every_tick));
  // Both a and c are 1 away, within the radius of 3. The test does not fix their order.
  EXPECT_EQ(w.targets(every_tick)->size(), 2u);
  EXPECT_NE(std::find(w.targets(every_tick)->begin(), w.targets(every_tick)->end(), c),
            w.targets(every_tick)->end());
}

TEST(AOESystem, NobodyAroundQueuesNothingButRestartsTheCountdown) {
  EmitterWorld w;
  const ecs::Entity e = w.emitter({100.0f, 100.0f}, 1.0);
  w.tick(1.0);
  // The countdown has run out here, yet with the emitter alone in range no call is queued, not
  // even one with an empty list.
  EXPECT_TRUE(w.calls().entities.empty());
  EXPECT_DOUBLE_EQ(w.world.get<actions::AOEEmitter>(e)->time_left, 1.0);
  // A long tick clamps at 0 and fires once.
  w.placed({101.0f, 100.0f});
  // The countdown of 1.0 is overrun by 4 seconds.
  w.tick(5.0);
  EXPECT_TRUE(w.targets(e));
}

TEST(QueueActionCallIfAbsent, ThreeTargetFormsFirstCallStays) {
  ActionInvocations calls;
  ecs::World world;
  const ecs::Entity e = world.create_entity();
  const ecs::Entity t = world.create_entity();
  auto args = std::make_shared<const ConfigNode>();
  // The first two forms are the same variant alternative, so the index check in the loop cannot
  // tell them apart. Their contents are compared after it.
  const actions::ActionTarget forms[] = {ActionTargetEntities{{t}}, ActionTargetEntities{},
                                         actions::ActionTargetPosition{{1.0f, 2.0f}}};
  const char* names[] = {"list", "empty", "single"};
  for (std::size_t i = 0; i < 3; ++i) {
    // All three calls are queued for the same entity under different names and stay side by side,
    // so a pending call is identified by entity and name together.
    actions::ActionInvocation& call = calls.queue_if_absent(e, names[i], args, forms[i]);
    EXPECT_EQ(call.target.index(), forms[i].index()) << names[i];
    EXPECT_EQ(call.args, args) << names[i];
    EXPECT_EQ(call.energy, 1) << names[i];
    EXPECT_EQ(call.active_item, actions::kNoActiveItem) << names[i];
    EXPECT_FALSE(call.dry_run) << names[i];
  }
  const auto& list = std::get<ActionTargetEntities>(actions::get_action_invocation(calls, e, "list")->target);
  EXPECT_EQ(list.entities, (actions::ActionTargetList{t}));
  EXPECT_TRUE(std::get<ActionTargetEntities>(actions::get_action_invocation(calls, e, "empty")->target).entities.empty());

  // Same name again: the pending record stays, the new data is dropped.
  calls.queue_if_absent(e, "list", nullptr, ActionTargetEntities{});
  EXPECT_EQ(std::get<ActionTargetEntities>(actions::get_action_invocation(calls, e, "list")->target).entities,
            (actions::ActionTargetList{t}));
  EXPECT_EQ(actions::get_action_invocation(calls, e, "list")->args, args);
}

}  // namespace
}  // namespace velmoran::modules::aoe
