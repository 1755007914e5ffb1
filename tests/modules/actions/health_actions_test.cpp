// The actions that change health: their argument records, who they accept
// and what they do.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "modules/actions/health_actions.h"
#include "modules/actions/action_world.h"

namespace velmoran::modules::actions {
namespace health_actions_test_cases {

using testing::ActionWorld;
using testing::args;

// A table is read by key and an array by position, so [7, 8] heals 7 and the 8 is ignored. An
// absent heal is 0 in both forms, and a string that spells a number, such as "2.5", is converted.
TEST(ActionHealArgs, ReadsTablesAndArrays) {
  struct Case {
    const char* json;
    std::optional<float> heal;  // none: the value does not read
    const char* error = "";
  };
  const Case cases[] = {
      {R"({"heal": 5})", 5.0f},
      {R"({})", 0.0f},
      {R"([])", 0.0f},
      {R"({"heal": 5, "more": true})", 5.0f},
      {R"([7, 8])", 7.0f},
      {R"({"heal": "2.5"})", 2.5f},
      {"5", std::nullopt, "invalid type: integer `5`, expected struct ActionHealArgs"},
      {R"("heal")", std::nullopt, "invalid type: string \"heal\", expected struct ActionHealArgs"},
      {"null", std::nullopt, "invalid type: unit value, expected struct ActionHealArgs"},
      {R"({"heal": "much"})", std::nullopt, "invalid type: string \"much\", expected f32"},
  };
  for (const Case& c : cases) {
    const auto read = read_action_heal_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), c.heal.has_value()) << c.json;
    // The expected optional picks the branch: a value is compared when the row has one, the exact
    // error text when it has none.
    if (c.heal) {
      EXPECT_EQ(read->heal, *c.heal) << c.json;
    } else {
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
}

// The result is min(health + heal, maximum): 95 + 20 = 115 becomes 100, and 150 + 20 also drops to
// 100. There is no lower bound, so 50 - 80 gives -30. Health of 0, or health within 0.1 of the
// maximum, stops the action before anything is written or used.
TEST(HealAction, HealsUpToTheMaximumWhenFarEnoughFromIt) {
  struct Case {
    float health;
    float max_health;
    float heal;
    float after;
    bool consumed;
  };
  const Case cases[] = {
      {95.0f, 100.0f, 20.0f, 100.0f, true},
      {99.95f, 100.0f, 20.0f, 99.95f, false},   // within 0.1 of full
      {100.0f, 100.0f, 20.0f, 100.0f, false},   // full
      {150.0f, 100.0f, 20.0f, 100.0f, true},    // above the maximum: capped
      {50.0f, 100.0f, -80.0f, -30.0f, true},    // a negative heal is not held at 0
      {50.0f, 100.0f, 0.0f, 50.0f, true},
      {0.0f, 100.0f, 20.0f, 0.0f, false},       // dead by health
  };
  for (const Case& c : cases) {
    ActionWorld w;
    const ecs::Entity e = w.with_health(c.health, c.max_health);
    // Two items of type 7 are held, so one use shows as 1 left and a refused heal as 2.
    w.hold(e, 7, 2);
    // The flag is cleared before the tick, so finding it dirty afterwards means that the heal
    // wrote the field.
    w.world.get_mut<health::HealthComponent>(e)->health.dirty = false;
    w.queue(e, "heal", args(R"({"heal": )" + std::to_string(c.heal) + "}")).active_item = 7;
    w.tick();
    const auto& health = w.world.get<health::HealthComponent>(e)->health;
    EXPECT_FLOAT_EQ(health.value, c.after) << c.health << " + " << c.heal;
    // The flag follows the write and not a change of value: a heal of 0 leaves 50 as it was, yet
    // marks the field dirty and uses an item.
    EXPECT_EQ(health.dirty, c.consumed) << c.health << " + " << c.heal;
    EXPECT_EQ(w.held(e), c.consumed ? 1u : 2u) << c.health << " + " << c.heal;
    // The invocation is gone after one tick, whether it healed or not, so a refused heal is not
    // tried again.
    EXPECT_EQ(w.pending(e, "heal"), nullptr);
  }
}

TEST(HealAction, ADeadOrHealthlessInvokerIsNotHealed) {
  ActionWorld w;
  const ecs::Entity dead = w.with_health(50.0f);
  const ecs::Entity healthless = w.world.create_entity();
  w.queue(dead, "heal", args(R"({"heal": 10})"));
  w.queue(healthless, "heal", args(R"({"heal": 10})"));
  // The entity is deleted after its call was queued, so the tick meets an invocation whose invoker
  // is no longer alive.
  w.world.delete_entity(dead);
  w.tick();
  EXPECT_EQ(w.pending(healthless, "heal"), nullptr);
}

TEST(DamageAction, HitsEachLivingListedEntityWithHealthInListOrder) {
  ActionWorld w;
  const ecs::Entity attacker = w.with_health(100.0f);
  const ecs::Entity a = w.with_health(5.0f);
  const ecs::Entity b = w.with_health(50.0f);
  const ecs::Entity at_zero = w.with_health(0.0f);
  const ecs::Entity healthless = w.world.create_entity();
  const ecs::Entity dead = w.with_health(50.0f);
  w.world.delete_entity(dead);
  w.hold(attacker, 7, 1);
  // Of the six listed entities, the deleted one, the one at 0 health and the one without health
  // are skipped, which leaves a, b, a. Duplicates are kept, so a is hit twice.
  ActionInvocation& call =
      w.queue(attacker, "damage", args(R"({"damage": 3, "power": 4})"),
              ActionTargetEntities{{a, dead, b, at_zero, healthless, a}});  // `a` listed twice
  // The whole call uses one item, however many entities it hits: three hits take the single held
  // item and leave 0.
  call.active_item = 7;
  w.tick();
  const auto& hits = w.world.fetch<damage::DamageEvents>().events;
  ASSERT_EQ(hits.size(), 3u);
  const ecs::Entity order[] = {a, b, a};
  for (std::size_t i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].to, order[i]);
    EXPECT_EQ(hits[i].from, attacker);
    EXPECT_EQ(hits[i].damage, 3.0f);
    EXPECT_EQ(hits[i].power, 4.0f);
    EXPECT_EQ(hits[i].push, 0.0f);
    EXPECT_EQ(static_cast<int>(hits[i].tag), 1);
    // The hit names no item, although the call itself was made with active item 7.
    EXPECT_EQ(hits[i].item, inventory::kNoItem);
    EXPECT_EQ(hits[i].action, nullptr);
  }
  EXPECT_EQ(w.health(a), 5.0f) << "the damage step applies hits, not the action";
  EXPECT_EQ(w.held(attacker), 0u);
}

