// The mob leaf actions: each kind with a missing piece, the flight point at
// the world's edges, the melee fan and the other strikes, the deferred
// bullets, the lead of a moving target, the chase and charge timers, the
// path goals, the seeded free-position choice, and the behaviour system
// running a fighter's tree and the creature kinds' own trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>

#include "creature_world.h"
#include "entities/creature_trees.h"
#include "modules/hierarchy/components.h"
#include "utils/random.h"

namespace velmoran::modules::ai {
namespace mob_actions_cases {

using namespace testing;
using bt::Status;

constexpr double kDt = 0.1;

TEST(MobLeaves, AKindWithAMissingPieceAnswersAsListedAndChangesNothingElse) {
  using Setup = std::function<void(CreatureWorld&, ecs::Entity mob)>;
  const auto target_at = [](Vec2 at, bool body = true) {
    return [=](CreatureWorld& w, ecs::Entity mob) { w.search(mob).target = w.thing(at, entities::EntityType::Player, body); };
  };
  const auto dead_target = [](CreatureWorld& w, ecs::Entity mob) {
    const ecs::Entity t = w.thing({3, 0});
    w.search(mob).target = t;
    w.world.delete_entity(t);
    w.maintain();
  };
  const auto dead_threat = [](CreatureWorld& w, ecs::Entity mob) {
    const ecs::Entity t = w.thing({3, 0});
    w.search(mob).scary_target = t;
    w.world.delete_entity(t);
    w.maintain();
  };
  const Setup nothing = [](CreatureWorld&, ecs::Entity) {};
  const Setup melee_cached = [](CreatureWorld& w, ecs::Entity mob) {
    w.data(mob).weapon_action = &w.items.records[kSword].item_action;
  };
  struct Case {
    const char* name;
    MobAction kind;
    Setup setup;
    Status status;
    bool hands_back_dt;
  };
  const Case cases[] = {
      {"approach: no target", MobAction::approach_target, nothing, Status::Failure, true},
      {"approach: dead target", MobAction::approach_target, dead_target, Status::Failure, true},
      {"approach: target without a body", MobAction::approach_target, target_at({3, 0}, false), Status::Failure, true},
      {"approach by path: no target", MobAction::approach_target_by_path, nothing, Status::Failure, true},
      {"approach by path: target without a body", MobAction::approach_target_by_path, target_at({3, 0}, false),
       Status::Failure, true},
      {"look at target: none", MobAction::look_at_target, nothing, Status::Failure, true},
      {"look at target: dead", MobAction::look_at_target, dead_target, Status::Failure, true},
      {"prepare attack: no weapon", MobAction::prepare_attack, nothing, Status::Failure, false},
      {"announce attack: no weapon", MobAction::announce_attack, nothing, Status::Success, false},
      {"strike: no cached weapon", MobAction::strike, target_at({1, 0}), Status::Success, false},
      {"area strike: no cached weapon", MobAction::area_strike, target_at({1, 0}), Status::Success, false},
      {"bullet ring: a melee weapon", MobAction::bullet_ring, melee_cached, Status::Success, false},
      {"flee point: no threat", MobAction::choose_flee_point, nothing, Status::Failure, false},
      {"flee point: dead threat", MobAction::choose_flee_point, dead_threat, Status::Failure, false},
      {"move to flee point: none chosen", MobAction::move_to_flee_point, nothing, Status::Failure, true},
      {"move to free point: none chosen", MobAction::move_to_free_point, nothing, Status::Failure, false},
      {"rage run: no point", MobAction::rage_run, nothing, Status::Failure, false},
      {"walk to free position: none chosen", MobAction::walk_to_free_position, nothing, Status::Failure, true},
      {"in area radius: no target", MobAction::while_target_in_aoe_radius, nothing, Status::Failure, false},
      {"in area radius: dead target", MobAction::while_target_in_aoe_radius, dead_target, Status::Failure, false},
      {"contact damage off: no component", MobAction::disable_collision_damage, nothing, Status::Success, false},
      {"contact damage on: no component", MobAction::enable_collision_damage, nothing, Status::Success, false},
      {"stop path: no agent", MobAction::stop_path, nothing, Status::Success, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld w(kDt);
    const ecs::Entity mob = w.mob({0, 0});
    c.setup(w, mob);
    const bt::Answer a = w.act(mob, c.kind);
    EXPECT_EQ(a.status, c.status);
    EXPECT_DOUBLE_EQ(a.remaining, c.hands_back_dt ? kDt : 0.0);
    w.maintain();
    EXPECT_TRUE(w.hits().empty());
    EXPECT_TRUE(w.sent().empty());
    EXPECT_TRUE(w.made().entities.empty());
    EXPECT_EQ(w.input(mob).move, Vec2{});
    EXPECT_EQ(w.input(mob).look, Vec2{});
  }
}

TEST(MobLeaves, WithoutAWeaponRecordTheChaseNeverReachesAndAMobWithoutIdStaysQuiet) {
  CreatureWorld w(kDt);
  const ecs::Entity mob = w.mob({0, 0});
  const ecs::Entity target = w.thing({3, 0});
  w.search(mob).target = target;
  // No cached weapon action: reach 0, and a shape distance is never below 0.
  for (int i = 0; i < 3; ++i) {
    const bt::Answer a = w.act(mob, MobAction::approach_target);
    EXPECT_EQ(a.status, Status::Running);
    EXPECT_DOUBLE_EQ(a.remaining, kDt);
  }
  EXPECT_TRUE(near(w.input(mob).move, {1, 0}));

  // A mob the entity table does not know announces nothing; the rest runs.
  w.world.fetch_mut<id::EntityTable>().entity_to_id.erase(mob);
  w.data(mob).weapon = kSword;
  EXPECT_EQ(w.act(mob, MobAction::announce_attack).status, Status::Success);
  EXPECT_TRUE(w.sent().empty());
  EXPECT_EQ(w.data(mob).weapon_action, &w.items.records[kSword].item_action);
}

// Fixed fault: below a lower edge e a coordinate became e - c, which is the
// mirror image only for a border at 0; it is now 2e - c.
TEST(MobLeaves, FleePointFoldsBackAtEveryEdgeOfABorderAwayFromTheOrigin) {
  struct Case {
    const char* name;
    Vec2 mob, threat, expected;
  };
  const Case cases[] = {
      {"inside", {150, 150}, {140, 150}, {170, 150}},
      {"below the lower x edge", {105, 150}, {115, 150}, {115, 150}},
      {"below the lower y edge", {150, 104}, {150, 114}, {150, 116}},
      {"above the upper x edge", {195, 150}, {185, 150}, {185, 150}},
      {"above the upper y edge", {150, 190}, {150, 180}, {150, 190}},
      {"threat on the mob: no direction to divide", {150, 150}, {150, 150}, {150, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld w(kDt);
    w.world.insert_resource(tiled::WorldBorders{100.0f, 100.0f, 200.0f, 200.0f});
    const ecs::Entity mob = w.mob(c.mob);
    w.data(mob).scary_distance = 20.0f;
    w.search(mob).scary_target = w.thing(c.threat);
    const bt::Answer a = w.act(mob, MobAction::choose_flee_point);
    EXPECT_EQ(a.status, Status::Success);
    EXPECT_DOUBLE_EQ(a.remaining, kDt);
    ASSERT_TRUE(w.data(mob).flee_point.has_value());
    EXPECT_TRUE(near(*w.data(mob).flee_point, c.expected, 1e-3f))
        << w.data(mob).flee_point->x << ", " << w.data(mob).flee_point->y;
  }
}

inventory::ItemInfo needle() {
  inventory::MeleeWeaponAction a = sword();
  a.attack_angle = 0.0f;
  return weapon_record(9, inventory::ItemActionKind::meleeweapon, a);
}

// The fan: reach distance + the mob's radius (2 + 0.5), 90 degrees wide.
TEST(MobLeaves, MeleeStrikeHurtsTheTargetOnlyOrEveryHitButNeverTheMob) {
  struct Case {
    const char* name;
    bool many;
    bool target_in_front;
    std::size_t events;
  };
  const Case cases[] = {
      {"only the target, target hit", false, true, 1},
      {"only the target, target missed: nothing even though others are hit", false, false, 0},
      {"every hit", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld w(kDt);
    const ecs::Entity mob = w.mob({0, 0});
    const ecs::Entity target = w.thing(c.target_in_front ? Vec2{2, 0} : Vec2{-2, 0});
    const ecs::Entity other = w.thing({1.5f, 1.2f});
    const ecs::Entity far = w.thing({4, 0});
    (void)far;
    w.search(mob).target = target;
    w.data(mob).allow_attack_many = c.many;
    // A sword whose hits web what they hit.
    inventory::MeleeWeaponAction webbing = sword();
    webbing.action = actions::FreeFormChanceAction{.chance = 1.0f, .action = "trap", .args = nullptr};
    w.items.records[kSword] = weapon_record(kSword, inventory::ItemActionKind::meleeweapon, webbing);
    w.data(mob).weapon_action = &w.items.records[kSword].item_action;
    EXPECT_EQ(w.act(mob, MobAction::strike).status, Status::Success);
    ASSERT_EQ(w.hits().size(), c.events);
    for (const damage::DamageEvent& e : w.hits()) {
      EXPECT_NE(e.to, mob);
      EXPECT_TRUE(e.to == target || e.to == other);
      EXPECT_EQ(e.from, mob);
      EXPECT_FLOAT_EQ(e.damage, 10.0f);
      EXPECT_FLOAT_EQ(e.power, 3.0f);
      EXPECT_FLOAT_EQ(e.push, 1.5f);
      EXPECT_FLOAT_EQ(e.ignore_shield_chance, 0.25f);
      EXPECT_TRUE(e.no_mirror);
      EXPECT_EQ(e.tag, damage::DamageKind::melee);
      ASSERT_NE(e.tag_mul, nullptr);
      EXPECT_FLOAT_EQ(e.tag_mul->at(tags::Tag::Buildings), 2.0f);
      EXPECT_EQ(e.item, inventory::kNoItem);
      EXPECT_EQ(e.second_item, inventory::kNoItem);
      EXPECT_FALSE(e.ignore_relation || e.no_credit);
      ASSERT_NE(e.action, nullptr) << "the hit carries the weapon's on-hit action";
      EXPECT_EQ(e.action->action, "trap");
      EXPECT_FLOAT_EQ(e.action->chance, 1.0f);
    }
  }
}

// Fixed fault: an attack angle of 0 gave a fan step of 0; the fan now casts
// its one ray straight ahead and ends.
TEST(MobLeaves, AMeleeWeaponOfAngleZeroCastsOneRayStraightAhead) {
  CreatureWorld w(kDt);
  w.items.records[9] = needle();
  const ecs::Entity mob = w.mob({0, 0});
  const ecs::Entity ahead = w.thing({2, 0});
  const ecs::Entity aside = w.thing({1.5f, 1.2f});
  w.data(mob).allow_attack_many = true;
  w.data(mob).weapon_action = &w.items.records[9].item_action;
  EXPECT_EQ(w.act(mob, MobAction::strike).status, Status::Success);
  ASSERT_EQ(w.hits().size(), 1u);
  EXPECT_EQ(w.hits()[0].to, ahead);
  (void)aside;
}

TEST(MobLeaves, SuicideStrikeHurtsOnlyTheMobItself) {
  CreatureWorld w(kDt);
  const ecs::Entity mob = w.mob({0, 0});
  w.search(mob).target = w.thing({0.5f, 0});
  w.data(mob).weapon = kBomb;
  EXPECT_EQ(w.act(mob, MobAction::prepare_attack).status, Status::Success);
  EXPECT_DOUBLE_EQ(w.data(mob).attack_pre_timer, 1.0);
  EXPECT_DOUBLE_EQ(w.data(mob).attack_post_timer, 2.0);
  (void)w.act(mob, MobAction::strike);
  ASSERT_EQ(w.hits().size(), 1u);
  const damage::DamageEvent& e = w.hits()[0];
  EXPECT_EQ(e.from, mob);
  EXPECT_EQ(e.to, mob);
  EXPECT_FLOAT_EQ(e.damage, 10000.0f);
  EXPECT_FLOAT_EQ(e.power, 0.0f);
  EXPECT_FLOAT_EQ(e.push, 0.0f);
  EXPECT_FLOAT_EQ(e.ignore_shield_chance, 1.0f);
  EXPECT_EQ(e.tag, damage::DamageKind::suicide);
  EXPECT_TRUE(e.ignore_relation && e.no_credit);
}

// A mob at (10, 10) facing +y; the bullets start at position + facing x
// offset and fly at the kind's own speed (20 x 0.5).
TEST(MobLeaves, ShotsTripleShotsAndRingsAreMadeAtTheNextMaintenance) {
  const float up = std::numbers::pi_v<float> / 2.0f;
  struct Case {
    const char* name;
    inventory::ItemType weapon;
    MobAction kind;
    std::size_t bullets;
    Vec2 spawn;
    float first_turn;  // of the first bullet, from the facing
    float step;        // between bullets
  };
  const float d30 = std::numbers::pi_v<float> / 6.0f;
  const Case cases[] = {
      {"arrow", kBow, MobAction::strike, 1, {10, 11}, 0.0f, 0.0f},
      {"triple", kTripleBow, MobAction::strike, 3, {10, 10.5f}, -d30, d30},
      {"ring of a bow", kBow, MobAction::bullet_ring, 12, {10, 11}, 0.0f, d30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld w(kDt);
    const ecs::Entity mob = w.mob({10, 10}, std::nullopt, up);
    w.data(mob).weapon_action = &w.items.records[c.weapon].item_action;
    EXPECT_EQ(w.act(mob, c.kind).status, Status::Success);
    EXPECT_TRUE(w.made().entities.empty());  // nothing before the maintenance
    w.maintain();
    ASSERT_EQ(w.made().entities.size(), c.bullets);
    for (std::size_t i = 0; i < c.bullets; ++i) {
      const ecs::Entity b = w.made().entities[i];
      EXPECT_EQ(w.made().prefixes[i], "entities.arrow");
      const auto* t = w.world.get<TransformComponent>(b);
      EXPECT_TRUE(near(t->position.value, c.spawn));
      const float expected = up + c.first_turn + static_cast<float>(i) * c.step;
      EXPECT_NEAR(std::remainder(t->rotation.value - expected, 2.0f * std::numbers::pi_v<float>), 0.0f, 1e-4f);
      const Vec2 velocity = w.world.get<physics::PhysicsComponent>(b)->initial_velocity;
      EXPECT_TRUE(near(velocity, Vec2{std::cos(expected), std::sin(expected)} * 10.0f, 1e-3f));
      const auto* link = w.world.get<hierarchy::ChildComponent>(b);
      ASSERT_NE(link, nullptr);
      EXPECT_EQ(link->parent, mob);
      EXPECT_EQ(link->parent_id.value, w.id_of(mob));
      EXPECT_TRUE(near(w.world.get<InitialPositionComponent>(b)->position, c.spawn));
    }
    const auto* first = w.world.get<bullet::BulletComponent>(w.made().entities[0]);
    EXPECT_EQ(first->ignore_tags, std::vector<tags::Tag>{tags::Tag::Nature});  // the kind's
    EXPECT_FLOAT_EQ(first->critical_chance, 0.9f);                            // the kind's
    ASSERT_TRUE(first->tag_mul.has_value());
    if (c.weapon == kBow && c.kind == MobAction::strike) {
      EXPECT_FLOAT_EQ(first->damage, 5.0f);
      EXPECT_FLOAT_EQ(first->distance, 20.0f);
      EXPECT_FLOAT_EQ(first->ignore_shield_chance, 0.1f);
      EXPECT_EQ(first->tag, damage::DamageKind::range);
      EXPECT_EQ(first->ignore_types, std::vector<entities::EntityType>{entities::EntityType::Pig});
      EXPECT_EQ(first->passthrough_tags, std::vector<tags::Tag>{tags::Tag::Units});
      EXPECT_TRUE(first->make_fire && first->allow_redirect);
    } else {
      // Spread shots take no tag and no lists.
      EXPECT_EQ(first->tag, damage::DamageKind::fire);
      EXPECT_EQ(first->passthrough_tags, std::vector<tags::Tag>{tags::Tag::Buildings});
      EXPECT_TRUE(first->ignore_types.empty());
    }
  }
}

TEST(MobLeaves, ABulletKindWithoutATransformSkipsThatStepOnly) {
  CreatureWorld w(kDt);
  w.made().without_transform = true;
  const ecs::Entity mob = w.mob({0, 0});
  w.data(mob).weapon_action = &w.items.records[kBow].item_action;
  (void)w.act(mob, MobAction::strike);
  w.maintain();
  ASSERT_EQ(w.made().entities.size(), 1u);
  const ecs::Entity b = w.made().entities[0];
  EXPECT_FALSE(w.world.has<TransformComponent>(b));
  EXPECT_FLOAT_EQ(w.world.get<bullet::BulletComponent>(b)->damage, 5.0f);
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(b)->parent, mob);
}

// The bow leads (ai_use_predicted_transform): t = distance / bullet speed +
// the wind-up; no lead from samples of one instant or without a bullet speed.
TEST(MobLeaves, AnnouncedRangedAttackLooksWhereTheTargetWillBe) {
  using Sample = physics::PredictedTransformComponent::Sample;
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    float bullet_speed;
    Vec2 look;
  };
  const Case cases[] = {
      {"moving up at 2 per second", {{99.0, {10, -2}}, {100.0, {10, 0}}}, 10.0f, {10, 2.8f}},
      {"standing still", {{99.0, {10, 0}}, {100.0, {10, 0.005f}}}, 10.0f, {9, 9}},
      {"samples of one instant", {{100.0, {10, -2}}, {100.0, {10, 0}}}, 10.0f, {9, 9}},
      {"samples out of order", {{100.0, {10, -2}}, {99.0, {10, 0}}}, 10.0f, {9, 9}},
      {"no bullet speed", {{99.0, {10, -2}}, {100.0, {10, 0}}}, 0.0f, {9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld w(kDt);
    inventory::RangedWeaponAction a = bow();
    a.bullet_speed = c.bullet_speed;
    w.items.records[kBow] = weapon_record(kBow, inventory::ItemActionKind::rangedweapon, a);
    const ecs::Entity mob = w.mob({0, 0});
    const ecs::Entity target = w.thing({10, 0});
    w.world.insert(target, physics::PredictedTransformComponent{c.samples});
    w.search(mob).target = target;
    w.data(mob).weapon = kBow;
    w.data(mob).attack_pre_timer = 0.4;
    w.input(mob).look = {9, 9};
    EXPECT_EQ(w.act(mob, MobAction::announce_attack).status, Status::Success);
    const Vec2 look = w.input(mob).look;
    EXPECT_TRUE(std::isfinite(look.x) && std::isfinite(look.y));
    EXPECT_TRUE(near(look, c.look, 1e-3f)) << look.x << ", " << look.y;
    const auto attacks = broadcasts_of<protos::RPCPlayerAttack>(w);
    ASSERT_EQ(attacks.size(), 1u);
    EXPECT_EQ(attacks[0].first, mob);
    EXPECT_EQ(attacks[0].second.id, w.id_of(mob));
    EXPECT_FLOAT_EQ(attacks[0].second.pre_timeout, 0.4f);
    EXPECT_EQ(attacks[0].second.attack_type, 0u);
    EXPECT_EQ(attacks[0].second.item_type, kBow);
  }
}

TEST(MobLeaves, AHopelessChaseIsGivenUpOnlyAwayFromHome) {
  for (const bool at_home : {true, false}) {
    SCOPED_TRACE(at_home ? "within the home radius" : "far from home");
    CreatureWorld w(kDt);
    const ecs::Entity mob = w.mob({50, 0});
    w.world.insert(mob, InitialPositionComponent{at_home ? Vec2{48, 0} : Vec2{0, 0}});
    BehaviorDataComponent& d = w.data(mob);
    d.free_state_home_radius = 10.0f;
    d.break_attack_timeout_threshold = 5.0;
    d.break_attack_timer = 0.25;
    const ecs::Entity target = w.thing({60, 0});
    w.search(mob).target = target;
    w.search(mob).target_changed_at = 0.0;  // held for 100 s, never hurt
    w.search(mob).search_timer = 3.0;
    std::vector<Status> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(w.act(mob, MobAction::check_break_attack).status);
    if (at_home) {
      EXPECT_EQ(answers, std::vector<Status>(5, Status::Success));
      EXPECT_EQ(w.search(mob).target, target);
    } else {
      // Given up: the target is dropped, which restarts the held time.
      EXPECT_EQ(answers, (std::vector<Status>{Status::Running, Status::Running, Status::Running, Status::Failure,
                                              Status::Success}));
      EXPECT_FALSE(w.search(mob).target.has_value());
      EXPECT_DOUBLE_EQ(w.search(mob).target_changed_at, 100.0);
      EXPECT_DOUBLE_EQ(w.search(mob).search_timer, 0.0);
    }
  }
}

TEST(MobLeaves, AChargeEndsAtThePointOrWhenStuckForHalfASecond) {
  CreatureWorld w(kDt);
  const ecs::Entity mob = w.mob({0, 0});
  w.search(mob).target = w.thing({3, 4});
  w.data(mob).rage_run_distance = 10.0f;
  w.data(mob).rage_run_speed_multiplier = 2.5f;
  EXPECT_EQ(w.act(mob, MobAction::start_rage_run).status, Status::Success);
  ASSERT_TRUE(w.data(mob).rage_point.has_value());
  EXPECT_TRUE(near(*w.data(mob).rage_point, {6, 8}));
  EXPECT_FLOAT_EQ(w.world.get<character::SpeedComponent>(mob)->multiplier, 2.5f);
  const auto states = broadcasts_of<protos::RPCSwitchMovementState>(w);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].second.state, 1u);

  // The mob does not move: the first update sees progress from 0, then the
  // stuck time grows by 0.1 per update up to 0.5.
  std::vector<Status> answers;
  for (int i = 0; i < 6; ++i) {
    const bt::Answer a = w.act(mob, MobAction::rage_run);
    EXPECT_DOUBLE_EQ(a.remaining, kDt);
    answers.push_back(a.status);
  }
  EXPECT_EQ(answers.back(), Status::Success);
  EXPECT_EQ(std::count(answers.begin(), answers.end(), Status::Running), 5);
  EXPECT_EQ(w.input(mob).move, Vec2{});

  // Close to the point it ends at once.
  w.move(mob, {5.8f, 8.0f});
  EXPECT_EQ(w.act(mob, MobAction::start_rage_run).status, Status::Success);
  w.data(mob).rage_point = Vec2{6, 8};
  EXPECT_EQ(w.act(mob, MobAction::rage_run).status, Status::Success);
}

// The path walk sets only its agent's goal: writing a goal, new or the same
// again, leaves the path and the search state to the path-finding system.
TEST(MobLeaves, PathWalkSetsItsGoalOnceAndGivesUpAfterFifteenSeconds) {
  CreatureWorld w(1.0);
  const ecs::Entity mob = w.mob({0, 0});
  w.world.insert(mob, pathfinding::PathAgent{});
  w.data(mob).free_position = Vec2{30, 0};
  w.data(mob).free_position_timer = 15.0;
  EXPECT_EQ(w.act(mob, MobAction::walk_to_free_position).status, Status::Running);
  auto* agent = w.world.get_mut<pathfinding::PathAgent>(mob);
  EXPECT_EQ(agent->target, (pathfinding::PathTarget{Vec2{30, 0}}));
  EXPECT_EQ(agent->path_state, pathfinding::PathState::NotSearched);
  agent->path_state = pathfinding::PathState::Found;  // the path system searched
  agent->path = std::vector<Vec2>{{10, 0}, {30, 0}};
  std::vector<Status> answers;
  for (int i = 0; i < 15; ++i) answers.push_back(w.act(mob, MobAction::walk_to_free_position).status);
  EXPECT_EQ(agent->path_state, pathfinding::PathState::Found);
  EXPECT_TRUE(agent->path.has_value());
  EXPECT_EQ(std::count(answers.begin(), answers.end(), Status::Running), 14);
  EXPECT_EQ(answers.back(), Status::Failure);  // 15 s spent, still walking

  // Arrived: the agent stops. A new goal changes the goal alone: the path,
  // the search state and the timer stay for the next search to replace.
  agent->repath_timer = 0.7;
  const auto path_then = agent->path;
  w.move(mob, {26, 0});
  EXPECT_EQ(w.act(mob, MobAction::walk_to_free_position).status, Status::Success);
  EXPECT_EQ(agent->target, pathfinding::PathTarget{pathfinding::NoTarget{}});
  EXPECT_EQ(agent->path, path_then);
  EXPECT_EQ(agent->path_state, pathfinding::PathState::Found);
  EXPECT_DOUBLE_EQ(agent->repath_timer, 0.7);

  // Following a target by path: the new goal keeps the rest, and so does
  // writing it again.
  const ecs::Entity target = w.thing({20, 0});
  w.search(mob).target = target;
  w.data(mob).weapon_action = &w.items.records[kSword].item_action;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(w.act(mob, MobAction::approach_target_by_path).status, Status::Running);
    EXPECT_EQ(agent->target, pathfinding::PathTarget{target});
    EXPECT_EQ(agent->path, path_then);
    EXPECT_EQ(agent->path_state, pathfinding::PathState::Found);
    EXPECT_DOUBLE_EQ(agent->repath_timer, 0.7);
  }
  // Within 0.8 x the weapon's distance (1.6) of the target's shape: stop.
  w.move(target, {27.5f, 0});
  w.bodies().set_position(*w.world.get<physics::PhysicsComponent>(target)->body, {27.5f, 0}, 0.0f);
  w.bodies().set_position(*w.world.get<physics::PhysicsComponent>(mob)->body, {26, 0}, 0.0f);
  EXPECT_EQ(w.act(mob, MobAction::approach_target_by_path).status, Status::Success);
  EXPECT_EQ(agent->target, pathfinding::PathTarget{pathfinding::NoTarget{}});
}

TEST(MobLeaves, WanderingPicksAPointTowardHomeOrInsideTheBorders) {
  random::seed_thread_generator(7);
  CreatureWorld w(kDt);
  w.world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 100.0f, 100.0f});
  const ecs::Entity mob = w.mob({2, 50});
  w.world.get_mut<character::SpeedComponent>(mob)->multiplier = 2.5f;
  BehaviorDataComponent& d = w.data(mob);
  d.free_state_home_radius = 10.0f;
  d.free_state_point_choose_distance = 20.0f;
  d.free_state_move_timeout_max = 4.0;
  d.free_state_timeout_max = 3.0;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(w.act(mob, MobAction::choose_free_point).status, Status::Success);
    const Vec2 p = *d.move_point;
    EXPECT_TRUE(p.x >= 0.0f && p.x <= 12.0f && p.y >= 40.0f && p.y <= 60.0f) << p.x << ", " << p.y;
    EXPECT_DOUBLE_EQ(d.free_move_timer, 4.0);
    EXPECT_TRUE(d.free_wait_timer >= 0.0 && d.free_wait_timer < 3.0);
  }
  EXPECT_FLOAT_EQ(w.world.get<character::SpeedComponent>(mob)->multiplier, 1.0f);
  const auto states = broadcasts_of<protos::RPCSwitchMovementState>(w);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0].second.state, 0u);

  // Far from home: a point on the way home.
  w.world.insert(mob, InitialPositionComponent{{80, 50}});
  (void)w.act(mob, MobAction::choose_free_point);
  const Vec2 p = *d.move_point;
  EXPECT_NEAR(p.y, 50.0f, 1e-4f);
  EXPECT_TRUE(p.x >= 2.0f && p.x <= 80.0f);
}

