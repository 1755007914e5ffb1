#pragma once
// A quantity of items of one kind as it exists in the game: in a slot, on the
// cursor, in a chest, inside a dropped item or an event. Stacks are plain
// values with one owner; copies are deep. Stacks have no general equality:
// each operation says what it compares (the kind, the kind and `lock_hash`,
// or the `uuid`).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/inventory/item_info.h"

namespace velmoran::modules::inventory {

struct ItemStack {
  ItemInfo item;                         // the kind's record, taken when the stack was made
  std::uint64_t count = 0;
  std::optional<std::string> lock_hash;  // owner tag of a stack bound to one player
  std::optional<std::string> source;     // user id through whom it entered the game, or "cheat"
  std::string uuid;                      // identity: version-4 UUID, lower-case hyphenated

  ItemType kind() const { return item.item_type; }
  std::uint64_t stack_limit() const { return item.stack; }
};

// The owner tag of a user id: the first 8 lower-case hexadecimal digits of
// the MD5 digest of its UTF-8 bytes.
std::string owner_tag(std::string_view user_id);

// A stack of `count` items of the kind `item` describes, with no owner tag,
// no source and a new identity. Makers that bind or attribute the stack set
// `lock_hash` and `source` afterwards.
ItemStack make_item_stack(ItemInfo item, std::uint64_t count);

// A deep copy of every field, identity included.
inline ItemStack clone_item_stack(const ItemStack& stack) { return stack; }

// The most stacks one stack may turn into when it is dropped. Counts this far
// above any stack limit come only from damaged records or faulty settings;
// the bound keeps one such stack from making billions of items. What lies
// beyond it is discarded with a warning.
inline constexpr std::uint64_t kMaxDropPiecesPerStack = 4096;

// The list to drop for a list of stacks: repeated identities are renewed,
// stackable kinds (stack limit 2 or more, coins excepted) merged into one
// stack per kind and owner tag (`lock_hash`) past the stack limit (a sum that
// would pass 2^64-1 starts a further stack instead of wrapping), and
// single-item kinds split into stacks of one, at most kMaxDropPiecesPerStack
// per stack. Result: the merged stacks (in no defined order), then the kept
// stacks in input order, then the split-off copies.
std::vector<ItemStack> normalize_stacks_for_drop(std::vector<ItemStack> stacks);

}  // namespace velmoran::modules::inventory
