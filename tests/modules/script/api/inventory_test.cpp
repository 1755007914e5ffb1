// The inventory and damage functions, called from scripts: the count rule
// (grid stacks, one per special slot, never the cursor, in 64 bits), taking
// all or nothing, topping up, giving into a full grid, clearing, and the hit
// that send_damage appends.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "api_test_world.h"
#include "core/argconfig/config.h"
#include "modules/damage/damage_event.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::script::inventory_test_cases {

using api_test_world::ApiWorld;
using inventory::InventoryComponent;
using inventory::ItemType;
namespace item = inventory::item;

// The process-wide items database of this test program: logs and rocks (20 a
// stack), a hat and a shield. Built before any test runs, so that whichever
// test looks first finds these records.
class ItemsEnvironment final : public ::testing::Environment {
 public:
  // Config text is parsed first and the database built from it second. A fatal failure here ends
  // SetUp before `*config` is read, and GoogleTest then runs none of the tests.
  void SetUp() override {
    // The tests lean on these limits and on what is absent: 25 logs split into 20 and 5 because of
    // the limit of 20, and "sword" has no entry here, which the give test uses as its kind without
    // a record.
    auto config = Config::from_json_text(R"({"items": {
        "log": {"stack": 20, "weight": 1, "item_type": "log", "item_action": {"type": "none"}},
        "rock": {"stack": 20, "weight": 1, "item_type": "rock", "item_action": {"type": "none"}},
        "speedhat": {"stack": 1, "weight": 1, "item_type": "speedhat", "item_action": {"type": "hat"}},
        "simpleshield": {"stack": 1, "weight": 1, "item_type": "simpleshield",
                         "item_action": {"type": "shield", "hand_type": "onehanded", "push": 1,
                                         "armor": {"absorb": 0.5, "resist": 0.25, "custom_resist": {}}}}}})");
    ASSERT_TRUE(config) << config.error();
    inventory::build_items_database_from(*config);
  }
};
::testing::Environment* const items_environment = ::testing::AddGlobalTestEnvironment(new ItemsEnvironment);

// Needs a record for `kind` in the database built above. The count is not held to the stack limit,
// which lets a test put 2^32 + 3 logs into one slot although a log stack normally ends at 20.
inventory::ItemStack stack_of(ItemType kind, std::uint64_t count) {
  return inventory::make_item_stack(inventory::item_info_cloned(kind), count);
}

// What an inventory holds, to compare before and after: grid slot -> (kind,
// count), and the kinds and counts of cursor, hat and shield.
struct Contents {
  // Only occupied slots get an entry, so a slot that was emptied and one that was never filled
  // compare equal.
  std::map<std::size_t, std::pair<ItemType, std::uint64_t>> grid;
  // nullopt stands for an empty slot, which differs from a stack whose count is 0.
  std::optional<std::uint64_t> cursor, hat, shield;
  // Compares kinds and counts as collected by `contents`. Change flags and stack uuids play no
  // part, so tests that care about those check them separately.
  bool operator==(const Contents&) const = default;
};

std::optional<std::uint64_t> count_in(const ReplicatedField<inventory::Slot>& field) {
  if (!field.value.stack) return std::nullopt;
  return field.value.stack->count;
}

// Copies the values out, so the result stays as it was while later script calls change the
// inventory it was read from.
Contents contents(const InventoryComponent& inventory) {
  Contents out;
  for (std::size_t i = 0; i < inventory.grid.slots.size(); ++i) {
    const auto& stack = inventory.grid.slots[i].stack;
    if (stack) out.grid[i] = {stack->kind(), stack->count};
  }
  out.cursor = count_in(inventory.cursor);
  out.hat = count_in(inventory.hat_slot);
  out.shield = count_in(inventory.shield_slot);
  return out;
}

// Clears every change flag, so a test sees what a call flags.
void settle(InventoryComponent& inventory) {
  // Call this after placing the test's own stacks and before the script call. `is_setted` and the
  // active index and kinds are left as they are.
  inventory.grid.is_dirty = false;
  for (inventory::Slot& slot : inventory.grid.slots) slot.is_dirty = false;
  // The special slots carry two flags each, one on the replicated field and one on the slot inside
  // it. Both are cleared, since the tests expect a call to raise both.
  for (auto* field : {&inventory.cursor, &inventory.hat_slot, &inventory.shield_slot}) {
    field->dirty = false;
    field->value.is_dirty = false;
  }
}

// A script world with one entity that has an inventory and one that has none. The table-driven
// tests build a new one for each case, so no stacks or hits carry over from one case to the next.
struct InventoryWorld : ApiWorld {
  ecs::Entity player;
  ecs::Entity bare;  // alive, without an inventory

