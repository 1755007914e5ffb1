// The rules the on-foot actions share: the acting item, stamina costs and
// pulses, action timers, tile speed, walking while acting, wear, taking units
// and the ammunition test, one table per rule and variant.
#include "modules/character/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "character_fixtures.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace rules_cases {

using namespace testing;
using inventory::InventoryComponent;
using inventory::ItemActionKind;
using stamina::StaminaComponent;

constexpr inventory::ItemType kSword = 1;
constexpr inventory::ItemType kArrow = 5;
constexpr inventory::ItemType kBow = 6;
constexpr inventory::ItemType kSimpleShield = 68;
// A hat with no special part in the cost and walking rules, used to show that those rules look at
// the kind of hat and not just at whether one is worn.
constexpr inventory::ItemType kSpeedHat = 34;
// Values that are not finite stand for bad input in the position, movement and shield weight
// cases.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// An empty slot, an index past the grid and an item without an action all give the hand. The
// variant decides about the rest: HatsAndShields replaces both, Hats lets a shield act as itself,
// and None lets even a hat act.
TEST(ActingItem, TheActiveStackOrTheHandByVariant) {
  const inventory::ItemInfo hand = melee(kHandItem, 0.1, 0.1);
  struct Case {
    const char* name;
    std::optional<inventory::ItemInfo> in_active_slot;
    std::uint64_t active;
    HandStandIns stand_ins;
    inventory::ItemType expected;
  };
  const Case cases[] = {
      {"sword", melee(kSword, 0.2, 0.3), 0, HandStandIns::HatsAndShields, kSword},
      {"empty slot", std::nullopt, 0, HandStandIns::HatsAndShields, kHandItem},
      {"index past the grid", melee(kSword, 0.2, 0.3), 45, HandStandIns::HatsAndShields, kHandItem},
      {"action none", plain(2), 0, HandStandIns::None, kHandItem},
      {"hat, most actions", hat(kSpeedHat), 0, HandStandIns::HatsAndShields, kHandItem},
      {"shield, most actions", shield(kSimpleShield, 2.0f), 0, HandStandIns::HatsAndShields, kHandItem},
      {"hat, melee", hat(kSpeedHat), 0, HandStandIns::Hats, kHandItem},
      {"shield, melee", shield(kSimpleShield, 2.0f), 0, HandStandIns::Hats, kSimpleShield},
      {"hat, only none stands in", hat(kSpeedHat), 0, HandStandIns::None, kSpeedHat},
  };
  for (const Case& c : cases) {
    InventoryComponent inventory;
    if (c.in_active_slot) put(inventory, 0, *c.in_active_slot);
    inventory.active_index.value = c.active;
    const ActingItem acting = acting_item(inventory, hand, c.stand_ins);
    EXPECT_EQ(acting.info->item_type, c.expected) << c.name;
    // The stack is null exactly when the hand acts, so a caller must test it before using it,
    // while info can be read in both cases.
    EXPECT_EQ(acting.stack != nullptr, c.expected != kHandItem) << c.name;
  }
}

// A last_spend_time of -1 lies before every time the tests pass in, so finding it unchanged proves
// that nothing was spent.
StaminaComponent pool(float stamina, float max_stamina = 100.0f) {
  StaminaComponent s;
  s.stamina.value = stamina;
  s.max_stamina.value = max_stamina;
  s.last_spend_time = -1.0;
  return s;
}

