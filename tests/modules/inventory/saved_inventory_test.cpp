/*
 * Checks the text form in which a player's inventory is saved. write_saved_inventory turns the
 * inventory, state and server name into JSON, and read_saved_inventory rebuilds them, taking the
 * fixed properties of each item from a database passed in. The tests cover the round trip, the
 * exact layout, the variations the reader accepts, the texts it refuses and the storage keys. A
 * small shared database and a few text builders supply the input, so a case spells out only the
 * part it is about.
 */
#include "modules/inventory/saved_inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/inventory/grid.h"

namespace velmoran::modules::inventory {
namespace saved_inventory_cases {

// Derives has_durability from the number, so the two cannot disagree: -1, the default, means the
// item does not wear, and 0 or more means it does. Whatever is not set here keeps the defaults of
// ItemInfo.
ItemInfo record(ItemType kind, std::uint64_t limit, ItemActionKind action, std::int32_t durability = -1) {
  ItemInfo info;
  info.item_type = kind;
  info.stack = limit;
  info.item_action.kind = action;
  info.durability = durability;
  info.has_durability = durability >= 0;
  return info;
}

// Built once on first use and then shared read-only by the tests. It holds four kinds only, and
// the case "kind without a record" depends on kind 9 not being among them, so adding a record here
// can change what that case tests.
const ItemsDatabase& database() {
  static const ItemsDatabase db = [] {
    ItemsDatabase d;
    for (const ItemInfo& info : {record(item::Sword, 1, ItemActionKind::meleeweapon, 100),
                                 record(item::Log, 20, ItemActionKind::none),
                                 record(item::SpeedHat, 1, ItemActionKind::hat, 5),
                                 record(item::SimpleShield, 1, ItemActionKind::shield, 30)}) {
      d.records[info.item_type] = info;
    }
    return d;
  }();
  return db;
}

ItemStack stack_of(ItemType kind, std::uint64_t count) { return make_item_stack(item_info(database(), kind), count); }

// Compares two optional stacks field by field. The ASSERT leaves only this helper, so the calling
// test carries on with its other slots; `where` tells them apart in the output.
void expect_same_stack(const std::optional<ItemStack>& a, const std::optional<ItemStack>& b, const std::string& where) {
  ASSERT_EQ(a.has_value(), b.has_value()) << where;
  // Both sides agree on having a value at this point, so testing one of them is enough before
  // dereferencing both.
  if (!a) return;
  EXPECT_EQ(a->kind(), b->kind()) << where;
  EXPECT_EQ(a->count, b->count) << where;
  EXPECT_EQ(a->lock_hash, b->lock_hash) << where;
  EXPECT_EQ(a->source, b->source) << where;
  EXPECT_EQ(a->uuid, b->uuid) << where;
  EXPECT_EQ(a->item.durability, b->item.durability) << where;
  // The stack limit and the action kind are not part of the saved text. Equal values show that the
  // reader attached the right record from the database again.
  EXPECT_EQ(a->stack_limit(), b->stack_limit()) << where;
  EXPECT_EQ(a->item.item_action.kind, b->item.item_action.kind) << where;
}

// Builds an inventory full of values that normal play may not produce but that have to survive
// saving unchanged. The writes below reach slots 0 to 6 by index without a check, so the default
// grid must have at least seven slots.
SerializedPlayerInventory odd_inventory() {
  SerializedPlayerInventory saved{.inventory = {}, .state = std::string(kSavedStateDisconnect), .server = "srv-1"};
  InventoryComponent& inv = saved.inventory;
  // Counts run from 1 to 20 and start over: slot 0 gets 1, slot 19 gets 20, slot 20 gets 1 again.
  // Neighbours therefore differ, and a shifted slot would show up. This fill has to come first,
  // because the lines below overwrite single slots.
  for (std::size_t i = 0; i < inv.grid.slots.size(); ++i) inv.grid.slots[i].stack = stack_of(item::Log, 1 + i % 20);
  inv.grid.slots[0].stack = stack_of(item::Sword, 1);
  inv.grid.slots[0].stack->item.durability = -7;  // worn past zero
  inv.grid.slots[1].stack->lock_hash = owner_tag("user-1");
  inv.grid.slots[1].stack->source = "cheat";
  // Covers characters that JSON must escape, the quote and the backslash, together with a two-byte
  // UTF-8 letter.
  inv.grid.slots[2].stack->source = "quote\" back\\ slash \xc3\xa9";
  // The limit for logs is 20; neither writing nor reading may cut the count down to it.
  inv.grid.slots[3].stack->count = 1000;  // above the stack limit
  // The identifier is handled as plain text and its form is not checked.
  inv.grid.slots[4].stack->uuid = "not a uuid";
  inv.grid.slots[5].stack.reset();
  inv.grid.slots[6].is_dirty = false;
  // Differs from active_index below on purpose of the comparison: if the two positions were
  // swapped on the way, 7 and 3 would not match.
  inv.grid.active = 7;
  inv.grid.is_dirty = false;
  inv.active_index.value = 3;
  inv.cursor.value.stack = stack_of(item::Log, 2);
  inv.hat_slot.value.stack = stack_of(item::SpeedHat, 1);
  inv.shield_slot.value.stack = stack_of(item::SimpleShield, 1);
  inv.active_hat_type.value = item::SpeedHat;
  inv.active_item_type.value = item::Sword;
  // The largest unsigned 32-bit value. One more, 4294967296, is refused in the malformed texts
  // below.
  inv.active_item_skin_idx.value = 4294967295u;
  inv.active_shield_type.value = item::SimpleShield;
  inv.active_shield_skin_idx.value = 2;
  return saved;
}

TEST(SavedInventory, RoundTripKeepsEveryStackAndFlagsFieldsDirtyAndUnset) {
  // The second inventory is a default one, which covers empty slots and unset kinds next to the
  // crowded first one.
  for (const SerializedPlayerInventory& saved : {odd_inventory(), SerializedPlayerInventory{}}) {
    const auto text = write_saved_inventory(saved);
    ASSERT_TRUE(text) << text.error();
    const auto back = read_saved_inventory(*text, database());
    ASSERT_TRUE(back) << back.error() << "\n" << *text;
    EXPECT_EQ(back->state, saved.state);
    EXPECT_EQ(back->server, saved.server);
    const InventoryComponent& a = saved.inventory;
    const InventoryComponent& b = back->inventory;
    // The sizes must be equal before the loop, which indexes both grids with the same counter.
    ASSERT_EQ(a.grid.slots.size(), b.grid.slots.size());
    for (std::size_t i = 0; i < a.grid.slots.size(); ++i) {
      expect_same_stack(a.grid.slots[i].stack, b.grid.slots[i].stack, "slot " + std::to_string(i));
      EXPECT_EQ(a.grid.slots[i].is_dirty, b.grid.slots[i].is_dirty);
    }
    EXPECT_EQ(a.grid.active, b.grid.active);
    EXPECT_EQ(a.grid.is_dirty, b.grid.is_dirty);
    expect_same_stack(a.cursor.value.stack, b.cursor.value.stack, "cursor");
    expect_same_stack(a.hat_slot.value.stack, b.hat_slot.value.stack, "hat");
    expect_same_stack(a.shield_slot.value.stack, b.shield_slot.value.stack, "shield");
    EXPECT_EQ(a.active_index.value, b.active_index.value);
    EXPECT_EQ(a.active_hat_type.value, b.active_hat_type.value);
    EXPECT_EQ(a.active_item_type.value, b.active_item_type.value);
    EXPECT_EQ(a.active_item_skin_idx.value, b.active_item_skin_idx.value);
    EXPECT_EQ(a.active_shield_type.value, b.active_shield_type.value);
    EXPECT_EQ(a.active_shield_skin_idx.value, b.active_shield_skin_idx.value);
    // The dirty and is_setted marks of the wrapping fields are not written to the text. The reader
    // sets them itself, dirty and not set, whatever they were when saving. They are separate from
    // the is_dirty of a slot, which is saved and compared above.
    EXPECT_TRUE(b.cursor.dirty && !b.cursor.is_setted);
    EXPECT_TRUE(b.active_shield_skin_idx.dirty && !b.active_shield_skin_idx.is_setted);
  }
}

// Compares the whole text, so member order, two-space indentation and the absence of a final
// newline are all fixed. A change to any of them fails here even if the reader would still accept
// the result.
TEST(SavedInventory, WrittenTextHasTheFixedLayout) {
  SerializedPlayerInventory saved;
  // A single slot keeps the expected text short.
  saved.inventory.grid = new_grid(1);
  saved.inventory.grid.slots[0].stack = stack_of(item::Sword, 1);
  // Replaces the identifier with a known value so that the output can be written down in advance.
  saved.inventory.grid.slots[0].stack->uuid = "u";
  saved.inventory.active_item_type.value = item::Sword;
  saved.state = "disconnect";
  const auto text = write_saved_inventory(saved);
  ASSERT_TRUE(text);
  // A stack is a list of six: kind number, count, two entries that are null when the lock and the
  // source are unset, identifier and durability. Inside a stack the sword is the number 1, while
  // active_item_type uses the name "sword"; an unset kind is null.
  EXPECT_EQ(*text, R"({
  "inventory": {
    "grid": {
      "slots": [
        {
          "stack": [
            1,
            1,
            null,
            null,
            "u",
            100
          ],
          "is_dirty": true
        }
      ],
      "active": 0,
      "is_dirty": true
    },
    "active_index": 0,
    "cursor": {
      "stack": null,
      "is_dirty": false
    },
    "hat_slot": {
      "stack": null,
      "is_dirty": false
    },
    "shield_slot": {
      "stack": null,
      "is_dirty": false
    },
    "active_hat_type": null,
    "active_item_type": "sword",
    "active_item_skin_idx": 0,
    "active_shield_type": null,
    "active_shield_skin_idx": 0
  },
  "state": "disconnect",
  "server": ""
})");
  // A text that is not UTF-8 cannot be written; nothing is.
  saved.server = "\xff";
  EXPECT_FALSE(write_saved_inventory(saved));
}

// The text with its first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // A pattern that does not occur is reported as a failure. Otherwise the unchanged, valid text
  // would be tested and the case would fail for a confusing reason.
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The stack is inserted as raw JSON, so it can be malformed on purpose while the slot around it
// stays valid.
std::string slot_text(const std::string& stack) { return R"({"stack": )" + stack + R"(, "is_dirty": true})"; }

// A saved text whose parts can each be replaced.
std::string document(const std::string& grid_slots = "[]", const std::string& extra_inventory = "",
                     const std::string& tail = R"(, "state": "restart", "server": "s")") {
  // Both extra_inventory and tail are pasted in as they are and must begin with a comma unless
  // empty. The fixed part mixes permitted forms: the cursor has no stack member, the hat slot has
  // a null one and the shield slot is a list instead of an object. Each successful read of this
  // text therefore exercises all three.
  return R"({"inventory": {"grid": {"slots": )" + grid_slots +
         R"(, "active": 0, "is_dirty": false}, "active_index": 0, "cursor": {"is_dirty": false},
         "hat_slot": {"stack": null, "is_dirty": false}, "shield_slot": [null, false],
         "active_item_skin_idx": 0, "active_shield_skin_idx": 0)" +
         extra_inventory + "}" + tail + "}";
}

