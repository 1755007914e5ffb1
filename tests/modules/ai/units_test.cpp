// The AI units: the distance limits around home, the walk home, the wind-up
// in quarter-second ticks, the melee blow's events, the archer's bullets on
// and off a platform, the lead of a standing target, the system running a
// unit's tree, and the units' own tree tick by tick.
#include <gtest/gtest.h>

#include "creature_world.h"
#include "entities/unit_tree.h"
#include "modules/ai_unit/settings.h"
#include "modules/hierarchy/components.h"

namespace velmoran::modules::ai_unit {
namespace units_cases {

using namespace ai::testing;
using bt::Status;

struct UnitWorld : CreatureWorld {
  using CreatureWorld::CreatureWorld;

  ecs::Entity unit(Vec2 at, bool hold_position = false, std::optional<bt::NodeSpec> tree = std::nullopt) {
    const ecs::Entity e = thing(at, entities::EntityType::Archer);
    UnitBehaviorComponent behavior;
    behavior.hold_position = hold_position;
    if (tree) behavior.tree = tree_of(*tree, kUnitActionCount);
    world.insert(e, std::move(behavior));
    world.insert(e, UnitBehaviorDataComponent{});
    world.insert(e, character::InputComponent{});
    world.insert(e, ai::TargetSearchComponent{});
    return e;
  }
  UnitBehaviorDataComponent& data(ecs::Entity e) { return *world.get_mut<UnitBehaviorDataComponent>(e); }