// The factors multiply: with the eagle hat, buff and skill a cost of 40 becomes 40 x 0.1 x 0.5 x
// 0.5 = 1, leaving 49; with the magic hat it is 2.5, leaving 47.5. A cost above what is left ends
// at 0 in low mode, not below. A pool whose maximum is 0 is not charged and does not enter low
// mode.
TEST(SpendActionStamina, CostTimesHatBuffAndSkillFactorsClampedIntoLowMode) {
  const StaminaCostMultipliers m{.skill = 0.5f, .buff = 0.5f, .magic_hat = 0.25f, .eagle_hat = 0.1f};
  struct Case {
    const char* name;
    float stamina, max_stamina, cost;
    inventory::ItemType hat;  // kNoItem: none
    bool buff, skill;
    float expected;
    bool low_mode, spent;
  };
  const Case cases[] = {
      {"plain", 50, 100, 10, inventory::kNoItem, false, false, 40, false, true},
      {"cost above stamina: 0 in low mode", 3, 100, 5, inventory::kNoItem, false, false, 0, true, true},
      {"cost 0 spends nothing", 50, 100, 0, inventory::kNoItem, false, false, 50, false, false},
      {"negative cost spends nothing", 50, 100, -5, inventory::kNoItem, false, false, 50, false, false},
      {"eagle hat, buff and skill", 50, 100, 40, kEagleHat, true, true, 49, false, true},
      {"magic hat, buff and skill", 50, 100, 40, kMagicHat, true, true, 47.5f, false, true},
      {"another hat changes nothing", 50, 100, 10, kSpeedHat, false, false, 40, false, true},
      {"no real pool", 0, 0, 10, inventory::kNoItem, false, false, 0, false, false},
  };
  for (const Case& c : cases) {
    StaminaComponent s = pool(c.stamina, c.max_stamina);
    InventoryComponent inventory;
    if (c.hat != inventory::kNoItem) wear_hat(inventory, c.hat);
    buff::BuffComponent buffs;
    if (c.buff) buff::add_buff(buffs, buff::BuffKind::Stamina, 10.0);
    progression::SkillTreeComponent skills;
    // The stamina skill is second in the list, so looking at the first selected skill alone would
    // miss the discount.
    if (c.skill) skills.selected_skills = {kSkillSpeed5, kSkillStamina};
    spend_action_stamina(m, c.cost, s, &inventory, &buffs, &skills, 7.0);
    EXPECT_FLOAT_EQ(s.stamina.value, c.expected) << c.name;
    EXPECT_EQ(s.low_mode, c.low_mode) << c.name;
    EXPECT_EQ(s.last_spend_time, c.spent ? 7.0 : -1.0) << c.name;
    // The dirty flag must follow real spending only. pool() writes the value directly and does not
    // set the flag, so a set flag here comes from the call.
    EXPECT_EQ(s.stamina.dirty, c.spent) << c.name;
  }
}

// A missing key reads as 0 and not as 1, so the cost of 30 becomes 30 x 0 = 0, and a cost of 0
// spends nothing. Only a player who has the matching hat, buff or skill is affected.
TEST(SpendActionStamina, AMissingDiscountKeyMakesTheDiscountedActionFree) {
  const StaminaCostMultipliers m = read_stamina_cost_multipliers(Config::from_json_text("{}").value());
  StaminaComponent s = pool(50);
  InventoryComponent inventory;
  wear_hat(inventory, kEagleHat);
  // A null buff or skill component means no discount from that source, so the hat alone brings the
  // cost to 0 here.
  spend_action_stamina(m, 30, s, &inventory, nullptr, nullptr, 1.0);
  EXPECT_FLOAT_EQ(s.stamina.value, 50.0f);

  // A number written as text, "0.5", is still read as a number, while text that is no number gives
  // 0, the same as a missing key.
  const StaminaCostMultipliers read = read_stamina_cost_multipliers(
      Config::from_json_text(R"({"skills": {"stamina": {"decrease_stamina_multiplier": 0.8}},
                                 "buffs": {"stamina": {"decrease_stamina_multiplier": "0.5"}},
                                 "hats": {"magichat": {"decrease_stamina_multiplier": 0.25},
                                          "eaglehat": {"decrease_stamina_multiplier": "many"}}})")
          .value());
  EXPECT_FLOAT_EQ(read.skill, 0.8f);
  EXPECT_FLOAT_EQ(read.buff, 0.5f);
  EXPECT_FLOAT_EQ(read.magic_hat, 0.25f);
  EXPECT_FLOAT_EQ(read.eagle_hat, 0.0f);
}

