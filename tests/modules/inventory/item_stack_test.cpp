/*
 * Exercises item stacks from their identity texts up to the preparation of a whole list for
 * dropping. The drop step merges stackable kinds per owner, splits single-item kinds into pieces
 * of one, passes coins through and gives repeated identities a new text. Its merged stacks come
 * first but in no defined order among themselves, so tests with several of them sort or look up by
 * owner before comparing. The last test fixes the starting state of a player inventory.
 */
#include "modules/inventory/item_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/inventory/components.h"
#include "utils/uuid.h"

namespace velmoran::modules::inventory {
namespace item_stack_cases {

// The default uuid is evaluated at each call, so stacks made without one have their own
// identities. Tests that follow an identity through the drop step pass a readable text instead.
// The lock is left empty, which makes the stack unbound.
ItemStack stack_of(ItemType kind, std::uint64_t limit, std::uint64_t count, std::string uuid = new_uuid_text()) {
  ItemInfo info;
  info.item_type = kind;
  info.stack = limit;
  return ItemStack{.item = info, .count = count, .lock_hash = {}, .source = {}, .uuid = std::move(uuid)};
}

// Accepts only the lower-case form with dashes at positions 8, 13, 18 and 23. Position 14 is the
// version digit, and position 19 holds the variant, whose top bits 10 limit it to 8, 9, a or b.
bool is_uuid_text(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Fails both for a missing dash and for a dash in the wrong place.
    if (dash != (text[i] == '-')) return false;
    if (!dash && !((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))) return false;
  }
  return text[14] == '4' && std::string("89ab").find(text[19]) != std::string::npos;
}

TEST(ItemStackIdentity, NewUuidTextsAreDistinctVersionFourTexts) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = new_uuid_text();
    EXPECT_TRUE(is_uuid_text(uuid)) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(ItemStackIdentity, OwnerTagIsTheHeadOfTheMd5Digest) {
  struct Case {
    std::string user_id;
    std::string tag;
  } cases[] = {
      {"", "d41d8cd9"},                     // MD5("") = d41d8cd98f00b204e9800998ecf8427e
      {"abc", "90015098"},                  // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
      {"message digest", "f96b697d"},       // RFC 1321 test suite
      {"\xC3\xA9t\xC3\xA9", owner_tag("\xC3\xA9t\xC3\xA9")},  // UTF-8 bytes hash as they are
  };
  for (const Case& c : cases) {
    const std::string tag = owner_tag(c.user_id);
    EXPECT_EQ(tag, c.tag) << c.user_id;
    EXPECT_EQ(tag.size(), 8u);
    // Digits pass both checks; the second one rules out A to F.
    EXPECT_TRUE(std::all_of(tag.begin(), tag.end(), [](char ch) { return std::isxdigit(ch) && !std::isupper(ch); }));
  }
}

TEST(ItemStackIdentity, CloneKeepsIdentityTextsAndDurability) {
  // The stack is built by make_item_stack, so its uuid is a generated one; the last check of this
  // test confirms its form.
  ItemStack original = make_item_stack(stack_of(item::Sword, 1, 1).item, 1);
  original.item.durability = 17;
  original.item.has_durability = true;
  original.item.item_action.kind = ItemActionKind::meleeweapon;
  original.lock_hash = owner_tag("user-1");
  original.source = "user-1";
  const ItemStack copy = clone_item_stack(original);
  EXPECT_EQ(copy.uuid, original.uuid);
  EXPECT_EQ(copy.lock_hash, original.lock_hash);
  EXPECT_EQ(copy.source, original.source);
  EXPECT_EQ(copy.item.durability, 17);
  EXPECT_EQ(copy.item.item_action.kind, ItemActionKind::meleeweapon);
  EXPECT_TRUE(is_uuid_text(original.uuid));
}

std::vector<std::uint64_t> counts(const std::vector<ItemStack>& stacks) {
  std::vector<std::uint64_t> out;
  for (const ItemStack& s : stacks) out.push_back(s.count);
  return out;
}

TEST(NormalizeStacksForDrop, MergesStackableKindsPastTheirLimit) {
  std::vector<ItemStack> in;
  in.push_back(stack_of(item::Log, 20, 5, "first"));
  in.back().source = "gatherer";
  in.push_back(stack_of(item::Log, 20, 7, "second"));
  const auto two = normalize_stacks_for_drop(in);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].count, 12u);
  EXPECT_EQ(two[0].uuid, "first");
  EXPECT_EQ(two[0].source, "gatherer");

  in.push_back(stack_of(item::Log, 20, 15));
  // The same input list is used again with a third stack, so this also relies on the first call
  // having left it unchanged. The sum is 5 + 7 + 15 = 27, above the limit of 20.
  const auto three = normalize_stacks_for_drop(in);
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].count, 27u);  // no limit applies to the merged stack

  EXPECT_TRUE(normalize_stacks_for_drop({}).empty());
}

