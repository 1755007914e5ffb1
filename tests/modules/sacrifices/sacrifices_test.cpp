// The circles of sacrifices: capture, the pass timer, the drain, completion,
// the draw of an outcome and its invocation, and the damage filter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "core/argconfig/config_json.h"
#include "modules/sacrifices/systems/sacrifices.h"
#include "modules/sacrifices/systems/sacrifices_filter.h"
#include "sacrifice_world.h"
#include "utils/random.h"

namespace velmoran::modules::sacrifices {
namespace {

using testing::description;
using testing::SacrificeWorld;
using testing::settings_of;
using Mode = SacrificesActionMode;

TEST(SacrificesCapture, RecordsTheHeldEntityItsKindIdAndTagsAndKeepsItAfterTheTrapLetsGo) {
  SacrificeWorld w;
  const ecs::Entity circle = w.circle();
  const ecs::Entity pig = w.victim();
  const tags::Tag pig_tags[] = {tags::Tag::Monster, tags::Tag::Trappable};
  w.world.fetch_mut<tags::Tags>().set_entity_tags(pig.index, pig_tags);
  w.tick();
  EXPECT_FALSE(w.circle_of(circle).target.has_value());  // nothing held yet

  w.hold(circle, pig);
  w.tick();
  const SacrificesComponent& held = w.circle_of(circle);
  ASSERT_TRUE(held.target.has_value());
  EXPECT_EQ(*held.target, pig);
  EXPECT_EQ(held.target_type, entities::entity_type_code(entities::EntityType::Pig));
  EXPECT_EQ(held.target_id.value, w.id_of(pig));
  EXPECT_TRUE(held.target_id.dirty);
  EXPECT_FALSE(held.target_id.is_setted);
  ASSERT_TRUE(held.target_tags.has_value());
  EXPECT_EQ(held.target_tags->size(), 2u);

  // A second catch while holding is not recorded; a release does not empty it.
  const ecs::Entity other = w.victim();
  w.hold(circle, other);
  w.tick();
  EXPECT_EQ(*w.circle_of(circle).target, pig);
  w.release(circle);
  w.tick();
  EXPECT_EQ(*w.circle_of(circle).target, pig);
}

TEST(SacrificesCapture, AnEntityWithoutKindOrIdOrTags) {
  SacrificeWorld w;
  const ecs::Entity circle = w.circle();
  const ecs::Entity kindless = w.world.create_entity();
  w.hold(circle, kindless);
  w.tick();
  EXPECT_FALSE(w.circle_of(circle).target.has_value());

  const ecs::Entity anonymous = w.world.create_entity();
  w.world.insert(anonymous, entities::EntityTypeComponent{entities::EntityType::Pig});
  w.world.insert(anonymous, TransformComponent({1.0f, 1.0f}, 0.0f));
  w.hold(circle, anonymous);
  w.tick();
  const SacrificesComponent& held = w.circle_of(circle);
  ASSERT_TRUE(held.target.has_value());
  EXPECT_EQ(held.target_id.value, std::nullopt);
  EXPECT_FALSE(held.target_tags.has_value());
}

// "sacrifices.tick" 2 with 0.125 s ticks: the countdown is exactly 0 after
// 16 ticks, which is not a pass yet; the pass comes on tick 17, then 17 later.
TEST(SacrificesPass, ComesOnTheTickThatTakesTheCountdownBelowZeroAndDropsTheOvershoot) {
  SacrificeWorld w(settings_of({}, 2.0));
  w.delta = 0.125;
  const ecs::Entity circle = w.circle();
  const ecs::Entity pig = w.victim();
  w.hold(circle, pig);
  for (int tick = 1; tick <= 16; ++tick) w.tick();
  EXPECT_TRUE(w.circle_of(circle).target.has_value());  // captured on tick 1
  EXPECT_EQ(w.system.pass_timer().countdown, 0.0);
  EXPECT_EQ(w.health(pig), 100.0f);
  w.tick();
  EXPECT_FLOAT_EQ(w.health(pig), 85.0f);
  EXPECT_EQ(w.system.pass_timer().countdown, 2.0);
  for (int tick = 18; tick <= 33; ++tick) w.tick();
  EXPECT_FLOAT_EQ(w.health(pig), 85.0f);
  w.tick();  // tick 34
  EXPECT_FLOAT_EQ(w.health(pig), 70.0f);
}

TEST(SacrificesPass, MissingOrNegativeTickPassesEveryTick) {
  for (const double tick : {0.0, -1.0}) {
    SCOPED_TRACE(tick);
    SacrificeWorld w(settings_of({}, tick));
    const ecs::Entity circle = w.circle();
    const ecs::Entity pig = w.victim();
    w.hold(circle, pig);
    w.tick();
    w.tick();
    EXPECT_FLOAT_EQ(w.health(pig), 70.0f);
  }
}

TEST(SacrificesDrain, FifteenPercentAPassWithoutLowerBoundAndWhereverAReleasedPrisonerGoes) {
  SacrificeWorld w;
  const ecs::Entity circle = w.circle();
  const ecs::Entity pig = w.victim();
  w.hold(circle, pig);
  w.tick();
  EXPECT_FLOAT_EQ(w.health(pig), 85.0f);
  EXPECT_TRUE(w.world.get<health::HealthComponent>(pig)->health.dirty);
  // Let go and walked far off: still drained by its circle.
  w.release(circle);
  w.world.write<TransformComponent>().get_mut(pig)->position.set({500.0f, 500.0f});
  for (int pass = 2; pass <= 7; ++pass) w.tick();
  EXPECT_FLOAT_EQ(w.health(pig), -5.0f);

  // A target hurt above its maximum is cut to the maximum.
  const ecs::Entity second = w.circle();
  const ecs::Entity overfull = w.victim();
  w.world.write<health::HealthComponent>().get_mut(overfull)->health.value = 130.0f;
  w.hold(second, overfull);
  w.tick();
  EXPECT_FLOAT_EQ(w.health(overfull), 100.0f);
}

TEST(SacrificesCompletion, AGoneTargetEmptiesTheCircleAndShowsItsEffectEvenWithNothingToDraw) {
  SacrificeWorld w;
  const ecs::Entity circle = w.circle();
  const ecs::Entity pig = w.victim();
  w.hold(circle, pig);
  w.tick();
  w.take_effects();
  w.kill(pig);
  w.tick();
  const SacrificesComponent& empty = w.circle_of(circle);
  EXPECT_FALSE(empty.target.has_value());
  EXPECT_EQ(empty.target_type, 0);
  EXPECT_EQ(empty.target_id.value, std::nullopt);
  EXPECT_TRUE(empty.target_id.dirty);
  EXPECT_TRUE(empty.target_id.is_setted);
  EXPECT_EQ(w.take_effects(), (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{w.id_of(circle), 3}}));
  EXPECT_TRUE(w.invocations().entities.empty());

