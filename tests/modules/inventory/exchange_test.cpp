#include "modules/inventory/exchange.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "modules/inventory/grid.h"
#include "utils/uuid.h"

namespace velmoran::modules::inventory {
namespace exchange_cases {

ItemStack exchange_stack(ItemType kind, std::uint64_t limit, std::uint64_t count, std::optional<std::string> lock_hash = {}) {
  ItemInfo info;
  info.item_type = kind;
  info.stack = limit;
  return ItemStack{.item = info, .count = count, .lock_hash = std::move(lock_hash), .source = {}, .uuid = new_uuid_text()};
}

// A side of an exchange: empty, or a kind with a count (wood has a limit of
// 100, swords of 1).
struct Side {
  ItemType kind = kNoItem;
  std::uint64_t count = 0;
};
constexpr Side kEmpty{};
Side wood(std::uint64_t n) { return {item::Log, n}; }
Side rock(std::uint64_t n) { return {item::Rock, n}; }
Side sword() { return {item::Sword, 1}; }

std::optional<ItemStack> make(Side side) {
  if (side.kind == kNoItem) return std::nullopt;
  return exchange_stack(side.kind, side.kind == item::Sword ? 1 : 100, side.count);
}

Side seen(const std::optional<ItemStack>& stack) {
  return stack ? Side{stack->kind(), stack->count} : kEmpty;
}

void expect_side(Side actual, Side expected, const char* what, const char* name) {
  EXPECT_EQ(actual.kind, expected.kind) << name << ": " << what;
  EXPECT_EQ(actual.count, expected.count) << name << ": " << what;
}

TEST(ExchangeWithCursor, MovesSplitsMergesAndSwaps) {
  struct Case {
    const char* name;
    Side slot, cursor;
    bool half;
    Side slot_after, cursor_after;
  };
  const std::vector<Case> cases = {
      {"slot to empty cursor", wood(5), kEmpty, false, kEmpty, wood(5)},
      {"half of 5 leaves the larger half in the slot", wood(5), kEmpty, true, wood(3), wood(2)},
      {"half of 1 moves the whole item", wood(1), kEmpty, true, kEmpty, wood(1)},
      {"cursor to empty slot", kEmpty, wood(7), false, wood(7), kEmpty},
      {"half from a cursor of 5 puts the smaller half down", kEmpty, wood(5), true, wood(2), wood(3)},
      {"half from a cursor of 1 puts it down", kEmpty, wood(1), true, wood(1), kEmpty},
      {"merge with room to spare", wood(40), wood(30), false, wood(70), kEmpty},
      {"merge up to the limit keeps the rest", wood(90), wood(30), false, wood(100), wood(20)},
      {"full slot takes nothing", wood(100), wood(30), false, wood(100), wood(30)},
      {"half is not used when merging", wood(10), wood(30), true, wood(40), kEmpty},
      {"different kinds change places", wood(10), rock(3), false, rock(3), wood(10)},
      {"half is not used when swapping", wood(10), rock(3), true, rock(3), wood(10)},
      {"two single tools of one kind stay", sword(), sword(), false, sword(), sword()},
  };
  for (const Case& c : cases) {
    Slot slot{make(c.slot), false};
    ReplicatedField<Slot> cursor{Slot{make(c.cursor), false}, false, false};
    exchange_with_cursor(slot, cursor, c.half);
    expect_side(seen(slot.stack), c.slot_after, "slot", c.name);
    expect_side(seen(cursor.value.stack), c.cursor_after, "cursor", c.name);
    EXPECT_TRUE(slot.is_dirty && cursor.value.is_dirty && cursor.dirty && cursor.is_setted) << c.name;
  }
}

TEST(ExchangeWithCursor, SplitHalvesKeepTheIdentityAndOwner) {
  Slot slot{exchange_stack(item::Log, 100, 9, std::string("abcd1234")), false};
  ReplicatedField<Slot> cursor;
  exchange_with_cursor(slot, cursor, true);
  ASSERT_TRUE(slot.stack && cursor.value.stack);
  EXPECT_EQ(cursor.value.stack->uuid, slot.stack->uuid);
  EXPECT_EQ(cursor.value.stack->lock_hash, slot.stack->lock_hash);
  EXPECT_EQ(slot.stack->count + cursor.value.stack->count, 9u);
}

TEST(StackUsableBy, OnlyTheOwnerUsesABoundStack) {
  const std::string alice_tag = owner_tag("alice");
  struct Case {
    const char* name;
    std::optional<std::string> lock_hash;
    std::optional<std::string_view> user;
    bool usable;
  };
  const std::vector<Case> cases = {
      {"unbound, signed in", std::nullopt, "alice", true},
      {"unbound, no user id", std::nullopt, std::nullopt, true},
      {"bound to the player", alice_tag, "alice", true},
      {"bound to another player", alice_tag, "bob", false},
      {"bound, no user id", alice_tag, std::nullopt, false},
      {"the tag is compared, not the user id", std::string("alice"), "alice", false},
  };
  for (const Case& c : cases) {
    const ItemStack stack = exchange_stack(item::Log, 100, 1, c.lock_hash);
    EXPECT_EQ(stack_usable_by(stack, c.user), c.usable) << c.name;
    const std::optional<std::string> tag = c.user ? std::optional(owner_tag(*c.user)) : std::nullopt;
    EXPECT_EQ(stack_usable_by_tag(stack, tag ? std::optional<std::string_view>(*tag) : std::nullopt), c.usable)
        << c.name;
  }
}

TEST(StackFitsGrid, CountsTheRoomThatAddingFills) {
  struct Case {
    const char* name;
    std::vector<Side> slots;
    Side incoming;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"nothing always fits", {}, wood(0), true},
      {"no slots", {}, wood(1), false},
      {"one empty slot", {kEmpty}, wood(100), true},
      {"more than one empty slot takes", {kEmpty}, wood(101), false},
      {"spread over a partial stack and an empty slot", {wood(60), kEmpty}, wood(140), true},
      {"room for 49 refuses 50", {wood(51), rock(100)}, wood(50), false},
      {"room for 50 takes 50", {wood(50), rock(100)}, wood(50), true},
      {"other kinds give no room", {rock(1), rock(2)}, wood(1), false},
      {"an over-full stack gives no room", {wood(150), kEmpty}, wood(100), true},
      {"an over-full stack does not reduce the rest", {wood(150)}, wood(1), false},
  };
  for (const Case& c : cases) {
    Grid grid = new_grid(c.slots.size());
    for (std::size_t i = 0; i < c.slots.size(); ++i) grid.slots[i].stack = make(c.slots[i]);
    const ItemStack incoming = *make(c.incoming);
    EXPECT_EQ(stack_fits_grid(grid, incoming), c.fits) << c.name;
    // What fits is placed whole.
    if (c.fits) {
      EXPECT_FALSE(add_stack_to_grid(grid, incoming)) << c.name;
    }
  }
}

TEST(GridIndexInRange, NegativeIndicesAreOutOfRange) {
  EXPECT_TRUE(grid_index_in_range(0, 45));
  EXPECT_TRUE(grid_index_in_range(44, 45));
  EXPECT_FALSE(grid_index_in_range(45, 45));
  EXPECT_FALSE(grid_index_in_range(-1, 45));
  EXPECT_FALSE(grid_index_in_range(std::numeric_limits<std::int32_t>::min(), 45));
  EXPECT_FALSE(grid_index_in_range(0, 0));
}

}  // namespace exchange_cases
}  // namespace velmoran::modules::inventory