// The pulses take 12 to 7 and then 2; the third asks for 5 with 2 left, so it stops at 0 and turns
// low mode on. Low mode is checked before each pulse to show that it does not start early.
TEST(SpendStaminaPulse, TwelveStaminaPulseFiveEndsInLowModeAtTheThirdPulse) {
  const StaminaCostMultipliers m{.skill = 0.5f, .buff = 0.5f, .magic_hat = 0.5f, .eagle_hat = 0.5f};
  StaminaComponent s = pool(12);
  buff::BuffComponent buffs;
  buff::add_buff(buffs, buff::BuffKind::Stamina, 10.0);
  const float expected[] = {7, 2, 0};
  for (int pulse = 0; pulse < 3; ++pulse) {
    EXPECT_FALSE(s.low_mode) << pulse;
    spend_stamina_pulse(m, 5, s, nullptr, pulse + 1.0);
    EXPECT_FLOAT_EQ(s.stamina.value, expected[pulse]) << pulse;
  }
  EXPECT_TRUE(s.low_mode);
  EXPECT_EQ(s.last_spend_time, 3.0);

  // Only the hat discounts a pulse.
  StaminaComponent eagle = pool(12);
  InventoryComponent inventory;
  wear_hat(inventory, kEagleHat);
  // The hat factor of 0.5 makes the pulse 2.5, so 12 becomes 9.5.
  spend_stamina_pulse(m, 5, eagle, &inventory, 1.0);
  EXPECT_FLOAT_EQ(eagle.stamina.value, 9.5f);
}

// The charge is the decrease speed times the tick: 5 x 0.1 = 0.5, so 10 becomes 9.5, and 0.3 runs
// out and enters low mode. With a maximum of 0 a stamina of 0 does not count as run dry, so low
// mode stays off.
TEST(SpendWalkingStamina, ChargesSpeedTimesDeltaOnlyForARealPoolAndAPositiveSpeed) {
  struct Case {
    const char* name;
    float stamina, max_stamina, decrease;
    float expected;
    bool low_mode;
  };
  const Case cases[] = {
      {"walks down", 10, 100, 5, 9.5f, false},
      {"runs dry", 0.3f, 100, 5, 0, true},
      {"no pool", 0, 0, 5, 0, false},
      {"no decrease", 10, 100, 0, 10, false},
  };
  for (const Case& c : cases) {
    StaminaComponent s = pool(c.stamina, c.max_stamina);
    s.move_decrease_speed = c.decrease;
    spend_walking_stamina(s, 0.1, 2.0);
    EXPECT_FLOAT_EQ(s.stamina.value, c.expected) << c.name;
    EXPECT_EQ(s.low_mode, c.low_mode) << c.name;
  }
}

// In low mode the step is scaled by weapon_slowdown: 0.4 - 0.1 x 0.5 = 0.35. Without a stamina
// component, or with the Plain rule, the full step of 0.1 is taken.
TEST(ActionTimerStep, LowModeRunsTimersSlowerExceptPlainOnes) {
  StaminaComponent s = pool(0);
  s.weapon_slowdown = 0.5f;
  EXPECT_DOUBLE_EQ(action_timer_step(0.4, &s, 0.1), 0.3);
  EXPECT_DOUBLE_EQ(action_timer_step(0.4, nullptr, 0.1), 0.3);
  s.low_mode = true;
  EXPECT_DOUBLE_EQ(action_timer_step(0.4, &s, 0.1), 0.35);
  EXPECT_DOUBLE_EQ(action_timer_step(0.4, &s, 0.1, TimerRule::Plain), 0.3);
  // A 0.4 s wind-up lasts 0.8 s of game time in low mode.
  double timer = 0.4;
  // Each tick takes 0.05 x 0.5 = 0.025, so 15 ticks take 0.375 and leave 0.025 for the sixteenth.
  // The checks allow a small tolerance because repeated subtraction gathers rounding error.
  for (int tick = 0; tick < 15; ++tick) timer = action_timer_step(timer, &s, 0.05);
  EXPECT_NEAR(timer, 0.025, 1e-9);
  timer = action_timer_step(timer, &s, 0.05);
  EXPECT_NEAR(timer, 0.0, 1e-9);
}