TEST(DamageAction, NoOneToHitUsesNothingAndEmptyArgumentsHitForZero) {
  ActionWorld w;
  const ecs::Entity attacker = w.with_health(100.0f);
  const ecs::Entity dead = w.with_health(0.0f);
  w.hold(attacker, 7, 1);
  // The only target has 0 health, so no hit is written and the item stays. The same item is then
  // there for the second call below.
  w.queue(attacker, "damage", args("{}"), ActionTargetEntities{{dead}}).active_item = 7;
  w.tick();
  EXPECT_TRUE(w.world.fetch<damage::DamageEvents>().events.empty());
  EXPECT_EQ(w.held(attacker), 1u);

  const ecs::Entity target = w.with_health(10.0f);
  w.queue(attacker, "damage", args("{}"), ActionTargetEntities{{target}}).active_item = 7;
  w.tick();
  // The first call wrote no events, so the single hit counted here comes from the second one.
  // Empty arguments still count as a use: the hit has damage 0 and power 0, and the item is spent.
  const auto& hits = w.world.fetch<damage::DamageEvents>().events;
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].damage, 0.0f);
  EXPECT_EQ(hits[0].power, 0.0f);
  EXPECT_EQ(w.held(attacker), 0u);
}

TEST(HealAndRemoveBuffsAction, HealsAndEndsOnlyHarmfulBuffsOfAWoundedInvoker) {
  using buff::BuffKind;
  ActionWorld w;
  const ecs::Entity wounded = w.with_health(50.0f);
  const ecs::Entity full = w.with_health(100.0f);
  const ecs::Entity buffless = w.with_health(50.0f);
  // The third entity, buffless, gets no buff component on purpose. It is as wounded as the first
  // one, so the missing component is the only thing that can stop its heal.
  for (const ecs::Entity e : {wounded, full}) {
    w.give_buffs(e);
    auto& buffs = *w.world.get_mut<buff::BuffComponent>(e);
    // Each of the two gets two harmful buffs and one helpful one with 30.0 of time, so the checks
    // can tell ended buffs from those left alone.
    for (const BuffKind kind : {BuffKind::Bleed, BuffKind::Cold, BuffKind::Speed}) buff::add_buff(buffs, kind, 30.0);
  }
  for (const ecs::Entity e : {wounded, full, buffless}) w.queue(e, "heal_and_remove_buffs", args(R"({"heal": 20})"));
  w.tick();
  EXPECT_EQ(w.health(wounded), 70.0f);
  // An ended buff keeps its entry with 0 time remaining instead of being removed, so its time can
  // still be read here.
  EXPECT_EQ(w.buff_time(wounded, BuffKind::Bleed)->remaining, 0.0);
  EXPECT_EQ(w.buff_time(wounded, BuffKind::Cold)->remaining, 0.0);
  EXPECT_EQ(w.buff_time(wounded, BuffKind::Speed)->remaining, 30.0);
  EXPECT_EQ(w.buff_time(full, BuffKind::Bleed)->remaining, 30.0) << "full health: nothing at all";
  EXPECT_EQ(w.health(buffless), 50.0f) << "no buffs: not healed either";
  EXPECT_FALSE(read_action_heal_and_remove_buffs_args(nlohmann::json::parse("5")));
  EXPECT_EQ(read_action_heal_and_remove_buffs_args(nlohmann::json::parse("5")).error(),
            "invalid type: integer `5`, expected struct ActionHealAndRemoveBuffsArgs");
}

// "damage" needs a list of entities and refuses the default target, while "heal_and_remove_buffs"
// works on the invoker and refuses a list, even one that names only the invoker.
TEST(HealthActions, RefuseTheTargetsTheyDoNotTake) {
  ActionWorld w;
  const ecs::Entity e = w.with_health(50.0f);
  w.queue(e, "damage", args(R"({"damage": 3})"));  // This
  w.queue(e, "heal_and_remove_buffs", args("{}"), ActionTargetEntities{{e}});
  w.tick();
  EXPECT_TRUE(w.world.fetch<damage::DamageEvents>().events.empty());
  // A refused call is dropped and not left waiting. The entry for the entity itself stays in the
  // map with an empty list, which at() relies on, since it throws for an absent key.
  EXPECT_TRUE(w.invocations().entities.at(e).invocations.empty());
}

}  // namespace health_actions_test_cases
}  // namespace velmoran::modules::actions