TEST(SavedInventory, ReaderToleratesWhatTheFormatAllows) {
  // The empty tail removes state and server, and both then read as empty texts. The active kinds
  // are absent as well and read as kNoItem, whereas the skin indexes are required, as a malformed
  // case shows.
  const auto minimal = read_saved_inventory(document("[]", "", ""), database());
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->state, "");
  EXPECT_EQ(minimal->server, "");
  EXPECT_TRUE(minimal->inventory.grid.slots.empty());
  EXPECT_EQ(minimal->inventory.active_hat_type.value, kNoItem);

  // The durability of -3 is kept, the unknown members are skipped even when they hold nested
  // values, and the second slot is empty because it has no stack. The kind name is accepted with a
  // capital letter although the writer uses lower case.
  const auto lenient = read_saved_inventory(
      document("[" + slot_text(R"([1, 1, null, null, "u", -3])") + R"(, {"is_dirty": false, "junk": [1, {"a": 2}]}])",
               R"(, "active_item_type": "Sword", "unknown": {"x": 1})"),
      database());
  ASSERT_TRUE(lenient) << lenient.error();
  EXPECT_EQ(lenient->state, "restart");
  ASSERT_EQ(lenient->inventory.grid.slots.size(), 2u);
  EXPECT_EQ(lenient->inventory.grid.slots[0].stack->kind(), item::Sword);
  EXPECT_EQ(lenient->inventory.grid.slots[0].stack->item.durability, -3);
  EXPECT_EQ(lenient->inventory.grid.slots[0].stack->stack_limit(), 1u);
  EXPECT_FALSE(lenient->inventory.grid.slots[1].stack);
  EXPECT_EQ(lenient->inventory.active_item_type.value, item::Sword);

  // A crate or key takes the record of logs but keeps its kind.
  ItemsDatabase with_log = database();
  // 255 is the number of the bronze key, which has no record in this database. The limit of 20
  // checked below can only come from the log record.
  const auto key = read_saved_inventory(document("[" + slot_text(R"([255, 2, null, null, "k", -1])") + "]"), with_log);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(key->inventory.grid.slots[0].stack->kind(), item::BronzeKey);
  EXPECT_EQ(key->inventory.grid.slots[0].stack->stack_limit(), 20u);
}