  // A target that lost its transform completes too; the circle catches again.
  const ecs::Entity cow = w.victim();
  w.hold(circle, cow);
  w.tick();
  ASSERT_TRUE(w.circle_of(circle).target.has_value());
  w.world.write<TransformComponent>().remove(cow);
  w.tick();
  EXPECT_FALSE(w.circle_of(circle).target.has_value());
}

TEST(SacrificesCompletion, ACircleWithoutTransformDrawsNothingButIsEmptied) {
  SacrificeWorld w(settings_of({description("heal", Mode::This)}));
  const ecs::Entity circle = w.circle();
  const ecs::Entity pig = w.victim();
  w.hold(circle, pig);
  w.tick();
  w.world.write<TransformComponent>().remove(circle);
  w.take_effects();
  w.kill(pig);
  w.tick();
  EXPECT_FALSE(w.circle_of(circle).target.has_value());
  EXPECT_EQ(w.take_effects(), (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{w.id_of(circle), 3}}));
  EXPECT_TRUE(w.invocations().entities.empty());
}

// Completes one sacrifice of a fresh pig on `circle`.
void sacrifice(SacrificeWorld& w, ecs::Entity circle, entities::EntityType kind = entities::EntityType::Pig) {
  const ecs::Entity target = w.victim(kind);
  w.hold(circle, target);
  w.tick();
  w.kill(target);
  w.tick();
}

