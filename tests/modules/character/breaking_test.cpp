// Breaking on foot: doors forced open, chests spilling a stack, barrels
// losing health and bursting, who is told, what wears, the reach of a
// breaker without a body, the undiscounted stamina and walking.
#include "modules/character/systems/character_normal_breaking.h"

#include <gtest/gtest.h>

#include <vector>

#include "action_fixtures.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace breaking_cases {

using namespace testing;
using inventory::ItemActionKind;
using inventory::ItemInfo;

constexpr inventory::ItemType kCrowbar = 74;
constexpr inventory::ItemType kLog = 2;

// The chance decides whether a strike forces a door open. Barrel tests can pass 0, because a
// barrel loses health whatever the chance is.
ItemInfo crowbar(float chance, std::int32_t durability = -1,
                 inventory::HandType hand = inventory::HandType::twohanded) {
  return tool(kCrowbar, ItemActionKind::break_item, chance, durability, hand);
}

// The base class is built before the members, so its database exists when the system is
// constructed from it. run() neither clears the drops and notices nor calls maintain(), so their
// counts grow over several runs and a deleted entity stays readable until the test calls
// maintain().
struct BreakWorld : ActionWorld {
  CharacterNormalBreakingSystem system{database};
  void run() { system.run(world); }

  // The size of the blow is stored on the barrel, so it comes from the target and not from the
  // tool. Leaving out the health gives a barrel that can be struck but has nothing to lose. The
  // drop is two separate stacks, of 3 and 1, so one burst gives two drops.
  ecs::Entity barrel(Vec2 at, std::optional<float> health, float blow) {
    const ecs::Entity e = thing(at, 0.3f, {tags::Tag::Breakable});
    breakable::BreakComponent breaks;
    breaks.damage = blow;
    breaks.drop = {inventory::make_item_stack(plain(kLog), 3), inventory::make_item_stack(plain(kLog), 1)};
    world.insert(e, std::move(breaks));
    if (health) set_health(e, *health, 100.0f);
    return e;
  }
  // The automatic part is optional, since it matters only to the check of how long a forced door
  // is held open.
  ecs::Entity door(Vec2 at, bool open, bool automatic = false) {
    const ecs::Entity e = thing(at, 0.3f, {tags::Tag::Breakable});
    interaction::DoorComponent door;
    door.is_opened.value = open;
    world.insert(e, door);
    if (automatic) world.insert(e, autodoors::AutomaticDoorComponent{});
    return e;
  }
};

TEST(Breaking, ABarrelLosesTheBlowThenBurstsIntoItsDrop) {
  BreakWorld w;
  const ecs::Entity e = w.character(holding(crowbar(0.0f, 10)), firing(NormalAction::Breaking));
  const ecs::Entity barrel = w.barrel({52.0f, 50.0f}, 30.0f, 20.0f);
  w.run();
  EXPECT_FLOAT_EQ(w.health(barrel), 10.0f);
  EXPECT_TRUE(w.drops().empty());
  EXPECT_EQ(w.repair_notices().size(), 1u);
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 9);

  // Setting the state back to firing allows a second strike at once, without running through the
  // recovery and another wind-up. The barrel has 30 - 20 = 10 health left, so this blow of 20
  // bursts it.
  w.state(e) = firing(NormalAction::Breaking);
  w.run();
  const auto drops = w.drops();
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].stack.count, 3u);
  EXPECT_EQ(drops[1].stack.count, 1u);
  for (const auto& d : drops) {
    EXPECT_EQ(d.entity, barrel);
    EXPECT_FLOAT_EQ(d.position.x, 52.0f);
    EXPECT_FLOAT_EQ(d.position.y, 50.0f);
    EXPECT_FLOAT_EQ(d.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(d.direction.y, 0.0f);
  }
  // Its health never reaches 0 here: it is deleted, not killed.
  EXPECT_FLOAT_EQ(w.health(barrel), 10.0f);
  EXPECT_EQ(w.repair_notices().size(), 2u);
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 8);
  // The deletion takes effect here, which is why the barrel's health could still be read just
  // above.
  w.world.maintain();
  EXPECT_FALSE(w.world.is_alive(barrel));
}