// A cell can list several tiles, and the first one that has properties gives the factor. A cell
// where none has any, or a position off the map, gives 1, which leaves the speed as it is.
TEST(TileSpeedFactor, FirstTileWithPropertiesOfTheCell) {
  auto loaded = tiled::load_tiled_map("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(loaded) << loaded.error();
  tiled::TileMap map = std::move(*loaded);
  // 32-pixel tiles: cells of 0.32 world units. Cell (1, 7) lists tiles 1 and 3.
  map.tile_properties.clear();
  // The map's own properties are cleared first so that tiles 2 and 3 are the only ones with a
  // factor. Position (0.4, 2.3) divided by 0.32 gives cell (1, 7): tile 1 has no entry there, so
  // tile 3 decides with 0.5.
  map.tile_properties[3] = tiled::TileProperties{.speed = 0.5f};
  map.tile_properties[2] = tiled::TileProperties{.speed = 0.25f};
  struct Case {
    const char* name;
    Vec2 position;
    float expected;
  };
  // Converting NaN to an integer is undefined in C++, so the rule has to settle on cell 0 before
  // any cast. That cell has no tile with properties, hence 1.
  const Case cases[] = {
      {"first listed tile has none, second 0.5", {0.4f, 2.3f}, 0.5f},
      {"one tile with properties", {0.1f, 2.3f}, 0.25f},
      {"tiles without properties", {1.0f, 2.3f}, 1.0f},
      {"outside the map", {100.0f, 100.0f}, 1.0f},
      {"not a number is cell 0", {kNaN, kNaN}, 1.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(tile_speed_factor(&map, c.position), c.expected) << c.name;
  EXPECT_FLOAT_EQ(tile_speed_factor(nullptr, {0.4f, 2.3f}), 1.0f);
}

TEST(WalkVelocity, SpeedOverShieldWeightTimesTileHandActionAndLowMode) {
  InputComponent input;
  input.move = {0.6f, -0.8f};
  const SpeedComponent speed{.speed = 5.0f, .multiplier = 2.0f};
  struct Case {
    const char* name;
    float shield_weight;  // 0 in the table: no shield
    bool has_shield;
    bool low_mode;
    // The action column holds the factor, one minus the weight named in the row: a weight of 1.5
    // gives -0.5. It is not clamped at 0, so the character walks backwards.
    float tile, hand, action;
    float expected_scale;  // of move
  };
  const Case cases[] = {
      {"plain", 0, false, false, 1, 1, 1, 10},
      {"shield weight 2 halves", 2, true, false, 1, 1, 1, 5},
      {"shield weight 0 counts as 1", 0, true, false, 1, 1, 1, 10},
      {"negative shield weight counts as 1", -1, true, false, 1, 1, 1, 10},
      {"infinite shield weight counts as 1", kInf, true, false, 1, 1, 1, 10},
      {"no-number shield weight counts as 1", kNaN, true, false, 1, 1, 1, 10},
      {"low mode", 0, false, true, 1, 1, 1, 5},
      {"slow tile", 0, false, false, 0.5f, 1, 1, 5},
      {"action weight 0.5", 0, false, false, 1, 1, 0.5f, 5},
      {"action weight 1: still", 0, false, false, 1, 1, 0, 0},
      {"action weight 1.5: backwards", 0, false, false, 1, 1, -0.5f, -5},
      {"rocket hat factor", 2, true, true, 0.5f, 0.5f, 1, 0.625f},
  };
  for (const Case& c : cases) {
    InventoryComponent inventory;
    // The shield counts from its own slot, whatever is in hand. Weights that are zero, negative or
    // not finite are treated as 1, since dividing by them would give an infinite, reversed, zero
    // or NaN speed.
    if (c.has_shield) inventory.shield_slot.value.stack = inventory::make_item_stack(shield(kSimpleShield, c.shield_weight), 1);
    StaminaComponent s = pool(50);
    s.movement_slowdown = 0.5f;
    s.low_mode = c.low_mode;
    const Vec2 v = walk_velocity(input, speed, &inventory, &s, c.tile, c.hand, c.action);
    EXPECT_NEAR(v.x, 0.6f * c.expected_scale, 1e-5f) << c.name;
    EXPECT_NEAR(v.y, -0.8f * c.expected_scale, 1e-5f) << c.name;
  }
  // Without inventory and stamina the factors are all 1, so x is 0.6 x 10 = 6.
  EXPECT_FLOAT_EQ(walk_velocity(input, speed, nullptr, nullptr).x, 6.0f);
}

// One bad component voids the whole move: {0.5, -infinity} gives no movement along x either.
// Letting it through would put NaN or infinity into the velocity.
TEST(WalkVelocity, BusyHandsAndMovesThatAreNoNumberStandExactlyStill) {
  const SpeedComponent speed{.speed = 5.0f, .multiplier = 1.0f};
  for (Vec2 move : {Vec2{kNaN, 0.0f}, Vec2{kInf, 1.0f}, Vec2{0.5f, -kInf}}) {
    InputComponent input;
    input.move = move;
    const Vec2 v = walk_velocity(input, speed, nullptr, nullptr);
    EXPECT_EQ(v, Vec2{});
  }
  InputComponent input;
  input.move = {-1.0f, 0.0f};
  // A hand factor of 0 times a move of -1 would be -0.0, which compares equal to 0. The sign bit
  // check is what tells the two apart, so the still case has to return a plain zero vector instead
  // of a product.
  const Vec2 v = walk_velocity(input, speed, nullptr, nullptr, 1.0f, 0.0f);
  EXPECT_EQ(v, Vec2{});
  EXPECT_FALSE(std::signbit(v.x));
}

// The hat's factor matters only for two-handed items: a free hand walks at 1 even when 0.3 is
// passed in. Two-handed items need both the rocket hat and a factor, because the default is 0, and
// so is a factor missing from the config.
TEST(HandWalkFactor, OneHandedWalksTwoHandedStandsUnlessTheRocketHatRuleApplies) {
  InventoryComponent rocket;
  wear_hat(rocket, kRocketHat);
  InventoryComponent other;
  wear_hat(other, kSpeedHat);
  EXPECT_EQ(hand_walk_factor(true, nullptr), 1.0f);
  EXPECT_EQ(hand_walk_factor(true, &rocket, 0.3f), 1.0f);
  EXPECT_EQ(hand_walk_factor(false, &rocket), 0.0f);
  EXPECT_EQ(hand_walk_factor(false, &rocket, 0.3f), 0.3f);
  EXPECT_EQ(hand_walk_factor(false, &other, 0.3f), 0.0f);
  EXPECT_EQ(hand_walk_factor(false, nullptr, 0.3f), 0.0f);
  EXPECT_EQ(hand_walk_factor(false, &rocket, read_rocket_hat_walk_factor(Config::from_json_text("{}").value())), 0.0f);
}

// A durability of 2 allows two steps: the first leaves 1 and returns nothing, the second empties
// the slot and returns the event. It is up to the caller to pass that event on, since no channel
// or client is given here.
TEST(WearHeldItem, OneDurabilityPerStepAndTheLastPointBreaksTheItem) {
  random::Generator random(1);
  const ecs::Entity owner{3, 1};
  InventoryComponent inventory;
  inventory.active_index.value = 2;
  put(inventory, 2, melee(kSword, 0.1, 0.1, 2));
  // The flags are cleared after the setup so that the ones seen below come from the wear step
  // itself.
  for (auto& slot : inventory.grid.slots) slot.is_dirty = false;
  inventory.grid.is_dirty = false;

  EXPECT_FALSE(wear_held_item(owner, inventory, kSword, WearSearch::ActiveSlot, random));
  EXPECT_EQ(inventory.grid.slots[2].stack->item.durability, 1);
  EXPECT_TRUE(inventory.grid.is_dirty);
  EXPECT_TRUE(inventory.grid.slots[2].is_dirty);

  const auto broken = wear_held_item(owner, inventory, kSword, WearSearch::ActiveSlot, random);
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->entity, owner);
  EXPECT_EQ(broken->item_type, kSword);
  EXPECT_FALSE(broken->broken_slot.is_shield);
  // The event keeps the slot index, because the stack is already gone from the grid by the time a
  // reader sees it.
  EXPECT_EQ(broken->broken_slot.grid_index, 2u);
  EXPECT_FALSE(inventory.grid.slots[2].stack);

  // Nothing left to wear, an item that never wears, an index past the grid.
  EXPECT_FALSE(wear_held_item(owner, inventory, kSword, WearSearch::ActiveSlot, random));
  put(inventory, 2, melee(kSword, 0.1, 0.1, -1));
  EXPECT_FALSE(wear_held_item(owner, inventory, kSword, WearSearch::ActiveSlot, random));
  EXPECT_EQ(inventory.grid.slots[2].stack->item.durability, -1);
  // An index past the grid has to give an empty result and not reach outside the slots.
  inventory.active_index.value = 99;
  EXPECT_FALSE(wear_held_item(owner, inventory, kSword, WearSearch::ActiveSlot, random));
}

// When the player has switched items since the swing began, HeldKind finds the weapon that struck
// and spares the new item. With two swords, in slots 3 and 5, only the first in slot order wears,
// from 10 to 9.
TEST(WearHeldItem, MeleeSearchesTheHeldKindWhenTheActiveStackIsAnother) {
  random::Generator random(1);
  struct Case {
    const char* name;
    WearSearch search;
    // Exactly one slot loses a point in each case, so the loop over 0, 3 and 5 also proves that
    // the other two still hold 10.
    int worn_slot;  // -1: none
  };
  const Case cases[] = {{"active slot only", WearSearch::ActiveSlot, 0}, {"held kind", WearSearch::HeldKind, 3}};
  for (const Case& c : cases) {
    InventoryComponent inventory;
    put(inventory, 0, melee(20, 0.1, 0.1, 10));  // switched to another breakable item
    put(inventory, 3, melee(kSword, 0.1, 0.1, 10));
    put(inventory, 5, melee(kSword, 0.1, 0.1, 10));
    wear_held_item({1, 1}, inventory, kSword, c.search, random);
    for (int i : {0, 3, 5}) {
      EXPECT_EQ(inventory.grid.slots[i].stack->item.durability, i == c.worn_slot ? 9 : 10) << c.name << " slot " << i;
    }
  }
  // The held kind is nowhere: the active stack wears.
  InventoryComponent inventory;
  put(inventory, 0, melee(20, 0.1, 0.1, 10));
  wear_held_item({1, 1}, inventory, kSword, WearSearch::HeldKind, random);
  EXPECT_EQ(inventory.grid.slots[0].stack->item.durability, 9);
}

// The hat skips wear at random, so the test counts over 1000 steps. Around 500 are expected with a
// standard deviation of about 16, which makes the bounds of 400 and 600 very wide. The durability
// of 10000 cannot run out on the way.
TEST(WearHeldItem, TheCrownHatWearsOnAboutHalfOfTheSteps) {
  random::Generator random(42);
  InventoryComponent inventory;
  wear_hat(inventory, kCrownHat);
  put(inventory, 0, melee(kSword, 0.1, 0.1, 10000));
  for (int i = 0; i < 1000; ++i) wear_held_item({1, 1}, inventory, kSword, WearSearch::ActiveSlot, random);
  const int lost = 10000 - inventory.grid.slots[0].stack->item.durability;
  EXPECT_GT(lost, 400);
  EXPECT_LT(lost, 600);
}

// The client is optional: a null one skips the notice, but the event is still written. That is why
// two calls give one message and two events.
TEST(ReportBrokenItem, TellsTheOwnerAndWritesTheEventOnce) {
  ecs::EventChannel<inventory::BreakItemEvent> channel;
  // The reader is registered before the first write, so both events are there for it to read.
  const ecs::ReaderId reader = channel.register_reader();
  network::NetworkComponent client;
  report_broken_item({inventory::BrokenSlot::grid(4), {2, 1}, kSword}, &client, channel);
  report_broken_item({inventory::BrokenSlot::grid(1), {3, 1}, kSword}, nullptr, channel);
  ASSERT_EQ(client.outgoing.size(), 1u);
  const auto* message = client.outgoing[0].as<protos::RPCItemBroken>();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->item_type, kSword);
  std::vector<inventory::BreakItemEvent> events;
  for (const auto& e : channel.read(reader)) events.push_back(e);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].broken_slot.grid_index, 4u);
}