TEST(SacrificesOutcome, ModeThisShowsTheCircleEffectThreeThenTwoAndInvokesOnTheCircle) {
  SacrificeWorld w(settings_of({description("heal", Mode::This)}));
  const ecs::Entity circle = w.circle();
  sacrifice(w, circle);
  const std::uint64_t id = w.id_of(circle);
  EXPECT_EQ(w.take_effects(), (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{id, 3}, {id, 2}}));
  const actions::ActionInvocation* invocation = actions::get_action_invocation(w.invocations(), circle, "heal");
  ASSERT_NE(invocation, nullptr);
  const auto* targets = std::get_if<actions::ActionTargetEntities>(&invocation->target);
  ASSERT_NE(targets, nullptr);
  EXPECT_EQ(targets->entities, actions::ActionTargetList{circle});
  EXPECT_EQ(invocation->energy, 1);
  EXPECT_FALSE(invocation->dry_run);
  EXPECT_EQ(invocation->active_item, actions::kNoActiveItem);
  EXPECT_TRUE(invocation->args_changed);
}

// Every player found sees the effect; the action itself takes the first
// group of at most four, in the order they were found.
TEST(SacrificesOutcome, ModeAllShowsEveryPlayerAndActsOnTheFirstFour) {
  for (const std::size_t count : {1u, 3u, 4u, 5u, 9u}) {
    SCOPED_TRACE(count);
    SacrificeWorld w(settings_of({description("buff", Mode::All)}, 0.0, 5.0f));
    const ecs::Entity circle = w.circle();
    std::vector<ecs::Entity> players;
    for (std::size_t i = 0; i < count; ++i) players.push_back(w.player({10.0f + 0.5f * static_cast<float>(i), 10.0f}));
    sacrifice(w, circle);
    const auto effects = w.take_effects();
    ASSERT_EQ(effects.size(), count + 1);
    EXPECT_EQ(effects.front(), (std::pair<std::uint64_t, std::uint32_t>{w.id_of(circle), 3}));
    std::vector<std::uint64_t> shown;  // in the order the players were found
    for (std::size_t i = 1; i < effects.size(); ++i) {
      EXPECT_EQ(effects[i].second, 2u);
      shown.push_back(effects[i].first);
    }
    std::vector<std::uint64_t> player_ids;
    for (const ecs::Entity p : players) player_ids.push_back(w.id_of(p));
    std::vector<std::uint64_t> sorted_shown = shown;
    std::sort(sorted_shown.begin(), sorted_shown.end());
    EXPECT_EQ(sorted_shown, player_ids);

    const auto* invocation = actions::get_action_invocation(w.invocations(), circle, "buff");
    ASSERT_NE(invocation, nullptr);
    const auto& list = std::get<actions::ActionTargetEntities>(invocation->target).entities;
    std::vector<std::uint64_t> targets;
    for (const ecs::Entity e : list) targets.push_back(w.id_of(e));
    const std::vector<std::uint64_t> first_group(shown.begin(), shown.begin() + std::min<std::size_t>(count, 4));
    EXPECT_EQ(targets, first_group);
  }
}

TEST(SacrificesOutcome, ModeRandomPicksOneFoundPlayerAndNobodyWhenNoneWasFound) {
  random::seed_thread_generator(7);
  SacrificeWorld w(settings_of({description("heal", Mode::Random, 1.0f, {}, "g")}));
  const ecs::Entity circle = w.circle();
  w.delta = 1.0;
  sacrifice(w, circle);
  // Nobody near: no effect but the circle's, no invocation; the group starts.
  EXPECT_EQ(w.take_effects().size(), 1u);
  EXPECT_TRUE(w.invocations().entities.empty());
  ASSERT_TRUE(w.system.cooldowns().contains("g"));
  EXPECT_EQ(w.system.cooldowns().at("g"), w.world.fetch<core::gameworld::Time>().total);

  const ecs::Entity a = w.player({10.5f, 10.0f});
  const ecs::Entity b = w.player({11.0f, 10.0f});
  sacrifice(w, circle);
  const auto effects = w.take_effects();
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_TRUE(effects[1].first == w.id_of(a) || effects[1].first == w.id_of(b));
  const auto* invocation = actions::get_action_invocation(w.invocations(), circle, "heal");
  ASSERT_NE(invocation, nullptr);
  const auto& targets = std::get<actions::ActionTargetEntities>(invocation->target).entities;
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(w.id_of(targets[0]), effects[1].first);
}