// The free-position choice draws its candidates from the seeded game
// generator: replaying the seed's draws (x first, then y) gives the first
// candidate clear of the mob's own body, and that is the spot chosen.
TEST(MobLeaves, AFreePositionIsTheFirstClearCandidateOfTheSeededGenerator) {
  constexpr Vec2 kAt{500.0f, 500.0f};
  constexpr float kSpread = 20.0f;
  // The candidate's square (half side 3) overlaps the mob's ball (radius 0.5).
  const auto clear = [&](Vec2 c) { return std::abs(c.x - kAt.x) >= 3.5f || std::abs(c.y - kAt.y) >= 3.5f; };
  const auto unit = [] { return static_cast<float>(random::thread_generator()() >> 8) * (1.0f / 16777216.0f); };
  for (const std::uint32_t seed : {1u, 5u, 42u, 1234u}) {
    SCOPED_TRACE(seed);
    random::seed_thread_generator(seed);
    std::optional<Vec2> expected;
    for (int attempt = 0; attempt < 10 && !expected; ++attempt) {
      const float u1 = unit();
      const float u2 = unit();
      const Vec2 c{kAt.x + (2.0f * u1 - 1.0f) * kSpread, kAt.y + (2.0f * u2 - 1.0f) * kSpread};
      if (clear(c)) expected = c;
    }
    ASSERT_TRUE(expected);

    CreatureWorld w(kDt);
    const ecs::Entity mob = w.mob(kAt);  // its own body covers its spot: the search has to draw
    w.data(mob).free_state_point_choose_distance = kSpread;
    random::seed_thread_generator(seed);
    ASSERT_EQ(w.act(mob, MobAction::choose_free_position).status, Status::Success);
    const Vec2 chosen = *w.data(mob).free_position;
    EXPECT_NEAR(chosen.x, expected->x, 1e-3f);
    EXPECT_NEAR(chosen.y, expected->y, 1e-3f);
    EXPECT_DOUBLE_EQ(w.data(mob).free_position_timer, 15.0);
  }
}