// The breakers stand 2 units away on either side, the second turned by half a circle to face the
// barrel. The first blow of 20 already exceeds its 10 health. The barrel stays in the world until
// maintain(), yet the second breaker must not burst it again: two drops are one burst, four would
// be two.
TEST(Breaking, TwoBreakersBurstABarrelOnce) {
  BreakWorld w;
  w.character(holding(crowbar(0.0f)), firing(NormalAction::Breaking), {50.0f, 50.0f});
  w.character(holding(crowbar(0.0f)), firing(NormalAction::Breaking), {54.0f, 50.0f}, 3.14159265f);
  w.barrel({52.0f, 50.0f}, 10.0f, 20.0f);
  w.run();
  EXPECT_EQ(w.drops().size(), 2u);
  EXPECT_EQ(w.repair_notices().size(), 1u);
}

TEST(Breaking, ABarrelWithoutHealthIsStruckButNeverBreaks) {
  BreakWorld w;
  const ecs::Entity e = w.character(holding(crowbar(0.0f, 10)), firing(NormalAction::Breaking));
  const ecs::Entity barrel = w.barrel({52.0f, 50.0f}, std::nullopt, 20.0f);
  w.run();
  // Without this call a deletion still waiting to be carried out would go unnoticed and the check
  // below would pass wrongly.
  w.world.maintain();
  EXPECT_TRUE(w.world.is_alive(barrel));
  EXPECT_TRUE(w.drops().empty());
  EXPECT_EQ(w.repair_notices().size(), 1u);
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 9);
}

// Each case strikes once without a fixed seed, so the outcomes must not depend on luck. The thief
// hat has to lift 0.5 to a certainty for its case to hold.
TEST(Breaking, DoorsOpenByChanceAndThiefHat) {
  struct Case {
    const char* name;
    bool open_before;
    float chance;
    bool thief_hat, with_body;
    bool open_after, wears;
  };
  const Case cases[] = {
      {"chance 1 opens", false, 1.0f, false, true, true, true},
      {"0.5 with the thief hat always opens", false, 0.5f, true, true, true, true},
      {"chance 0 stays closed but is a hit", false, 0.0f, false, true, false, true},
      {"without a body it stays closed", false, 1.0f, false, false, false, true},
      {"an open door is no hit", true, 1.0f, false, true, true, false},
  };
  for (const Case& c : cases) {
    BreakWorld w;
    inventory::InventoryComponent inventory = holding(crowbar(c.chance, 10));
    if (c.thief_hat) wear_hat(inventory, kThiefHat);
    const ecs::Entity e = w.character(std::move(inventory), firing(NormalAction::Breaking));
    const ecs::Entity door = w.door({52.0f, 50.0f}, c.open_before, true);
    if (!c.with_body) {
      // The fan still meets the collider; the door just has no body record.
      w.world.remove<physics::PhysicsComponent>(door);
    }
    w.run();
    const auto& state = *w.world.get<interaction::DoorComponent>(door);
    EXPECT_EQ(state.is_opened.value, c.open_after) << c.name;
    // The notice and the wear are separate things. A door that is already open still brings a
    // notice, but it is no hit and leaves the durability at 10.
    EXPECT_EQ(w.repair_notices().size(), 1u) << c.name;
    EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, c.wears ? 9 : 10) << c.name;
    // Opening must also change the body: it becomes a sensor, which detects contact without
    // blocking, and is marked for a rebuild. The flags on is_opened are checked too, since setting
    // the bare value would not raise them.
    if (c.open_after && !c.open_before) {
      EXPECT_TRUE(state.is_opened.dirty && state.is_opened.is_setted) << c.name;
      const auto& body = *w.world.get<physics::PhysicsComponent>(door);
      EXPECT_TRUE(body.is_sensor) << c.name;
      EXPECT_TRUE(body.rebuild) << c.name;
      EXPECT_DOUBLE_EQ(w.world.get<autodoors::AutomaticDoorComponent>(door)->hold_time,
                       autodoors::kForcedOpenHoldTime)
          << c.name;
    }
  }
}