TEST(SacrificesOutcome, APendingInvocationOfTheActionIsKeptButEffectsAndCooldownStillHappen) {
  SacrificeWorld w(settings_of({description("heal", Mode::This, 1.0f, {}, "g")}));
  const ecs::Entity circle = w.circle();
  sacrifice(w, circle);
  auto* first = actions::get_action_invocation(w.invocations(), circle, "heal");
  ASSERT_NE(first, nullptr);
  first->energy = 42;  // marks the pending one
  w.take_effects();
  w.delta = 3.0;
  sacrifice(w, circle);
  EXPECT_EQ(actions::get_action_invocation(w.invocations(), circle, "heal")->energy, 42);
  EXPECT_EQ(w.take_effects().size(), 2u);
  EXPECT_EQ(w.system.cooldowns().at("g"), w.world.fetch<core::gameworld::Time>().total);
}

TEST(SacrificesOutcome, TheArgumentsAreHandedOnAsConfigured) {
  auto config = Config::from_json_text(R"({"sacrifices": {"config": {"descriptions": [
      {"chance": 1, "requirements": [], "actions": [{"action": "heal", "args": {"heal": 25.5}, "mode": "this"}]}]}}})");
  ASSERT_TRUE(config);
  SacrificeWorld w(read_sacrifices_settings(*config));
  const ecs::Entity circle = w.circle();
  sacrifice(w, circle);
  const auto* invocation = actions::get_action_invocation(w.invocations(), circle, "heal");
  ASSERT_NE(invocation, nullptr);
  ASSERT_NE(invocation->args, nullptr);
  ASSERT_NE(invocation->args->child("heal"), nullptr);
  EXPECT_EQ(invocation->args->child("heal")->value.get<double>(), 25.5);
}

TEST(SacrificesOutcome, TheRadiusZeroSearchCoversTheCirclesOwnCellOnly) {
  SacrificeWorld w(settings_of({description("heal", Mode::All)}));
  const ecs::Entity circle = w.circle({30.0f, 30.0f});  // cell (2, 2): (20, 40]
  const ecs::Entity near = w.player({39.0f, 25.0f});
  w.player({41.0f, 30.0f});  // next cell
  sacrifice(w, circle);
  const auto* invocation = actions::get_action_invocation(w.invocations(), circle, "heal");
  ASSERT_NE(invocation, nullptr);
  EXPECT_EQ(std::get<actions::ActionTargetEntities>(invocation->target).entities, actions::ActionTargetList{near});
}