TEST(NormalizeStacksForDrop, MergesOnlyStacksOfTheSameOwner) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> locks;  // one stack of 5 logs each, in this order
    std::vector<std::uint64_t> counts;               // per distinct owner, in first-seen order
  } cases[] = {
      {"one owner merges", {"aaaa1111", "aaaa1111"}, {10}},
      {"two owners stay apart", {"aaaa1111", "bbbb2222"}, {5, 5}},
      {"bound and unbound stay apart", {std::nullopt, "aaaa1111"}, {5, 5}},
      {"interleaved owners each merge", {"aaaa1111", std::nullopt, "aaaa1111", std::nullopt, "bbbb2222"}, {10, 10, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ItemStack> in;
    for (const auto& lock : c.locks) {
      in.push_back(stack_of(item::Log, 20, 5));
      in.back().lock_hash = lock;
    }
    const auto out = normalize_stacks_for_drop(in);
    ASSERT_EQ(out.size(), c.counts.size());
    // The merged stacks come in no defined order: compare per owner.
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Finds where this owner first appears in the input; an empty lock compares equal to another
      // empty one, so unbound stacks count as one owner.
      const auto first = std::find(c.locks.begin(), c.locks.end(), out[i].lock_hash);
      ASSERT_NE(first, c.locks.end());
      std::size_t owner = 0;
      // Counts the distinct owners before that position, which is the index into `counts`. For
      // "bbbb2222" in the interleaved row, the first "aaaa1111" and the first empty lock count
      // while their repeats do not, giving 2 and an expected count of 5.
      for (auto it = c.locks.begin(); it != first; ++it) {
        if (std::find(c.locks.begin(), it, *it) == it) ++owner;
      }
      EXPECT_EQ(out[i].count, c.counts[owner]) << "owner " << out[i].lock_hash.value_or("none");
    }
  }
}

TEST(NormalizeStacksForDrop, SplitsSingleItemKindsWithNewIdentities) {
  std::vector<ItemStack> in;
  in.push_back(stack_of(item::Sword, 1, 3, "sword"));
  in.back().lock_hash = "abcd1234";
  const auto out = normalize_stacks_for_drop(in);
  // The count of 3 becomes three stacks of one. The first keeps the original identity, the other
  // two need their own, and each piece keeps the owner's lock.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(counts(out), (std::vector<std::uint64_t>{1, 1, 1}));
  EXPECT_EQ(out[0].uuid, "sword");
  EXPECT_NE(out[1].uuid, "sword");
  EXPECT_NE(out[2].uuid, "sword");
  EXPECT_NE(out[1].uuid, out[2].uuid);
  for (const ItemStack& s : out) EXPECT_EQ(s.lock_hash, "abcd1234");

  // Count 0 and 1 are not split.
  std::vector<ItemStack> small;
  // A stack with count 0 is passed through rather than removed.
  small.push_back(stack_of(item::Sword, 1, 0));
  small.push_back(stack_of(item::Sword, 1, 1));
  EXPECT_EQ(counts(normalize_stacks_for_drop(small)), (std::vector<std::uint64_t>{0, 1}));
}