// Units can come from several stacks: taking 3 from stacks of 2 and 5 empties the first and leaves
// 4 in the second. ActiveSlotFirst falls back to slot order when the active slot holds another
// kind.
TEST(TakeUnits, FromStacksOfTheKindBySlotOrderOrTheActiveSlotFirst) {
  const inventory::ItemInfo arrow = plain(kArrow);
  struct Case {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint64_t>> stacks;  // slot, count of arrows
    std::uint64_t active;
    std::uint64_t units;
    TakeFrom from;
    bool taken;
    // A count of 0 has two meanings here: after a successful take the slot is empty, but after a
    // failed one the stack of 0 is still in place, because a failed take changes nothing.
    std::vector<std::pair<std::size_t, std::uint64_t>> after;  // count 0: slot empty
  };
  const Case cases[] = {
      {"first stack in slot order", {{2, 5}, {4, 5}}, 4, 1, TakeFrom::SlotOrder, true, {{2, 4}, {4, 5}}},
      {"active slot first", {{2, 5}, {4, 5}}, 4, 1, TakeFrom::ActiveSlotFirst, true, {{2, 5}, {4, 4}}},
      {"active slot of another kind", {{2, 5}}, 4, 1, TakeFrom::ActiveSlotFirst, true, {{2, 4}}},
      {"the last unit empties the slot", {{2, 1}, {4, 5}}, 0, 1, TakeFrom::SlotOrder, true, {{2, 0}, {4, 5}}},
      {"several stacks pay together", {{2, 2}, {4, 5}}, 0, 3, TakeFrom::SlotOrder, true, {{2, 0}, {4, 4}}},
      {"a stack of 0 is removed on the way", {{1, 0}, {2, 5}}, 0, 1, TakeFrom::SlotOrder, true, {{1, 0}, {2, 4}}},
      {"only stacks of 0: nothing", {{1, 0}}, 0, 1, TakeFrom::SlotOrder, false, {{1, 0}}},
      {"none of the kind: nothing", {}, 0, 1, TakeFrom::SlotOrder, false, {}},
  };
  for (const Case& c : cases) {
    InventoryComponent inventory;
    // The sword is a bystander that must survive every take, including the cases where its slot is
    // the active one.
    put(inventory, 0, melee(kSword, 0.1, 0.1));
    for (auto [slot, count] : c.stacks) put(inventory, slot, arrow, count);
    inventory.active_index.value = c.active;
    inventory.grid.is_dirty = false;
    EXPECT_EQ(take_units(inventory, kArrow, c.units, c.from), c.taken) << c.name;
    // The grid is marked dirty only when units were taken; the flag is cleared just above so that
    // the setup does not count.
    EXPECT_EQ(inventory.grid.is_dirty, c.taken) << c.name;
    for (auto [slot, count] : c.after) {
      const auto& stack = inventory.grid.slots[slot].stack;
      if (count == 0 && c.taken) {
        EXPECT_FALSE(stack) << c.name << " slot " << slot;
      } else {
        ASSERT_TRUE(stack) << c.name << " slot " << slot;
        EXPECT_EQ(stack->count, count) << c.name << " slot " << slot;
      }
    }
    EXPECT_EQ(inventory.grid.slots[0].stack->kind(), kSword) << c.name;
  }
}