TEST(SavedInventory, MalformedTextsFailWholeWithTheirError) {
  // An empty expected error accepts any message, since the comparison then covers zero characters;
  // the read must still fail.
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // expected start of the message
  };
  // Nesting this deep has to be stopped by the reader's own limit, before recursion could use up
  // the call stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Each text is wrong in one respect, and the whole read fails instead of returning a partial
  // inventory. Kind 27 is no item kind at all, while kind 9 is a known one without a record, so
  // their messages differ. A durability of 2147483648 is one more than a signed 32-bit number
  // holds. The duplicate case works because document() already contains active_index, so the
  // appended one is the second.
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"not json", "{inventory", ""},
      {"trailing text", document() + " x", ""},
      {"too deep", deep, "recursion limit exceeded"},
      {"a number", "5", "invalid type: integer `5`, expected struct SerializedPlayerInventory"},
      {"no inventory", R"({"state": "x"})", "missing field `inventory`"},
      {"kind 27", document("[" + slot_text(R"([27, 1, null, null, "u", 0])") + "]"), "Can't deserialize item type"},
      {"kind 345", document("[" + slot_text(R"([345, 1, null, null, "u", 0])") + "]"), "Can't deserialize item type"},
      {"kind without a record", document("[" + slot_text(R"([9, 1, null, null, "u", 0])") + "]"),
       "no item record for item kind 9"},
      {"five elements", document("[" + slot_text(R"([1, 1, null, null, "u"])") + "]"),
       "invalid length 5, expected a tuple of size 6"},
      {"seven elements", document("[" + slot_text(R"([1, 1, null, null, "u", 0, 0])") + "]"), "invalid length 7"},
      {"negative count", document("[" + slot_text(R"([2, -1, null, null, "u", 0])") + "]"), "invalid value"},
      {"fractional count", document("[" + slot_text(R"([2, 1.5, null, null, "u", 0])") + "]"), "invalid type"},
      {"durability beyond i32", document("[" + slot_text(R"([2, 1, null, null, "u", 2147483648])") + "]"),
       "invalid value"},
      {"slot without is_dirty", document(R"([{"stack": null}])"), "missing field `is_dirty`"},
      {"kind as a number", document("[]", R"(, "active_item_type": 1)"), "invalid type: integer `1`"},
      {"unknown kind name", document("[]", R"(, "active_hat_type": "swordx")"), "unknown variant `swordx`"},
      {"member twice", document("[]", R"(, "active_index": 1)"), "duplicate field `active_index`"},
      {"skin beyond u32", replaced(document(), R"("active_item_skin_idx": 0)", R"("active_item_skin_idx": 4294967296)"),
       "invalid value"},
      {"no item skin", replaced(document(), R"("active_item_skin_idx": 0,)", ""),
       "missing field `active_item_skin_idx`"},
      {"short grid array", replaced(document(), R"({"slots": [], "active": 0, "is_dirty": false})", "[[], 0]"),
       "invalid length 2, expected struct Grid with 3 elements"},
      {"long slot array", document("[[null, true, 1]]"), "invalid length 3, expected struct Slot with 2 elements"},
      {"slots not a list", document("{}"), "invalid type: map"},
  };
  for (const Case& c : cases) {
    const auto read = read_saved_inventory(c.text, database());
    // error() may be used only on a failed read, so this check has to stop the test first.
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(read.error().substr(0, c.error.size()), c.error) << c.name << ": " << read.error();
  }
}

TEST(SavedInventory, StorageKeysCarryTheGameModePrefixAndServer) {
  // Game mode 0 has no prefix, modes 5 and 6 each have their own, and a server name is added at
  // the end after an underscore. These exact texts matter: an inventory stored under one key is
  // not found under another.
  EXPECT_EQ(saved_inventory_key(0), "serialized_player_inventory");
  EXPECT_EQ(saved_inventory_key(5), "vizedivizi_serialized_player_inventory");
  EXPECT_EQ(saved_inventory_key(6), "mode036_serialized_player_inventory");
  EXPECT_EQ(per_server_saved_inventory_key(6, "eu-1"), "mode036_serialized_player_inventory_eu-1");
}

}  // namespace saved_inventory_cases
}  // namespace velmoran::modules::inventory