// A fighter: Select of While(has target, [prepare, break check, approach,
// announce, wind-up, strike, recover]) and While(no target, [wander]).
bt::NodeSpec fighter_tree() {
  using bt::action;
  return bt::select(
      {bt::while_loop(action(3), {bt::sequence({action(5), action(6), action(7), action(9), action(10), action(11),
                                                 action(12)})}),
       bt::while_loop(action(4), {bt::sequence({action(0), action(1), action(2)})})});
}

TEST(BehaviorSystemRun, AFighterWithATargetInReachAnnouncesWindsUpAndStrikes) {
  CreatureWorld w(0.1);
  BehaviorSystem system(w.items, &make_fixture_bullet);
  const ecs::Entity mob = w.mob({0, 0}, fighter_tree());
  const ecs::Entity target = w.thing({2, 0});
  w.search(mob).target = target;
  w.data(mob).weapon = kSword;
  w.maintain();
  int announced_at = 0, struck_at = 0;
  for (int tick = 1; tick <= 15 && struck_at == 0; ++tick) {
    w.sent().clear();
    system.run(w.world);
    if (announced_at == 0 && !broadcasts_of<protos::RPCPlayerAttack>(w).empty()) announced_at = tick;
    if (!w.hits().empty()) struck_at = tick;
  }
  // Tick 1: prepare; tick 2: the break check (at home); tick 3: approach
  // (in reach, time left) and announce; ticks 4-9: the 0.5 s wind-up (below
  // 0 in the sixth); tick 10: the strike.
  EXPECT_EQ(announced_at, 3);
  EXPECT_EQ(struck_at, 10);
  ASSERT_EQ(w.hits().size(), 1u);
  EXPECT_EQ(w.hits()[0].to, target);
  EXPECT_TRUE(w.world.get<BehaviorComponent>(mob)->state.active());
}