// A stack of count 0 is no ammunition. A weapon without an ammunition kind may fire under
// NoKindNeedsNone but not under Required.
TEST(HasAmmunition, AStackOfTheKindWithUnitsOrNoKindForASingleShot) {
  struct Case {
    const char* name;
    inventory::ItemType kind;
    std::optional<std::uint64_t> arrows;  // a stack of arrows in slot 7
    AmmunitionRule rule;
    bool expected;
  };
  const Case cases[] = {
      {"arrows", kArrow, 3, AmmunitionRule::NoKindNeedsNone, true},
      {"no arrows", kArrow, std::nullopt, AmmunitionRule::NoKindNeedsNone, false},
      {"arrows of count 0", kArrow, 0, AmmunitionRule::NoKindNeedsNone, false},
      {"345, single shot", inventory::kNoItem, std::nullopt, AmmunitionRule::NoKindNeedsNone, true},
      {"345, triple shot", inventory::kNoItem, std::nullopt, AmmunitionRule::Required, false},
      {"arrows, triple shot", kArrow, 1, AmmunitionRule::Required, true},
  };
  for (const Case& c : cases) {
    InventoryComponent inventory;
    put(inventory, 0, plain(kBow));
    // The arrows lie in slot 7, away from the bow in slot 0, so the search has to cover the grid
    // and not just the first slot.
    if (c.arrows) put(inventory, 7, plain(kArrow), *c.arrows);
    EXPECT_EQ(has_ammunition(inventory, c.kind, c.rule), c.expected) << c.name;
  }
}

}  // namespace rules_cases
}  // namespace velmoran::modules::character