TEST(Breaking, AboutAThirdOfStrikesOpenADoorAtChance03) {
  // The fixed seed makes the rolls repeatable. The tolerance accepts 92 to 148 openings out of
  // 400, about three standard deviations around the expected 120.
  random::seed_thread_generator(7);
  int opened = 0;
  constexpr int kStrikes = 400;
  BreakWorld w;
  const ecs::Entity e = w.character(holding(crowbar(0.3f)), firing(NormalAction::Breaking));
  const ecs::Entity door = w.door({52.0f, 50.0f}, false);
  for (int i = 0; i < kStrikes; ++i) {
    // The door is closed again before each strike, because an open door is no hit and would be
    // counted as opened every time.
    w.world.get_mut<interaction::DoorComponent>(door)->is_opened.value = false;
    w.state(e) = firing(NormalAction::Breaking);
    w.run();
    if (w.world.get<interaction::DoorComponent>(door)->is_opened.value) ++opened;
  }
  EXPECT_NEAR(static_cast<double>(opened) / kStrikes, 0.3, 0.07);
}

// The chest holds no items itself but points to a separate bag entity. The lowest filled slot, 3,
// loses its whole stack of 4, while slot 7 keeps its 9. The drop names the chest, not the bag, as
// its source.
TEST(Breaking, AChestSpillsItsFirstStackAtItsPlace) {
  BreakWorld w;
  const ecs::Entity e = w.character(holding(crowbar(1.0f, 10)), firing(NormalAction::Breaking));
  const ecs::Entity chest = w.thing({52.0f, 50.0f}, 0.3f, {tags::Tag::Breakable});
  const ecs::Entity bag = w.world.create_entity();
  inventory::BagComponent contents;
  contents.grid.value = inventory::new_grid(10);
  contents.grid.value.slots[3].stack = inventory::make_item_stack(plain(kLog), 4);
  contents.grid.value.slots[7].stack = inventory::make_item_stack(plain(kLog), 9);
  w.world.insert(bag, std::move(contents));
  w.world.insert(chest, inventory::ChestComponent{.bag = bag});
  w.world.maintain();
  w.run();
  const auto drops = w.drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].stack.count, 4u);
  EXPECT_EQ(drops[0].entity, chest);
  EXPECT_FLOAT_EQ(drops[0].position.x, 52.0f);
  // A chest's drop is scattered by a random amount on each axis, from -0.5 up to but not including
  // 0.5, unlike a barrel's, whose direction is zero.
  for (const float scatter : {drops[0].direction.x, drops[0].direction.y}) {
    EXPECT_GE(scatter, -0.5f);
    EXPECT_LT(scatter, 0.5f);
  }
  const auto& slots = w.world.get<inventory::BagComponent>(bag)->grid.value.slots;
  EXPECT_FALSE(slots[3].stack.has_value());
  EXPECT_TRUE(slots[3].is_dirty);
  EXPECT_EQ(slots[7].stack->count, 9u);
  EXPECT_EQ(w.repair_notices().size(), 1u);
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 9);
}

TEST(Breaking, OnlyBreakableTargetsAreStruck) {
  BreakWorld w;
  const ecs::Entity e = w.character(holding(crowbar(1.0f, 10)), firing(NormalAction::Breaking));
  const ecs::Entity barrel = w.barrel({52.0f, 50.0f}, 30.0f, 20.0f);
  // The barrel keeps its collider, health and BreakComponent, so the missing tag alone must
  // protect it. The swing still costs stamina, 100 - 5 = 95, but a strike that meets no target
  // wears nothing and sends no notice.
  w.world.fetch_mut<tags::Tags>().set_entity_tags(barrel.index, std::vector<tags::Tag>{});
  w.run();
  EXPECT_FLOAT_EQ(w.health(barrel), 30.0f);
  EXPECT_TRUE(w.repair_notices().empty());
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 10);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 95.0f);
}