TEST(BehaviorSystemRun, AMobWithoutATreeOrWithoutOneOfItsRecordsNeverActs) {
  CreatureWorld w(0.1);
  BehaviorSystem system(w.items, &make_fixture_bullet);
  const ecs::Entity treeless = w.mob({0, 0});
  const ecs::Entity unhurtable = w.mob({5, 0}, fighter_tree());
  w.world.remove<damage::DamageReceiverComponent>(unhurtable);
  for (const ecs::Entity e : {treeless, unhurtable}) {
    w.input(e).move = {0.25f, 0.0f};
    w.data(e).free_state_point_choose_distance = 10.0f;
  }
  w.maintain();
  for (int i = 0; i < 5; ++i) system.run(w.world);
  for (const ecs::Entity e : {treeless, unhurtable}) {
    EXPECT_FALSE(w.world.get<BehaviorComponent>(e)->state.active());
    EXPECT_EQ(w.input(e).move, (Vec2{0.25f, 0.0f}));
    EXPECT_FALSE(w.data(e).move_point.has_value());
  }
  EXPECT_TRUE(w.sent().empty());
}

// ---- the creature kinds' trees under the behaviour system ----------------------------

// What one creature did tick by tick: the ticks of its blows with whom they
// hit, and the attack type of each announcement.
struct Fight {
  std::vector<std::pair<int, ecs::Entity>> hits;
  std::vector<std::pair<int, std::uint32_t>> announced;
};