  InventoryWorld() {
    ecs().register_component<InventoryComponent>();
    // Starts with no hits. `send_damage` appends to this resource and nothing in these tests
    // drains it, so its size is the number of hits sent.
    ecs().insert_resource(damage::DamageEvents{});
    player = ecs().create_entity();
    ecs().insert(player, InventoryComponent{});
    bare = ecs().create_entity();
  }
  // Returns a reference to the stored component, not a copy, so a test can hold it across a script
  // call and see the changes. The pointer is dereferenced unchecked, which works because the
  // constructor gives `player` the component.
  InventoryComponent& inventory() { return *ecs().get_mut<InventoryComponent>(player); }
  std::vector<damage::DamageEvent>& hits() { return ecs().fetch_mut<damage::DamageEvents>().events; }
};

// The smallest count whose low 32 bits are all zero: cut to 32 bits it reads 0, and 2^32 + 3 reads
// 3.
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;

TEST(InventoryHasItem, CountsGridStacksAndOneEachForHatAndShieldButNeverTheCursorIn64Bits) {
  struct Case {
    const char* name;
    // Written straight into the slots, so a count may exceed the stack limit.
    std::vector<std::uint64_t> grid_logs;  // one stack each, from slot 10 on
    std::uint64_t cursor_logs;
    bool hat;  // a speed hat in the hat slot
    // Pasted into the script source as it stands, so the quotes around the item name belong to the
    // text.
    const char* args;  // after the entity
    bool expected;
  } cases[] = {
      {"3 in the grid, 5 on the cursor: 4 is too many", {3}, 5, false, "\"log\", 4", false},
      {"3 in the grid: 3 reached", {3}, 5, false, "\"log\", 3", true},
      {"stacks add up", {3, 20, 2}, 0, false, "\"log\", 25", true},
      {"capitals name the same kind", {3}, 0, false, "\"LOG\", 3", true},
      {"unknown name", {3}, 0, false, "\"logs\", 1", false},
      {"0 is always reached", {}, 0, false, "\"log\", 0", true},
      {"a negative count is always reached", {}, 0, false, "\"log\", -5", true},
      {"the hat counts one", {}, 0, true, "\"speedhat\", 1", true},
      {"the hat counts only one", {}, 0, true, "\"speedhat\", 2", false},
      // Compared in 32 bits these would read 3 >= 5 and 2^32 + 3 >= 4.
      {"beyond 32 bits held", {k2To32 + 3}, 0, false, "\"log\", 5", true},
      {"beyond 32 bits asked", {3}, 0, false, "\"log\", 4294967300", false},
  };
  // Each case fills the inventory directly, asks through a script, and then checks both the answer
  // and that asking changed nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InventoryWorld w;
    InventoryComponent& inventory = w.inventory();
    for (std::size_t i = 0; i < c.grid_logs.size(); ++i) inventory.grid.slots[10 + i].stack = stack_of(item::Log, c.grid_logs[i]);
    // 0 leaves the cursor empty instead of holding a stack of zero. In the first case 3 + 5 = 8
    // would reach 4 if the cursor counted, so the expected false shows that it does not.
    if (c.cursor_logs) inventory.cursor.value.stack = stack_of(item::Log, c.cursor_logs);
    if (c.hat) inventory.hat_slot.value.stack = stack_of(item::SpeedHat, 1);
    const Contents before = contents(inventory);
    // `value` gives the script's result as text, so a boolean is compared with "true" or "false"
    // and the unit value elsewhere with "()".
    EXPECT_EQ(w.value("this.engine.inventory_has_item(this.entity, " + std::string(c.args) + ")", w.player), c.expected ? "true" : "false");
    EXPECT_TRUE(contents(inventory) == before);
  }
  InventoryWorld w;
  // A count of 0 is reached even by an empty inventory, so false here can only come from the
  // missing component.
  EXPECT_EQ(w.value("this.engine.inventory_has_item(this.entity, \"log\", 0)", w.bare), "false")
      << "no inventory";
}