// Each case completes one sacrifice in the described state; the outcome is
// drawn (an invocation of "yes") or not.
TEST(SacrificesRequirements, DecideWhetherADescriptionTakesPart) {
  using namespace requirement;
  struct Case {
    const char* name;
    SacrificesRequirement requirement;
    entities::EntityType victim = entities::EntityType::Pig;
    float hour = 12.0f;
    int players = 0;
    bool tagged = false;
    bool drawn = false;
  };
  const Case cases[] = {
      {"a sacrificed player for EntityTypes player", EntityTypes{{entities::EntityType::Player}},
       entities::EntityType::Player, 12.0f, 0, false, true},
      {"a sacrificed pig for EntityTypes player", EntityTypes{{entities::EntityType::Player}}},
      {"an empty EntityTypes", EntityTypes{}},
      {"MinPlayers 2 with two", MinPlayers{2}, entities::EntityType::Pig, 12.0f, 2, false, true},
      {"MinPlayers 2 with one", MinPlayers{2}, entities::EntityType::Pig, 12.0f, 1},
      {"MinPlayers 0", MinPlayers{0}, entities::EntityType::Pig, 12.0f, 0, false, true},
      {"OnlyNight at 22 h", OnlyNight{}, entities::EntityType::Pig, 22.0f, 0, false, true},
      {"OnlyNight at noon", OnlyNight{}},
      {"OnlyDay at noon", OnlyDay{}, entities::EntityType::Pig, 12.0f, 0, false, true},
      {"OnlyDay at the night's end bound", OnlyDay{}, entities::EntityType::Pig, 6.0f},
      {"Tags monster on a monster", Tags{{tags::Tag::Monster}}, entities::EntityType::Pig, 12.0f, 0, true, true},
      {"Tags monster on an untagged target", Tags{{tags::Tag::Monster}}},
      {"an empty Tags on a monster", Tags{}, entities::EntityType::Pig, 12.0f, 0, true},
      {"a Cooldown never started", Cooldown{"never", 60.0}, entities::EntityType::Pig, 12.0f, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SacrificeWorld w(settings_of({description("yes", Mode::This, 1.0f, {c.requirement})}, 0.0, 5.0f));
    w.world.fetch_mut<environment::DayTime>().hour = c.hour;
    const ecs::Entity circle = w.circle();
    for (int i = 0; i < c.players; ++i) w.player();
    const ecs::Entity target = w.victim(c.victim);
    if (c.tagged) {
      const tags::Tag monster[] = {tags::Tag::Monster};
      w.world.fetch_mut<tags::Tags>().set_entity_tags(target.index, monster);
    }
    w.hold(circle, target);
    w.tick();
    w.kill(target);
    w.tick();
    EXPECT_EQ(actions::has_action_invocation(w.invocations(), circle, "yes"), c.drawn);
  }
}

TEST(SacrificesRequirements, ACooldownAtExactlyItsTimeoutStillWaits) {
  const requirement::Cooldown cooldown{"g", 60.0};
  const CooldownStarts starts = {{"g", 100.0}};
  const auto at = [&](double now) {
    return requirement_holds(cooldown, SacrificeContext{.target_tags = {}, .cooldowns = starts, .now = now});
  };
  EXPECT_FALSE(at(100.0));
  EXPECT_FALSE(at(160.0));
  EXPECT_TRUE(at(160.001));

  // Through the system: a drawn action of group "g" blocks it for 60 s.
  SacrificeWorld w(settings_of(
      {description("gated", Mode::This, 1.0f, {requirement::Cooldown{"g", 60.0}}, "g")}));
  w.delta = 1.0;
  const ecs::Entity circle = w.circle();
  sacrifice(w, circle);
  ASSERT_TRUE(actions::has_action_invocation(w.invocations(), circle, "gated"));
  const double started = w.system.cooldowns().at("g");
  w.invocations().entities.clear();
  sacrifice(w, circle);  // 2 s later
  EXPECT_FALSE(actions::has_action_invocation(w.invocations(), circle, "gated"));
  w.delta = 29.0;
  sacrifice(w, circle);  // completes exactly 60 s after the start
  EXPECT_EQ(w.world.fetch<core::gameworld::Time>().total - started, 60.0);
  EXPECT_FALSE(actions::has_action_invocation(w.invocations(), circle, "gated"));
  w.delta = 0.5;
  sacrifice(w, circle);
  EXPECT_TRUE(actions::has_action_invocation(w.invocations(), circle, "gated"));
}

// Completes `rounds` sacrifices and counts the actions drawn.
std::map<std::string, int> draws(std::vector<SacrificesDescription> descriptions, int rounds) {
  SacrificeWorld w(settings_of(std::move(descriptions)));
  const ecs::Entity circle = w.circle();
  std::map<std::string, int> counts;
  for (int i = 0; i < rounds; ++i) {
    sacrifice(w, circle);
    for (auto& [name, invocation] : w.invocations().entities[circle].invocations) ++counts[name];
    w.invocations().entities.clear();
  }
  return counts;
}

TEST(SacrificesDraw, WeightsAreRelativeAndUnusableWeightsDrawNothing) {
  random::seed_thread_generator(2024);
  const auto one_in_four = draws({description("one", Mode::This, 1.0f), description("three", Mode::This, 3.0f)}, 2000);
  EXPECT_NEAR(one_in_four.at("one"), 500, 60);
  EXPECT_NEAR(one_in_four.at("three"), 1500, 60);
  EXPECT_EQ(one_in_four.at("one") + one_in_four.at("three"), 2000);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<float> chances;
    int drawn = 0;                 // of 50 sacrifices
    const char* only = nullptr;    // the one description drawn, when one
  };
  const Case cases[] = {
      {"the only kept description at 0.1 always", {0.1f}, 50, "d0"},
      {"a zero chance never", {0.0f, 2.0f}, 50, "d1"},
      {"all zero: nothing", {0.0f, 0.0f}, 0},
      {"a negative chance: nothing", {-1.0f, 2.0f}, 0},
      {"not a number: nothing", {nan, 1.0f}, 0},
      {"infinite: nothing", {inf}, 0},
      {"large finite chances still draw", {3.0e38f, 3.0e38f}, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SacrificesDescription> list;
    for (std::size_t i = 0; i < c.chances.size(); ++i) {
      list.push_back(description("d" + std::to_string(i), Mode::This, c.chances[i]));
    }
    const auto counts = draws(std::move(list), 50);
    int drawn = 0;
    for (const auto& [name, n] : counts) drawn += n;
    EXPECT_EQ(drawn, c.drawn);
    if (c.only != nullptr) {
      EXPECT_EQ(counts, (std::map<std::string, int>{{c.only, 50}}));
    }
  }
}

TEST(SacrificesDraw, ADescriptionWithoutActionsDrawsNothing) {
  SacrificesDescription empty;
  empty.chance = 1.0f;
  EXPECT_TRUE(draws({empty}, 5).empty());
}

// Two circles of one pass both pass a Cooldown of one group: the groups start
// only after every circle has drawn.
TEST(SacrificesDraw, CirclesOfOnePassDrawBeforeAnyCooldownStarts) {
  SacrificeWorld w(settings_of({description("gated", Mode::This, 1.0f, {requirement::Cooldown{"g", 60.0}}, "g")}));
  const ecs::Entity first = w.circle();
  const ecs::Entity second = w.circle();
  const ecs::Entity a = w.victim();
  const ecs::Entity b = w.victim();
  w.hold(first, a);
  w.hold(second, b);
  w.tick();
  w.world.delete_entity(a);
  w.kill(b);
  w.tick();
  EXPECT_TRUE(actions::has_action_invocation(w.invocations(), first, "gated"));
  EXPECT_TRUE(actions::has_action_invocation(w.invocations(), second, "gated"));
}

// ---- the damage filter

struct FilterWorld : SacrificeWorld {
  SacrificesDamageFilterSystem filter;
  std::vector<damage::DamageEvent>& list() { return world.fetch_mut<damage::DamageEvents>().events; }
  void hit(ecs::Entity from, ecs::Entity to, float amount) {
    damage::DamageEvent event;
    event.from = from;
    event.to = to;
    event.damage = amount;
    list().push_back(std::move(event));
  }
  std::vector<float> left() {
    filter.run(world);
    std::vector<float> out;
    for (const auto& event : list()) out.push_back(event.damage);
    list().clear();
    return out;
  }
};

TEST(SacrificesFilter, TheHeldTargetsHitsGoAndHitsOnItStay) {
  FilterWorld w;
  const ecs::Entity circle = w.circle();
  const ecs::Entity prisoner = w.victim();
  const ecs::Entity player = w.player();
  const ecs::Entity creature = w.victim();
  EXPECT_EQ(w.left(), std::vector<float>{});  // an empty list stays empty

  w.hit(prisoner, player, 1.0f);
  w.hit(player, prisoner, 2.0f);
  EXPECT_EQ(w.left(), (std::vector<float>{1.0f, 2.0f}));  // nobody held yet

  w.hold(circle, prisoner);
  w.tick();
  w.release(circle);  // let go by the trap, still held by the circle
  w.hit(prisoner, player, 1.0f);
  w.hit(player, prisoner, 2.0f);
  w.hit(prisoner, creature, 3.0f);
  w.hit(creature, player, 4.0f);
  w.hit(prisoner, circle, 5.0f);
  w.hit(prisoner, prisoner, 6.0f);
  w.hit(creature, prisoner, 7.0f);
  EXPECT_EQ(w.left(), (std::vector<float>{2.0f, 4.0f, 7.0f}));

  // A different entity at the prisoner's index is not the prisoner.
  ecs::Entity same_index = prisoner;
  same_index.generation += 1;
  w.hit(same_index, player, 8.0f);
  EXPECT_EQ(w.left(), std::vector<float>{8.0f});

  // Once the sacrifice completes, its former target's hits pass again.
  w.world.write<TransformComponent>().remove(prisoner);
  w.tick();
  w.hit(prisoner, player, 9.0f);
  EXPECT_EQ(w.left(), std::vector<float>{9.0f});
}

TEST(SacrificesFilter, TwoCirclesHoldingOneTargetTakeItsHitsOutOnce) {
  FilterWorld w;
  const ecs::Entity first = w.circle();
  const ecs::Entity second = w.circle();
  const ecs::Entity prisoner = w.victim();
  const ecs::Entity player = w.player();
  w.hold(first, prisoner);
  w.hold(second, prisoner);
  w.tick();
  ASSERT_TRUE(w.circle_of(second).target.has_value());
  w.hit(player, player, 1.0f);
  w.hit(prisoner, player, 2.0f);
  w.hit(player, prisoner, 3.0f);
  w.hit(prisoner, player, 4.0f);
  EXPECT_EQ(w.left(), (std::vector<float>{1.0f, 3.0f}));
}

}  // namespace
}  // namespace velmoran::modules::sacrifices