// Runs `ticks` ticks; `before` runs ahead of each tick with its number.
Fight fight(CreatureWorld& w, BehaviorSystem& system, int ticks, const std::function<void(int)>& before = {}) {
  Fight out;
  for (int tick = 1; tick <= ticks; ++tick) {
    if (before) before(tick);
    w.hits().clear();
    w.sent().clear();
    system.run(w.world);
    for (const auto& hit : w.hits()) out.hits.emplace_back(tick, hit.to);
    for (const auto& sent : broadcasts_of<protos::RPCPlayerAttack>(w)) {
      out.announced.emplace_back(tick, sent.second.attack_type);
    }
  }
  return out;
}

// A creature of the kind's tree at `at` facing +x with the sword (reach 3,
// wind-up 0.5 s, recovery 0.7 s), holding `target`.
ecs::Entity armed(CreatureWorld& w, std::shared_ptr<const bt::BehaviorTree> tree, ecs::Entity target,
                  Vec2 at = {0, 0}) {
  const ecs::Entity mob = w.mob(at);
  w.world.get_mut<BehaviorComponent>(mob)->tree = std::move(tree);
  w.search(mob).target = target;
  w.data(mob).weapon = kSword;
  w.data(mob).free_state_home_radius = 10.0f;
  return mob;
}

