// The target search: hostiles from the damage list, the target check, the
// pruning and choice of the normal search, the threat ranking of the scary
// search, and the edges (distance at the radius, visibility 0.5, a player in
// a vehicle).
#include <gtest/gtest.h>

#include "core/argconfig/config.h"
#include "creature_world.h"
#include "modules/hierarchy/components.h"

namespace velmoran::modules::ai {
namespace target_search_cases {

using namespace testing;
using entities::EntityType;
using tags::Tag;

Config timeout_config(double seconds) {
  auto config = Config::from_json_text(R"({"target_search": {"timeout": )" + std::to_string(seconds) + "}}");
  EXPECT_TRUE(config.has_value());
  // value() throws if the text did not parse, so a test cannot go on with an empty configuration.
  return std::move(config).value();
}

// The fixture shared by these tests: a creature world with its own search system, whose timeout of
// one second sets the range in which the search timer restarts.
struct SearchWorld : CreatureWorld {
  TargetSearchSystem system{timeout_config(1.0)};

  // A searcher at `at` with the lists and radii given.
  ecs::Entity searcher(Vec2 at, TargetSearchComponent settings) {
    const ecs::Entity e = thing(at, EntityType::Spider);
    world.insert(e, std::move(settings));
    return e;
  }
  void tag(ecs::Entity e, std::initializer_list<Tag> list) {
    world.fetch_mut<tags::Tags>().set_entity_tags(e.index, std::vector<Tag>(list));
  }
  // The world is maintained before the system runs, so entities and components a test has just
  // added are in place for the search.
  void run() {
    maintain();
    system.run(world);
  }
};

// Only the agressive list is filled, so the scary search stays off. The low radius bounds what the
// normal search picks up, the high one how far away a known hostile is still kept.
TargetSearchComponent attacks_players(float low, float high) {
  TargetSearchComponent s;
  s.agressive = {EntityType::Player};
  s.vision_radius_low = low;
  s.vision_radius_high = high;
  return s;
}
// The counterpart with only the scary list filled: a player can become scary_target, but the
// normal search has nothing to pick.
TargetSearchComponent fears_players(float low, float high) {
  TargetSearchComponent s;
  s.scary = {EntityType::Player};
  s.vision_radius_low = low;
  s.vision_radius_high = high;
  return s;
}

// With the priorities units:10 and monster:-5, candidates A (monster, 4.0),
// B (units, 9.0) and C (neither, 2.0) rank -5, 10 and 0: B wins.
TEST(TargetSearch, ThreatsRankByTagPriorityThenDistance) {
  // Without priorities all three candidates rank alike and distance decides, so C at 2.0 wins.
  // With them B wins although it is the farthest.
  for (const bool with_priorities : {true, false}) {
    SCOPED_TRACE(with_priorities ? "units:10, monster:-5" : "no priorities");
    SearchWorld w;
    TargetSearchComponent s = fears_players(20.0f, 20.0f);
    if (with_priorities) {
      s.priorities = {{static_cast<std::uint8_t>(Tag::Units), 10}, {static_cast<std::uint8_t>(Tag::Monster), -5}};
    }
    const ecs::Entity e = w.searcher({10, 10}, s);
    const ecs::Entity a = w.thing({14, 10});
    const ecs::Entity b = w.thing({19, 10});
    const ecs::Entity c = w.thing({12, 10});
    w.tag(a, {Tag::Monster});
    w.tag(b, {Tag::Units});
    w.run();
    EXPECT_EQ(w.search(e).scary_target, with_priorities ? b : c);
  }
}

TEST(TargetSearch, TheRadiusEdgeCountsInTheNormalSearchButNotInTheScarySearch) {
  struct Case {
    const char* name;
    TargetSearchComponent settings;
    bool as_hostile;
    bool target, threat;
  };
  // The distance is 10 in every case, and the radii are chosen so that one edge decides. Low 10
  // with high 30 isolates the strict low edge of the scary search; low 20 with high 10 lets the
  // threat be found so that only the high edge can drop it; low 5 keeps the planted hostile from
  // being found afresh.
  const Case cases[] = {
      {"normal search: exactly at vision_radius_low qualifies", attacks_players(10, 10), false, true, false},
      {"scary search: exactly at vision_radius_low does not", fears_players(10, 30), false, false, false},
      {"scary search: a threat exactly at vision_radius_high is kept", fears_players(20, 10), false, false, true},
      {"a hostile exactly at vision_radius_high is pruned", fears_players(5, 10), true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchWorld w;
    const ecs::Entity e = w.searcher({100, 100}, c.settings);
    // Both points lie on one axis with whole coordinates, so the distance is exactly 10 and
    // rounding cannot shift the edge.
    const ecs::Entity p = w.thing({110, 100});
    if (c.as_hostile) w.search(e).hostiles = {p};
    w.run();
    EXPECT_EQ(w.search(e).target.has_value(), c.target);
    EXPECT_EQ(w.search(e).scary_target.has_value(), c.threat);
    // The hostile must leave the list itself; being passed over as a target is not enough.
    if (c.as_hostile) {
      EXPECT_TRUE(w.search(e).hostiles.empty());
    }
  }
}

TEST(TargetSearch, ACandidateOfVisibilityHalfIsNeverChosenOneAboveIs) {
  // 0.5 is exact in binary, so the first case sits right on the limit. The candidate is 5 away
  // with a radius of 10, so distance plays no part.
  for (const float visibility : {0.5f, 0.51f}) {
    SCOPED_TRACE(visibility);
    SearchWorld w;
    const ecs::Entity e = w.searcher({50, 50}, attacks_players(10, 10));
    const ecs::Entity p = w.thing({55, 50});
    visibility::VisibilityComponent v;
    v.visibility.set(visibility);
    w.world.insert(p, v);
    w.run();
    EXPECT_EQ(w.search(e).target.has_value(), visibility > 0.5f);
  }
}

TEST(TargetSearch, APlayerInAVehicleSeatIsTargetedAsTheVehicle) {
  SearchWorld w;
  const ecs::Entity e = w.searcher({50, 50}, attacks_players(10, 10));
  // A car is not in the agressive list, so it can become the target only by way of its driver.
  const ecs::Entity vehicle = w.thing({53, 50}, EntityType::Car);
  const ecs::Entity seat = w.world.create_entity();
  hierarchy::ChildComponent link;
  link.parent = vehicle;
  w.world.insert(seat, link);
  const ecs::Entity driver = w.thing({54, 50});
  character::CharacterComponent seated;
  character::TransportState in_seat;
  // The path runs from the driver's transport state to the seat entity, and from the seat's
  // ChildComponent to its parent, the vehicle.
  in_seat.seat = seat;
  seated.state = in_seat;
  w.world.insert(driver, seated);
  w.run();
  EXPECT_EQ(w.search(e).target, vehicle);
  EXPECT_DOUBLE_EQ(w.search(e).target_changed_at, 100.0);
  // The search timer restarts at the timeout plus a random second.
  EXPECT_GE(w.search(e).search_timer, 1.0);
  // With the timeout of 1.0 from the fixture the timer lands in the range from 1.0 up to, but not
  // including, 2.0.
  EXPECT_LT(w.search(e).search_timer, 2.0);
}

// The attacker is 10 away, outside the low radius of 3 but inside the high one of 15, and the
// search timer is not due. So whatever the mob picks here comes from the hit and not from an
// ordinary search.
TEST(TargetSearch, AHitMakesTheAttackerAHostileThreatAndTargetInTheSameTick) {
  SearchWorld w;
  TargetSearchComponent s = attacks_players(3, 15);
  s.scary = {EntityType::Pig};  // the scary search is on, the attacker is no pig
  s.search_timer = 5.0;         // not due before the hit
  const ecs::Entity mob = w.searcher({50, 50}, s);
  const ecs::Entity player = w.thing({60, 50});  // beyond vision_radius_low
  const ecs::Entity pet = w.thing({55, 50});
  w.world.insert(pet, attacks_players(3, 15));
  hierarchy::ParentComponent family;
  // The family link is set on the parent's side only; passing the fight on to the pet relies on
  // this list of children.
  family.children = {pet};
  w.world.insert(mob, family);

  damage::DamageEvent hit;
  hit.from = player;
  hit.to = mob;
  w.hits().push_back(std::move(hit));
  // A hit on oneself is mixed in to show that the mob does not become its own hostile: the list
  // expected below holds the player alone.
  damage::DamageEvent self;
  self.from = mob;
  self.to = mob;
  w.hits().push_back(std::move(self));
  w.run();
  EXPECT_EQ(w.search(mob).hostiles, std::vector<ecs::Entity>{player});
  EXPECT_EQ(w.search(mob).scary_target, player);
  EXPECT_EQ(w.search(mob).target, player);
  // The victim's child takes up the fight too.
  EXPECT_EQ(w.search(pet).hostiles, std::vector<ecs::Entity>{player});

  // The parent hits a creature: its child gets the creature as hostile.
  const ecs::Entity creature = w.thing({45, 50}, EntityType::Wolf);
  // Emptied so that the second run sees only the mob's own attack and not the player's hit again.
  w.hits().clear();
  damage::DamageEvent attack;
  attack.from = mob;
  attack.to = creature;
  w.hits().push_back(std::move(attack));
  w.run();
  // The creature comes first although the player is nearer to the pet, 5 against 10, so the front
  // of the list does not go by distance.
  EXPECT_EQ(w.search(pet).hostiles.front(), creature);
}

// Here the relation is known only from the attacker's ChildComponent, and that is enough for its
// hit on the parent to be ignored.
TEST(TargetSearch, HitsBetweenRelatedEntitiesChangeNothing) {
  SearchWorld w;
  const ecs::Entity mob = w.searcher({50, 50}, fears_players(10, 10));
  const ecs::Entity child = w.thing({52, 50});
  hierarchy::ChildComponent link;
  link.parent = mob;
  w.world.insert(child, link);
  damage::DamageEvent hit;
  hit.from = child;
  hit.to = mob;
  w.hits().push_back(std::move(hit));
  w.run();
  EXPECT_TRUE(w.search(mob).hostiles.empty());
}

TEST(TargetSearch, ATargetThatBecomesRelatedIsDroppedUnlessItAllowsFriendlyFire) {
  for (const bool friendly_fire : {false, true}) {
    SCOPED_TRACE(friendly_fire ? "allowfriendlyfire" : "plain");
    SearchWorld w;
    const ecs::Entity e = w.searcher({50, 50}, attacks_players(10, 10));
    const ecs::Entity p = w.thing({55, 50});
    w.run();
    ASSERT_EQ(w.search(e).target, p);
    hierarchy::ChildComponent link;
    link.parent = e;
    w.world.insert(p, link);
    if (friendly_fire) w.tag(p, {Tag::AllowFriendlyFire});
    // Keeps the next search from being due, so the second run tests the check of the current
    // target and not a fresh choice.
    w.search(e).search_timer = 5.0;
    w.run();
    EXPECT_EQ(w.search(e).target.has_value(), friendly_fire);
  }
}

// The tagged monster is 2 away with a radius of 10, so neither distance nor tag stands in the way.
// What is missing is an entry in the scary list, which is what switches that search on.
TEST(TargetSearch, ScaryTagsAloneNeverStartTheScarySearch) {
  SearchWorld w;
  TargetSearchComponent s;
  s.scary_tags = {Tag::Monster};
  s.vision_radius_low = 10;
  s.vision_radius_high = 10;
  const ecs::Entity e = w.searcher({50, 50}, s);
  w.tag(w.thing({52, 50}), {Tag::Monster});
  w.run();
  EXPECT_FALSE(w.search(e).scary_target.has_value());
}

}  // namespace target_search_cases
}  // namespace velmoran::modules::ai