TEST(InventoryTakeItem, TakesAllOrNothingHatFirstThenTheGridInOrder) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> grid_logs;  // slots 10, 11, ...
    bool hat;
    const char* name_arg;
    std::int64_t count;
    // Grid slot to logs left. A slot that was used up must be missing from the map: taking 8 from
    // 3, 4 and 5 empties slots 10 and 11 (7 logs), takes 1 from slot 12 and leaves {12: 4}.
    std::map<std::size_t, std::uint64_t> logs_after;
    bool hat_after;
  } cases[] = {
      {"10 of 7 takes nothing", {7}, false, "log", 10, {{10, 7}}, false},
      {"5 of 7 leaves 2", {7}, false, "log", 5, {{10, 2}}, false},
      {"whole stacks in grid order, then part", {3, 4, 5}, false, "Log", 8, {{12, 4}}, false},
      {"0 takes nothing", {7}, false, "log", 0, {{10, 7}}, false},
      {"a negative count takes nothing", {7}, false, "log", -1, {{10, 7}}, false},
      {"unknown name takes nothing", {7}, false, "logg", 1, {{10, 7}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InventoryWorld w;
    InventoryComponent& inventory = w.inventory();
    for (std::size_t i = 0; i < c.grid_logs.size(); ++i) inventory.grid.slots[10 + i].stack = stack_of(item::Log, c.grid_logs[i]);
    // Nine logs on the cursor in every case. With them, 10 of 7 would be covered (7 + 9 = 16), so
    // that case also shows that the cursor is left out when the call decides whether there is
    // enough.
    inventory.cursor.value.stack = stack_of(item::Log, 9);
    // The script gets "()" whether items were taken or not, so the outcome has to be read from the
    // inventory.
    EXPECT_EQ(w.value("this.engine.inventory_take_item(this.entity, \"" + std::string(c.name_arg) + "\", " +
                          std::to_string(c.count) + ")",
                      w.player),
              "()");
    // The kind can be dropped because these cases put nothing but logs into the grid.
    std::map<std::size_t, std::uint64_t> logs;
    for (const auto& [slot, held] : contents(inventory).grid) logs[slot] = held.second;
    EXPECT_EQ(logs, c.logs_after);
    EXPECT_EQ(inventory.cursor.value.stack->count, 9u) << "the cursor is never taken from";
  }

  // A hat in the hat slot goes before the hats in the grid.
  InventoryWorld w;
  InventoryComponent& inventory = w.inventory();
  inventory.hat_slot.value.stack = stack_of(item::SpeedHat, 1);
  inventory.grid.slots[0].stack = stack_of(item::SpeedHat, 1);
  // Placing the stacks by hand comes first, so that the flags checked below were raised by the
  // call.
  settle(inventory);
  EXPECT_EQ(w.value("this.engine.inventory_take_item(this.entity, \"speedhat\", 1)", w.player), "()");
  EXPECT_FALSE(inventory.hat_slot.value.stack);
  EXPECT_TRUE(inventory.hat_slot.dirty && inventory.hat_slot.is_setted && inventory.hat_slot.value.is_dirty);
  // One hat was asked for and the hat slot supplied it, so the grid's hat must stay, and its slot
  // must not be flagged as changed.
  EXPECT_TRUE(inventory.grid.slots[0].stack);
  EXPECT_FALSE(inventory.grid.slots[0].is_dirty);
  EXPECT_EQ(w.value("this.engine.inventory_take_item(this.entity, \"log\", 1)", w.bare), "()") << "no inventory";
}

TEST(InventoryEnsureHasItem, TopsUpToTheCountAndNeverTakes) {
  struct Case {
    const char* name;
    // 0 leaves slot 10 empty, so the case starts with no log stack at all.
    std::uint64_t grid_logs;  // in slot 10
    const char* name_arg;
    std::int64_t count;
    std::uint64_t logs_after;  // in the whole grid
  } cases[] = {
      {"4 of 10 gets 6 more", 4, "log", 10, 10},
      {"12 of 10 stays", 12, "log", 10, 12},
      {"none of 30 gets 30", 0, "LOG", 30, 30},
      {"unknown name", 4, "lo g", 10, 4},
      {"a negative count", 4, "log", -10, 4},
      // Compared in 32 bits, 2^32 held would read as 0 and get 3 more.
      {"2^32 held reaches 3", k2To32, "log", 3, k2To32},
  };
  // The call gives only the shortfall: 4 held and 10 wanted adds 6, while 12 held is already
  // enough and nothing is removed. Unknown names and negative counts must leave the logs alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InventoryWorld w;
    InventoryComponent& inventory = w.inventory();
    if (c.grid_logs) inventory.grid.slots[10].stack = stack_of(item::Log, c.grid_logs);
    EXPECT_EQ(w.value("this.engine.inventory_ensure_has_item(this.entity, \"" + std::string(c.name_arg) + "\", " +
                          std::to_string(c.count) + ")",
                      w.player),
              "()");
    // Summed over all grid slots, because a top-up can spread: 30 logs do not fit into one stack
    // of 20. How the logs are split between slots is not checked here.
    std::uint64_t logs = 0;
    for (const auto& [slot, held] : contents(inventory).grid) logs += held.second;
    EXPECT_EQ(logs, c.logs_after);
  }
}