// The werewolf's second wind-up finds its timer run out (only the
// preparation sets it): its second blow follows the first, and one recovery
// follows both. The wolf strikes once per attack.
TEST(CreatureTrees, AWerewolfStrikesTwicePerAttackAWolfOnce) {
  const struct {
    const char* kind;
    std::shared_ptr<const bt::BehaviorTree> tree;
    std::vector<int> strikes;
  } cases[] = {
      {"werewolf", entities::double_striker_tree(), {10, 12}},
      {"wolf", entities::guarded_hunter_tree(), {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CreatureWorld w(0.1);
    BehaviorSystem system(w.items, &make_fixture_bullet);
    const ecs::Entity target = w.thing({2, 0});
    armed(w, c.tree, target);
    w.maintain();
    // Ticks 1-3: prepare, the break check, approach and announce; ticks 4-9
    // the wind-up; tick 10 the blow; the recovery (0.7 s) lasts past tick 20.
    const Fight f = fight(w, system, 20);
    std::vector<int> struck;
    for (const auto& [tick, to] : f.hits) {
      EXPECT_EQ(to, target);
      struck.push_back(tick);
    }
    EXPECT_EQ(struck, c.strikes);
    EXPECT_EQ(f.announced, (std::vector<std::pair<int, std::uint32_t>>{{3, 0}})) << "one announced attack";
  }
}

// A bear whose target stands within its area radius when the attack starts
// strikes all around, even when the target steps out during the wind-up (the
// radius is tested once); the next attack, with the target outside, is the
// single blow.
TEST(CreatureTrees, ABearTestsItsAreaRadiusOnceWhenTheAttackStarts) {
  CreatureWorld w(0.1);
  BehaviorSystem system(w.items, &make_fixture_bullet);
  const ecs::Entity target = w.thing({1.5f, 0});
  const ecs::Entity bystander = w.thing({0, 1.5f});
  const ecs::Entity bear = armed(w, entities::area_striker_tree(), target);
  w.data(bear).aoe_radius = 2.0f;
  w.data(bear).aoe_push = 1.0f;
  w.maintain();
  // Tick 1 the radius test, 2 prepare, 3 the break check, 4 the announcement
  // of the blow all around, 5-10 the wind-up, 11 the blow; the target steps
  // out to 2.8 (outside the radius, inside the sword's reach) at tick 6.
  const Fight f = fight(w, system, 45, [&](int tick) {
    if (tick == 6) w.move(target, {2.8f, 0});
  });
  ASSERT_GE(f.announced.size(), 2u);
  EXPECT_EQ(f.announced[0], (std::pair<int, std::uint32_t>{4, 1}));
  EXPECT_EQ(f.announced[1].second, 0u) << "then the single blow";
  ASSERT_GE(f.hits.size(), 2u);
  EXPECT_EQ(f.hits[0], (std::pair<int, ecs::Entity>{11, bystander})) << "everyone near, not the one who left";
  for (std::size_t i = 1; i < f.hits.size(); ++i) {
    EXPECT_GT(f.hits[i].first, f.announced[1].first);
    EXPECT_EQ(f.hits[i].second, target) << "the single blow";
  }
}

// Santa takes its blow all around (then fires its rings) only with its target
// within its area radius when the attack starts; without a radius it only
// strikes its target. A sword launches nothing: the rings make no bullet.
TEST(CreatureTrees, SantaStrikesAllAroundOnlyWithinItsAreaRadius) {
  const struct {
    const char* name;
    float aoe_radius;
    bool all_around;
  } cases[] = {{"no radius", 0.0f, false}, {"radius 2", 2.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld w(0.1);
    BehaviorSystem system(w.items, &make_fixture_bullet);
    const ecs::Entity target = w.thing({1.5f, 0});
    const ecs::Entity bystander = w.thing({0, 1.5f});
    const ecs::Entity santa = armed(w, entities::santa_tree(), target);
    w.data(santa).aoe_radius = c.aoe_radius;
    w.maintain();
    const Fight f = fight(w, system, 40);
    ASSERT_FALSE(f.announced.empty());
    EXPECT_EQ(f.announced[0].second, c.all_around ? 1u : 0u);
    bool bystander_hit = false;
    for (const auto& [tick, to] : f.hits) bystander_hit = bystander_hit || to == bystander;
    EXPECT_EQ(bystander_hit, c.all_around);
    if (!c.all_around) {
      ASSERT_FALSE(f.hits.empty());
      for (const auto& announced : f.announced) EXPECT_EQ(announced.second, 0u) << "never the blow all around";
    }
    w.maintain();
    EXPECT_TRUE(w.made().entities.empty()) << "no ring from a sword";
  }
}

// A boar (and a buffalo) strikes a target within its area radius at normal
// speed; any farther, or without a radius, it charges: its multiplier goes
// up, its contact damage is on for the run and off again once the run ends
// (here: stuck, as nothing moves the body).
TEST(CreatureTrees, ChargersStrikeNearAndChargeFarSwitchingTheirContactDamage) {
  const struct {
    const char* name;
    std::shared_ptr<const bt::BehaviorTree> tree;
    float aoe_radius;
    bool charges;
  } cases[] = {
      {"boar without a radius", entities::boar_tree(), 0.0f, true},
      {"boar, target near", entities::boar_tree(), 2.0f, false},
      {"buffalo without a radius", entities::buffalo_tree(), 0.0f, true},
      {"buffalo, target near", entities::buffalo_tree(), 2.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreatureWorld w(0.1);
    BehaviorSystem system(w.items, &make_fixture_bullet);
    const ecs::Entity target = w.thing({1.5f, 0});
    const ecs::Entity charger = armed(w, c.tree, target);
    w.data(charger).aoe_radius = c.aoe_radius;
    w.data(charger).rage_run_distance = 4.0f;
    w.data(charger).rage_run_speed_multiplier = 2.5f;
    collisiondamage::CollisionDamageComponent contact;
    contact.sector_low = -2.0f;
    contact.sector_high = -0.5f;
    contact.enabled = false;
    w.world.insert(charger, std::move(contact));
    w.maintain();
    bool switched_on = false, switched_off_again = false, charged = false;
    const Fight f = fight(w, system, 30, [&](int) {
      const bool on = w.world.get<collisiondamage::CollisionDamageComponent>(charger)->enabled;
      switched_off_again = switched_off_again || (switched_on && !on);
      switched_on = switched_on || on;
      charged = charged || w.world.get<character::SpeedComponent>(charger)->multiplier == 2.5f;
    });
    EXPECT_EQ(switched_on, c.charges);
    EXPECT_EQ(switched_off_again, c.charges) << "off again once the run ends";
    EXPECT_EQ(charged, c.charges);
    EXPECT_EQ(f.hits.empty(), c.charges) << "the melee blow, near only";
  }
}

// Penguins and hedgehogs never attack: with a weapon and a target they
// wander, with a scary one they run from it.
TEST(CreatureTrees, FleersNeverAttack) {
  CreatureWorld w(0.1);
  BehaviorSystem system(w.items, &make_fixture_bullet);
  const ecs::Entity player = w.thing({501.5f, 500});
  const ecs::Entity penguin = armed(w, entities::fleer_tree(), player, {500, 500});
  w.data(penguin).free_state_point_choose_distance = 6.0f;
  w.data(penguin).free_state_timeout_max = 1.0;
  w.data(penguin).free_state_move_timeout_max = 1.0;
  w.data(penguin).scary_distance = 5.0f;
  w.maintain();
  const Fight wandering = fight(w, system, 40);
  EXPECT_TRUE(wandering.hits.empty());
  EXPECT_TRUE(wandering.announced.empty());
  EXPECT_TRUE(w.data(penguin).move_point.has_value()) << "it wanders";

  w.search(penguin).scary_target = player;
  const Fight fleeing = fight(w, system, 40);
  EXPECT_TRUE(fleeing.hits.empty());
  EXPECT_TRUE(fleeing.announced.empty());
  ASSERT_TRUE(w.data(penguin).flee_point.has_value());
  EXPECT_LT(w.data(penguin).flee_point->x, 500.0f) << "away from the player";
}

}  // namespace mob_actions_cases
}  // namespace velmoran::modules::ai