// The barrel's near edge lies between the two reaches: 2.5 falls short of 2.7, while 3 gets there
// and takes 30 - 20 = 10.
TEST(Breaking, ABreakerWithoutABodyReachesOneFurther) {
  for (const bool with_body : {true, false}) {
    BreakWorld w;
    w.character(holding(crowbar(0.0f)), firing(NormalAction::Breaking), {50.0f, 50.0f}, 0.0f, with_body);
    // Reach 2 + 0.5 with the body, 2 + 1 without; the barrel's near edge at 2.7.
    const ecs::Entity barrel = w.barrel({53.0f, 50.0f}, 30.0f, 20.0f);
    w.run();
    EXPECT_FLOAT_EQ(w.health(barrel), with_body ? 30.0f : 10.0f) << with_body;
  }
}

// The hat and the skill are both active, yet the cost is the same 5 that a breaker without them
// pays.
TEST(Breaking, TheStaminaCostTakesNoDiscounts) {
  BreakWorld w;
  inventory::InventoryComponent inventory = holding(crowbar(0.0f));
  wear_hat(inventory, kEagleHat);
  const ecs::Entity e = w.character(std::move(inventory), firing(NormalAction::Breaking));
  w.world.get_mut<progression::SkillTreeComponent>(e)->selected_skills = {kSkillStamina};
  w.run();
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 95.0f);
}

// Walking needs both conditions, a single hand and a break tool. The sword meets the first but not
// the second, so its holder stands still. The timer of 5 s keeps the action going while the
// velocity is read.
TEST(Breaking, AOneHandedToolWalksAtTheBaseSpeedOverTheShieldWeight) {
  struct Case {
    const char* name;
    ItemInfo held;
    float x;
  };
  const Case cases[] = {
      // speed 5 (its multiplier 2 left out) / shield weight 2
      {"one-handed break tool", crowbar(0.0f, -1, inventory::HandType::onehanded), 2.5f},
      {"two-handed break tool", crowbar(0.0f), 0.0f},
      {"a one-handed sword", melee(1, 0.1, 0.1), 0.0f},
  };
  for (const Case& c : cases) {
    BreakWorld w;
    inventory::InventoryComponent inventory = holding(c.held);
    inventory.shield_slot.value.stack = inventory::make_item_stack(shield(68, 2.0f), 1);
    const ecs::Entity e = w.character(std::move(inventory), timed_state(NormalAction::Breaking, 5.0));
    w.world.get_mut<InputComponent>(e)->move = {1.0f, 0.0f};
    w.run();
    EXPECT_FLOAT_EQ(w.velocity(e).x, c.x) << c.name;
  }
}

TEST(Breaking, SwitchingAwayBeforeTheStrikeSkipsIt) {
  BreakWorld w;
  inventory::InventoryComponent inventory = holding(crowbar(1.0f, 10));
  // Slot 2 is empty, so the crowbar in slot 0 is no longer the held item when the strike is due.
  // The strike is dropped without costing stamina, and the state moves to the post phase with
  // timer 0 instead of a full recovery.
  inventory.active_index.value = 2;
  const ecs::Entity e = w.character(std::move(inventory), firing(NormalAction::Breaking));
  const ecs::Entity barrel = w.barrel({52.0f, 50.0f}, 30.0f, 20.0f);
  w.run();
  EXPECT_FLOAT_EQ(w.health(barrel), 30.0f);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 100.0f);
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(e).timer, 0.0);
}

}  // namespace breaking_cases
}  // namespace velmoran::modules::character