  bt::Answer act(ecs::Entity e, UnitAction kind) {
    ai_unit::UnitWorld shared = ai_unit::unit_world(world, items, scratch, &make_fixture_bullet);
    Unit unit{e,
              world.get<UnitBehaviorComponent>(e)->hold_position,
              *world.get_mut<UnitBehaviorDataComponent>(e),
              *world.get_mut<character::InputComponent>(e),
              *world.get<TransformComponent>(e),
              *world.get<ai::TargetSearchComponent>(e),
              *world.get<physics::PhysicsComponent>(e),
              id_of(e)};
    return unit_behavior_action(unit, shared, static_cast<std::uint8_t>(kind), time().delta);
  }
  // A unit carrying the units' own tree and a path agent.
  ecs::Entity real_unit(Vec2 at, bool hold_position = false) {
    const ecs::Entity e = unit(at, hold_position);
    world.get_mut<UnitBehaviorComponent>(e)->tree = entities::unit_tree();
    world.insert(e, pathfinding::PathAgent{});
    return e;
  }
  // One tick of the unit's tree as the unit behaviour system runs it: the
  // leaves reached, in order, and the root's answer.
  struct Tick {
    std::vector<int> leaves;
    Status status = Status::Running;
  };
  Tick tick_tree(ecs::Entity e) {
    ai_unit::UnitWorld shared = ai_unit::unit_world(world, items, scratch, &make_fixture_bullet);
    auto& behavior = *world.get_mut<UnitBehaviorComponent>(e);
    Unit unit{e,
              behavior.hold_position,
              *world.get_mut<UnitBehaviorDataComponent>(e),
              *world.get_mut<character::InputComponent>(e),
              *world.get<TransformComponent>(e),
              *world.get<ai::TargetSearchComponent>(e),
              *world.get<physics::PhysicsComponent>(e),
              id_of(e)};
    Tick out;
    out.status = *bt::advance(behavior.tree, behavior.state, time().delta, [&](std::uint8_t kind, double dt) {
      out.leaves.push_back(kind);
      return unit_behavior_action(unit, shared, kind, dt);
    });
    return out;
  }
  pathfinding::PathTarget path_goal(ecs::Entity e) const { return world.get<pathfinding::PathAgent>(e)->target; }
  void follow(ecs::Entity unit, ecs::Entity parent) {
    hierarchy::ChildComponent link;
    link.parent = parent;
    world.insert(unit, link);
  }
};

// A following unit's home is its parent; a guard's its InitialPositionComponent.
TEST(Units, DistanceLimitsAroundHome) {
  struct Case {
    const char* name;
    bool hold;
    Vec2 home;
    UnitAction kind;
    Status expected;
  };
  const Case cases[] = {
      {"parent 10 away, soft limit 8", false, {10, 0}, UnitAction::OutsideSoftLimit, Status::Running},
      {"parent exactly 8 away", false, {8, 0}, UnitAction::OutsideSoftLimit, Status::Failure},
      {"parent 10 away, hard limit 12", false, {10, 0}, UnitAction::OutsideHardLimit, Status::Failure},
      {"post 13 away, hard limit 12", true, {0, 13}, UnitAction::OutsideHardLimit, Status::Running},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitWorld w;
    const ecs::Entity u = w.unit({0, 0}, c.hold);
    w.data(u).soft_distance_limit = 8.0f;
    w.data(u).hard_distance_limit = 12.0f;
    if (c.hold) {
      w.world.insert(u, InitialPositionComponent{c.home});
      w.follow(u, w.thing({50, 50}));  // ignored while holding a post
    } else {
      w.follow(u, w.thing(c.home));
    }
    const bt::Answer a = w.act(u, c.kind);
    EXPECT_EQ(a.status, c.expected);
    EXPECT_DOUBLE_EQ(a.remaining, 0.0);
  }
  // Without a parent a following unit is always at home.
  UnitWorld w;
  const ecs::Entity alone = w.unit({0, 0});
  w.move(alone, {30, 30});
  EXPECT_EQ(w.act(alone, UnitAction::OutsideSoftLimit).status, Status::Failure);
}

TEST(Units, GoingHomeEndsOnlyCloserThanTheDistanceLimit) {
  for (const float gap : {2.0f, 1.99f}) {
    SCOPED_TRACE(gap);
    UnitWorld w;
    const ecs::Entity u = w.unit({0, 0}, true);
    w.world.insert(u, InitialPositionComponent{{gap, 0}});
    w.world.insert(u, pathfinding::PathAgent{});
    w.data(u).distance_limit = 2.0f;
    const bool arrived = gap < 2.0f;
    EXPECT_EQ(w.act(u, UnitAction::WalkToAnchor).status, arrived ? Status::Success : Status::Running);
    EXPECT_EQ(w.world.get<character::InputComponent>(u)->move, (arrived ? Vec2{} : Vec2{1, 0}));
    EXPECT_EQ(w.act(u, UnitAction::ReturnToAnchor).status, arrived ? Status::Success : Status::Running);
    const auto& goal = w.world.get<pathfinding::PathAgent>(u)->target;
    const pathfinding::PathTarget expected =
        arrived ? pathfinding::PathTarget{pathfinding::NoTarget{}} : pathfinding::PathTarget{Vec2{gap, 0}};
    EXPECT_EQ(goal, expected);
  }
}

TEST(Units, WindUpInQuarterSecondTicksRunsWhileTheTimerIsNotBelowZero) {
  UnitWorld w(0.25);
  const ecs::Entity u = w.unit({0, 0});
  w.data(u).attack_pre_timer = 0.5;
  std::vector<Status> answers;
  for (int i = 0; i < 3; ++i) answers.push_back(w.act(u, UnitAction::WaitBeforeStrike).status);
  // 0.25, exactly 0 (still running), then below 0.
  EXPECT_EQ(answers, (std::vector<Status>{Status::Running, Status::Running, Status::Success}));
  w.data(u).attack_post_timer = 0.25;
  EXPECT_EQ(w.act(u, UnitAction::WaitAfterStrike).status, Status::Running);
  EXPECT_EQ(w.act(u, UnitAction::WaitAfterStrike).status, Status::Success);
}

TEST(Units, MeleeBlowEventsCarryNoShieldOrMirrorValuesOfTheWeapon) {
  for (const bool many : {false, true}) {
    SCOPED_TRACE(many ? "every hit" : "only the target");
    UnitWorld w;
    const ecs::Entity u = w.unit({0, 0});
    w.world.get_mut<ai::TargetSearchComponent>(u)->target = w.thing({-3, 0});  // behind: not hit
    const ecs::Entity a = w.thing({2, 0});
    const ecs::Entity b = w.thing({1.5f, 1.2f});
    w.data(u).allow_attack_many = many;
    w.data(u).weapon = kSword;
    EXPECT_EQ(w.act(u, UnitAction::ArmWeapon).status, Status::Success);
    EXPECT_DOUBLE_EQ(w.data(u).attack_pre_timer, 0.5);
    EXPECT_DOUBLE_EQ(w.data(u).attack_post_timer, 0.7);
    EXPECT_EQ(w.act(u, UnitAction::Strike).status, Status::Success);
    ASSERT_EQ(w.hits().size(), many ? 2u : 0u);
    for (const damage::DamageEvent& e : w.hits()) {
      EXPECT_TRUE(e.to == a || e.to == b);
      EXPECT_FLOAT_EQ(e.damage, 10.0f);
      EXPECT_FLOAT_EQ(e.ignore_shield_chance, 0.0f);  // the sword says 0.25
      EXPECT_FALSE(e.no_mirror);                       // the sword blocks mirrors
    }
  }
}

TEST(Units, AnArchersBulletsPassOverWhatStandsBelowOnlyWhenShotFromAPlatform) {
  struct Case {
    const char* name;
    std::optional<std::vector<ecs::Entity>> platforms;
    std::vector<tags::Tag> filter;
  };
  const Case cases[] = {
      {"on a platform", std::vector<ecs::Entity>{ecs::Entity{900, 1}}, {tags::Tag::IgnoreWhenShootFromPlatform}},
      {"platform list empty", std::vector<ecs::Entity>{}, {}},
      {"no platform record", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitWorld w;
    const ecs::Entity u = w.unit({0, 0});
    if (c.platforms) w.world.insert(u, environment::PlatformInstigatorComponent{*c.platforms});
    w.data(u).weapon = kBow;
    (void)w.act(u, UnitAction::ArmWeapon);
    (void)w.act(u, UnitAction::Strike);
    w.maintain();
    ASSERT_EQ(w.made().entities.size(), 1u);
    const auto* b = w.world.get<bullet::BulletComponent>(w.made().entities[0]);
    EXPECT_EQ(b->ignore_tags, c.filter);  // the kind's own list is replaced
    EXPECT_EQ(b->tag, damage::DamageKind::range);
    EXPECT_EQ(b->passthrough_tags, std::vector<tags::Tag>{tags::Tag::Units});
    EXPECT_FLOAT_EQ(b->ignore_shield_chance, 0.8f);  // the kind's, not the bow's
    EXPECT_FALSE(b->tag_mul.has_value());            // the kind's
    EXPECT_TRUE(near(w.world.get<TransformComponent>(w.made().entities[0])->position.value, {1, 0}));
    EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(w.made().entities[0])->parent, u);
  }
}

TEST(Units, ARangedUnitLeadingAStandingTargetKeepsItsLook) {
  UnitWorld w;
  const ecs::Entity u = w.unit({0, 0});
  const ecs::Entity target = w.thing({10, 0});
  w.world.insert(target, physics::PredictedTransformComponent{{{99.0, {10, 0}}, {100.0, {10, 0.005f}}}});
  w.world.get_mut<ai::TargetSearchComponent>(u)->target = target;
  w.data(u).weapon = kBow;
  w.world.get_mut<character::InputComponent>(u)->look = {0, 1};
  EXPECT_EQ(w.act(u, UnitAction::AnnounceAttack).status, Status::Success);
  EXPECT_EQ(w.world.get<character::InputComponent>(u)->look, (Vec2{0, 1}));
  const auto attacks = broadcasts_of<protos::RPCPlayerAttack>(w);
  ASSERT_EQ(attacks.size(), 1u);
  EXPECT_EQ(attacks[0].second.item_type, kBow);
}

TEST(Units, WithoutAWeaponTheUnitCannotReadyButSignalsSilently) {
  UnitWorld w;
  const ecs::Entity u = w.unit({0, 0});
  w.world.get_mut<ai::TargetSearchComponent>(u)->target = w.thing({3, 0});
  EXPECT_EQ(w.act(u, UnitAction::ArmWeapon).status, Status::Failure);
  EXPECT_EQ(w.act(u, UnitAction::AnnounceAttack).status, Status::Success);
  EXPECT_TRUE(w.sent().empty());
  // Reach 0: closing in goes on while the gap (2) is not negative.
  const bt::Answer a = w.act(u, UnitAction::CloseIn);
  EXPECT_EQ(a.status, Status::Running);
  EXPECT_DOUBLE_EQ(a.remaining, w.time().delta);
}

// The fight part of a unit tree: Sequence(RunningAsSuccess(target set),
// ready, close in, signal, wind-up, hit, recover) within a While of the
// target test.
TEST(Units, TheSystemRunsAUnitsTreeUpToTheBlow) {
  using bt::action;
  UnitWorld w(0.25);
  UnitBehaviorSystem system(w.items, &make_fixture_bullet);
  const auto fight = bt::while_loop(
      action(6), {bt::sequence({bt::running_as_success(action(6)), action(7), action(8), action(10), action(11),
                                action(12), action(13)})});
  const ecs::Entity u = w.unit({0, 0}, false, fight);
  const ecs::Entity target = w.thing({2, 0});
  w.world.get_mut<ai::TargetSearchComponent>(u)->target = target;
  w.data(u).weapon = kSword;
  w.maintain();
  int struck_at = 0;
  for (int tick = 1; tick <= 10 && struck_at == 0; ++tick) {
    system.run(w.world);
    if (!w.hits().empty()) struck_at = tick;
  }
  // Tick 1: the check (hands back no time); tick 2: ready; tick 3: close in
  // (in reach: 0.8 x 2 > gap 1) and signal; ticks 4-6: the 0.5 s wind-up;
  // tick 7: the blow.
  EXPECT_EQ(struck_at, 7);
  ASSERT_EQ(w.hits().size(), 1u);
  EXPECT_EQ(w.hits()[0].to, target);
}

// The units' own tree, tick by tick (leaf codes: 0 beyond soft limit, 1
// beyond hard limit, 3 return to anchor, 4 stand still, 5 stop path, 6 target
// held, 7 arm, 8 close in, 10 announce). Each branch that fails leaves no
// time, so the next branch runs on the next tick.
TEST(UnitTree, TickByTick) {
  using Ticks = std::vector<std::pair<std::vector<int>, Status>>;
  struct Case {
    const char* name;
    float soft, limit, hard;
    bool guard;   // holds its post at `anchor`; else follows a parent standing there
    Vec2 anchor;
    bool target;  // one at (1.5, 0), beside the unit's body
    inventory::ItemType weapon;
    Ticks ticks;
    std::optional<Vec2> after_tick_2 = std::nullopt;  // where the unit is put then
    bool announces = false;
  };
  const Case cases[] = {
      {"no weapon: the fight fails at arming, then follow and rest fail and the tree starts again",
       4, 2, 12, false, {1, 0}, true, inventory::kNoItem,
       {{{1}, Status::Running}, {{1, 6, 5, 7}, Status::Running}, {{0}, Status::Running},
        {{0, 6}, Status::Failure}, {{1}, Status::Running}}},
      {"exactly at the soft limit without a target: it rests",
       4, 2, 12, false, {4, 0}, false, inventory::kNoItem,
       {{{1}, Status::Running}, {{1, 6}, Status::Running}, {{0}, Status::Running},
        {{0, 6, 5, 4}, Status::Running}, {{0, 6, 4}, Status::Running}}},
      {"just beyond the soft limit: it walks to its parent",
       4, 2, 12, false, {4.01f, 0}, false, inventory::kNoItem,
       {{{1}, Status::Running}, {{1, 6}, Status::Running}, {{0, 6, 3}, Status::Running},
        {{0, 6, 3}, Status::Running}}},
      {"within the distance limit but beyond the soft one: the follow branch ends its tick",
       2, 5, 12, false, {3, 0}, false, inventory::kNoItem,
       {{{1}, Status::Running}, {{1, 6}, Status::Running}, {{0, 6, 3}, Status::Running},
        {{0, 6, 3}, Status::Running}, {{0, 6, 3}, Status::Running}}},
      {"distance limit 0: a guard beyond its hard limit walks home for ever, target or not",
       4, 0, 12, true, {20, 0}, true, kSword,
       {{{1}, Status::Running}, {{3}, Status::Running}, {{3}, Status::Running}, {{3}, Status::Running}},
       Vec2{20, 0}},  // at the post itself, still not below a limit of 0
      {"a guard exactly at its hard limit is not beyond it: it fights",
       4, 2, 12, true, {12, 0}, true, kSword,
       {{{1}, Status::Running}, {{1, 6, 5, 7}, Status::Running}, {{1, 6, 8, 10}, Status::Running}},
       std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitWorld w;
    const ecs::Entity u = w.real_unit({0, 0}, c.guard);
    w.data(u).soft_distance_limit = c.soft;
    w.data(u).distance_limit = c.limit;
    w.data(u).hard_distance_limit = c.hard;
    w.data(u).weapon = c.weapon;
    if (c.guard) {
      w.world.insert(u, InitialPositionComponent{c.anchor});
    } else {
      w.follow(u, w.thing(c.anchor, entities::EntityType::Player, false));
    }
    if (c.target) w.world.get_mut<ai::TargetSearchComponent>(u)->target = w.thing({1.5f, 0});
    for (std::size_t i = 0; i < c.ticks.size(); ++i) {
      SCOPED_TRACE(i + 1);
      const auto tick = w.tick_tree(u);
      EXPECT_EQ(tick.leaves, c.ticks[i].first);
      EXPECT_EQ(tick.status, c.ticks[i].second);
      if (i == 1 && c.after_tick_2) w.move(u, *c.after_tick_2);
    }
    EXPECT_EQ(broadcasts_of<protos::RPCPlayerAttack>(w).size(), c.announces ? 1u : 0u);
    EXPECT_TRUE(w.hits().empty());
  }
}

// A guard beyond its hard limit walks back to its post though it holds a
// target; once inside the distance limit the tree has succeeded, starts
// afresh and the fight resumes up to the announced attack.
TEST(UnitTree, AGuardBeyondItsHardLimitReturnsThenFightsAgain) {
  UnitWorld w;
  const ecs::Entity u = w.real_unit({0, 0}, true);
  w.world.insert(u, InitialPositionComponent{{20, 0}});
  w.data(u).soft_distance_limit = 4;
  w.data(u).distance_limit = 2;
  w.data(u).hard_distance_limit = 12;
  w.data(u).weapon = kSword;
  w.world.get_mut<ai::TargetSearchComponent>(u)->target = w.thing({1.5f, 0});
  EXPECT_EQ(w.tick_tree(u).leaves, (std::vector<int>{1}));
  EXPECT_EQ(w.tick_tree(u).leaves, (std::vector<int>{3}));
  EXPECT_EQ(w.path_goal(u), (pathfinding::PathTarget{Vec2{20, 0}}));
  EXPECT_TRUE(w.sent().empty());
  w.move(u, {19, 0});  // 1 from the post
  const auto home = w.tick_tree(u);
  EXPECT_EQ(home.leaves, (std::vector<int>{3}));
  EXPECT_EQ(home.status, Status::Success);
  EXPECT_EQ(w.path_goal(u), (pathfinding::PathTarget{pathfinding::NoTarget{}}));
  EXPECT_FALSE(w.world.get<UnitBehaviorComponent>(u)->state.active());
  EXPECT_EQ(w.tick_tree(u).leaves, (std::vector<int>{1}));
  EXPECT_EQ(w.tick_tree(u).leaves, (std::vector<int>{1, 6, 5, 7}));
  EXPECT_EQ(w.tick_tree(u).leaves, (std::vector<int>{1, 6, 8, 10}));
  EXPECT_EQ(broadcasts_of<protos::RPCPlayerAttack>(w).size(), 1u);
}

TEST(UnitSettings, ReadInOrderAndKeptWhenMissing) {
  const auto section = R"({"behavior": {"allow_attack_many": true, "soft_distance_limit": 8,
      "distance_limit": "far", "hard_distance_limit": 20, "always_look_on_target": true}})";
  auto config = Config::from_json_text(std::string(R"({"entities": {"archer": )") + section + "}}");
  ASSERT_TRUE(config.has_value());
  UnitBehaviorDataComponent unit;
  unit.distance_limit = 3.0f;
  read_behavior_settings(unit, "entities.archer", *config);
  EXPECT_TRUE(unit.allow_attack_many);
  EXPECT_FLOAT_EQ(unit.soft_distance_limit, 8.0f);
  EXPECT_FLOAT_EQ(unit.distance_limit, 3.0f);  // not a number: kept
  EXPECT_FLOAT_EQ(unit.hard_distance_limit, 20.0f);
  EXPECT_EQ(unit.weapon, inventory::kNoItem);
  EXPECT_TRUE(unit.always_look_on_target);
}

}  // namespace units_cases
}  // namespace velmoran::modules::ai_unit