// The steps share one world and build on each other: logs, then a hat, then calls that must change
// nothing, and at last a grid filled with rocks.
TEST(InventoryGiveItem, MakesNewStacksOfTheKindsRecordAndLosesWhatDoesNotFit) {
  InventoryWorld w;
  InventoryComponent& inventory = w.inventory();
  EXPECT_EQ(w.value("this.engine.inventory_give_item(this.entity, \"Log\", 25)", w.player), "()");
  const Contents given = contents(inventory);
  // Fatal on a mismatch, because the `at` calls below throw when slot 10 or 11 is missing.
  ASSERT_EQ(given.grid.size(), 2u);
  EXPECT_EQ(given.grid.at(10).second, 20u) << "materials start at slot 10, 20 a stack";
  EXPECT_EQ(given.grid.at(11).second, 5u);
  // Refers to the stack inside slot 10, not to a copy. It is read again after the hat is given,
  // which works because the hat goes to the hat slot and leaves this stack in place.
  const inventory::ItemStack& stack = *inventory.grid.slots[10].stack;
  EXPECT_EQ(stack.kind(), item::Log);
  EXPECT_EQ(stack.stack_limit(), 20u);
  EXPECT_FALSE(stack.lock_hash);
  EXPECT_FALSE(stack.source);
  // The length is checked first so that index 14 is in range. In the 36-character text form of a
  // UUID that position holds the version digit, and 4 marks a random one.
  ASSERT_EQ(stack.uuid.size(), 36u);
  EXPECT_EQ(stack.uuid[14], '4') << stack.uuid;

  // A hat goes to the empty hat slot, a new stack with an identity of its own.
  EXPECT_EQ(w.value("this.engine.inventory_give_item(this.entity, \"speedhat\", 1)", w.player), "()");
  ASSERT_TRUE(inventory.hat_slot.value.stack);
  EXPECT_NE(inventory.hat_slot.value.stack->uuid, stack.uuid);

  // Run one after another against the same inventory, which by now holds 25 logs and a hat. The
  // snapshot is therefore taken again before each call.
  struct Case {
    const char* name;
    const char* body;
  } unchanged[] = {
      {"count 0", "this.engine.inventory_give_item(this.entity, \"log\", 0)"},
      {"negative count", "this.engine.inventory_give_item(this.entity, \"log\", -4)"},
      {"unknown name", "this.engine.inventory_give_item(this.entity, \"wood\", 4)"},
      {"kind without a record", "this.engine.inventory_give_item(this.entity, \"sword\", 1)"},
  };
  for (const Case& c : unchanged) {
    SCOPED_TRACE(c.name);
    const Contents before = contents(inventory);
    EXPECT_EQ(w.value(c.body, w.player), "()");
    EXPECT_TRUE(contents(inventory) == before);
  }

  // Into a full grid: the items are lost, nothing else happens in the world.
  for (inventory::Slot& slot : inventory.grid.slots) slot.stack = stack_of(item::Rock, 20);
  // Every grid slot now holds rocks at their limit of 20, so the logs find neither an empty slot
  // nor a log stack to join.
  const Contents full = contents(inventory);
  // Items dropped into the world would need an entity of their own, so an unchanged count shows
  // that the 7 logs were not dropped.
  const std::size_t entities = w.ecs().entities().alive_count();
  EXPECT_EQ(w.value("this.engine.inventory_give_item(this.entity, \"log\", 7)", w.player), "()");
  EXPECT_TRUE(contents(inventory) == full);
  EXPECT_EQ(w.ecs().entities().alive_count(), entities);
}