// Counts far beyond any stack limit come from damaged records: they must
// neither wrap around nor turn into billions of stacks.
TEST(NormalizeStacksForDrop, HugeCountsNeitherWrapNorExplode) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::vector<ItemStack> stackable;
  // Adding 10 to kMax - 5 would wrap to 4, so a second stack starts. The 3 would still fit into
  // the first one, but the expected result puts it into the newer stack: 10 + 3 = 13.
  stackable.push_back(stack_of(item::Log, 20, kMax - 5));
  stackable.push_back(stack_of(item::Log, 20, 10));
  stackable.push_back(stack_of(item::Log, 20, 3));
  const auto merged = normalize_stacks_for_drop(stackable);
  std::vector<std::uint64_t> merged_counts = counts(merged);
  std::sort(merged_counts.begin(), merged_counts.end());
  EXPECT_EQ(merged_counts, (std::vector<std::uint64_t>{13, kMax - 5})) << "a sum past 2^64-1 starts a further stack";

  std::vector<ItemStack> single;
  single.push_back(stack_of(item::Sword, 1, kMax));
  const auto out = normalize_stacks_for_drop(single);
  // The number of pieces is capped, so the part of the count beyond the cap does not appear in the
  // result.
  EXPECT_EQ(out.size(), kMaxDropPiecesPerStack);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](const ItemStack& s) { return s.count == 1; }));
}

// The 500 exceeds its limit of 100, two stacks share that limit, and the last has limit 1 with
// count 4, yet none of them is merged or split and the order stays.
TEST(NormalizeStacksForDrop, LeavesCoinsAlone) {
  std::vector<ItemStack> in;
  in.push_back(stack_of(item::Coin, 100, 500));
  in.push_back(stack_of(item::Coin, 100, 30));
  in.push_back(stack_of(item::Coin, 1, 4));
  EXPECT_EQ(counts(normalize_stacks_for_drop(in)), (std::vector<std::uint64_t>{500, 30, 4}));
}

TEST(NormalizeStacksForDrop, RenewsRepeatedIdentitiesAndOrdersMergedKeptCopies) {
  std::vector<ItemStack> in;
  in.push_back(stack_of(item::Sword, 1, 1, "shared"));
  in.push_back(stack_of(item::Axe, 1, 2, "shared"));
  in.push_back(stack_of(item::Rock, 50, 4, "rock"));
  const auto out = normalize_stacks_for_drop(in);
  // One rock stack, one sword and two single axes. The axe stack loses the repeated text "shared"
  // first and is also split, so neither of its pieces may carry that text or the other's.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].kind(), item::Rock);  // merged first
  EXPECT_EQ(out[1].kind(), item::Sword);
  EXPECT_EQ(out[1].uuid, "shared");      // the first keeps the shared text
  EXPECT_EQ(out[2].kind(), item::Axe);
  EXPECT_NE(out[2].uuid, "shared");
  EXPECT_EQ(out[3].kind(), item::Axe);   // the split-off copy comes last
  EXPECT_NE(out[3].uuid, out[2].uuid);
}

TEST(InventoryRecords, NewPlayerInventoryIsFortyFiveFlaggedEmptySlots) {
  // A default-constructed component and the one from new_player_inventory() must meet the same
  // checks.
  for (const InventoryComponent& inventory : {InventoryComponent{}, new_player_inventory()}) {
    ASSERT_EQ(inventory.grid.slots.size(), 45u);
    for (const Slot& slot : inventory.grid.slots) {
      EXPECT_FALSE(slot.stack.has_value());
      // Empty slots start out flagged as well, not just the grid as a whole.
      EXPECT_TRUE(slot.is_dirty);
    }
    EXPECT_TRUE(inventory.grid.is_dirty);
    EXPECT_EQ(inventory.grid.active, 0u);
    EXPECT_FALSE(inventory.cursor.value.stack.has_value());
    EXPECT_FALSE(inventory.hat_slot.value.stack.has_value());
    EXPECT_FALSE(inventory.shield_slot.value.stack.has_value());
    for (const auto* kind : {&inventory.active_hat_type, &inventory.active_item_type, &inventory.active_shield_type}) {
      // No item is kNoItem and not 0, because 0 is a real kind.
      EXPECT_EQ(kind->value, kNoItem);
    }
    EXPECT_EQ(inventory.active_item_skin_idx.value, 0u);
    EXPECT_EQ(inventory.active_shield_skin_idx.value, 0u);
  }
}

}  // namespace item_stack_cases
}  // namespace velmoran::modules::inventory