TEST(InventoryClear, EmptiesAndFlagsEverySlotOfAnInventoryOnly) {
  InventoryWorld w;
  // The result tells whether there was an inventory to clear, not whether it held anything.
  EXPECT_EQ(w.value("this.engine.inventory_clear(this.entity)", w.bare), "false");
  InventoryComponent& inventory = w.inventory();
  // One stack in each kind of place, so that a place the call forgets shows up in the comparison
  // with an empty `Contents`.
  inventory.grid.slots[3].stack = stack_of(item::Log, 5);
  inventory.cursor.value.stack = stack_of(item::Log, 1);
  inventory.hat_slot.value.stack = stack_of(item::SpeedHat, 1);
  inventory.shield_slot.value.stack = stack_of(item::SimpleShield, 1);
  // Points at the grid slot filled above. The call empties that slot, yet the index has to stay 3.
  inventory.active_index.value = 3;
  inventory.active_item_type.value = item::Log;
  inventory.active_hat_type = {item::SpeedHat, true, false};
  settle(inventory);

  EXPECT_EQ(w.value("this.engine.inventory_clear(this.entity)", w.player), "true");
  EXPECT_TRUE(contents(inventory) == Contents{});
  EXPECT_TRUE(inventory.grid.is_dirty);
  // Only slot 3 held something, but the slots that were already empty must be flagged as well.
  for (const inventory::Slot& slot : inventory.grid.slots) EXPECT_TRUE(slot.is_dirty);
  for (const auto* field : {&inventory.cursor, &inventory.hat_slot, &inventory.shield_slot}) {
    EXPECT_TRUE(field->dirty && field->is_setted && field->value.is_dirty);
  }
  // The active index and kinds stay as they were.
  EXPECT_EQ(inventory.active_index.value, 3u);
  EXPECT_EQ(inventory.active_item_type.value, item::Log);
  EXPECT_EQ(inventory.active_hat_type.value, item::SpeedHat);
  EXPECT_FALSE(inventory.active_hat_type.dirty);
}

TEST(SendDamage, AppendsOneWorldHitOfTheAmountReadAsANumber) {
  struct Case {
    // Script source for the amount, pasted in as an expression: "\"10\"" is a string literal and
    // is not parsed as a number, so it yields 0, as do the unit value and the NaN from 0.0 / 0.0.
    // A negative amount is kept.
    const char* amount;
    float damage;
  } cases[] = {
      {"\"10\"", 0.0f}, {"10", 10.0f}, {"2.5", 2.5f}, {"-4", -4.0f}, {"()", 0.0f}, {"0.0 / 0.0", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    InventoryWorld w;
    const ecs::Entity target = w.ecs().create_entity();
    // The script body gets only `this.entity`, so the second entity travels through a global that
    // the script reads back.
    w.context().globals->values["target"] = w.value_of(target);
    EXPECT_EQ(w.value(std::string("this.engine.send_damage(this.entity, this.engine.get_global_value(\"target\"), ") +
                          c.amount + ")",
                      w.player),
              "()");
    // Fatal, since the next line indexes the list. The world is new for each case, so exactly one
    // hit means the call appended once.
    ASSERT_EQ(w.hits().size(), 1u);
    const damage::DamageEvent& hit = w.hits()[0];
    // Exact comparison is fine here because 10, 2.5 and -4 have exact float forms. A NaN that
    // slipped through would fail, as it equals nothing.
    EXPECT_EQ(hit.damage, c.damage);
    EXPECT_EQ(hit.from, w.player);
    EXPECT_EQ(hit.to, target);
    EXPECT_EQ(hit.tag, damage::DamageKind::world);
    EXPECT_EQ(hit.item, inventory::kNoItem);
    EXPECT_EQ(hit.second_item, inventory::kNoItem);
    // Apart from the amount and the two entities, the script has no say in the hit: these two
    // flags are set, the chances, power and push are zero, and the optional parts stay empty.
    EXPECT_TRUE(hit.ignore_relation);
    EXPECT_TRUE(hit.no_credit);
    EXPECT_EQ(hit.power, 0.0f);
    EXPECT_EQ(hit.push, 0.0f);
    EXPECT_EQ(hit.fire_chance, 0.0f);
    EXPECT_EQ(hit.ignore_shield_chance, 0.0f);
    EXPECT_EQ(hit.critical_chance, 0.0f);
    EXPECT_FALSE(hit.redirectable || hit.no_mirror || hit.tag_mul || hit.action);
  }

  // A removed target still gets its hit appended; the damage pipeline ignores it.
  InventoryWorld w;
  const ecs::Entity removed = w.ecs().create_entity();
  // The handle is stored while the entity is alive and used after it is gone, so the script passes
  // on a stale handle.
  w.context().globals->values["target"] = w.value_of(removed);
  w.ecs().delete_entity(removed);
  w.ecs().maintain();
  EXPECT_EQ(w.value("this.engine.send_damage(this.entity, this.engine.get_global_value(\"target\"), 5)", w.player),
            "()");
  ASSERT_EQ(w.hits().size(), 1u);
  // The old handle must arrive unchanged. `send_damage` does not look at whether the target is
  // still alive.
  EXPECT_EQ(w.hits()[0].to, removed);
}

}  // namespace velmoran::modules::script::inventory_test_cases
