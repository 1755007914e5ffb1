#pragma once
// An item kind's fixed properties as the items database holds them, and the
// record every item stack carries a copy of.
#include <cstdint>
#include <optional>

#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::inventory {

// What holding and using an item does, in declaration order. The "break" kind
// is spelled break_item here.
enum class ItemActionKind : std::uint8_t {
  none,
  meleeweapon,
  rangedweapon,
  triplebulletweapon,
  throwingweapon,
  sprayweapon,
  repair,
  break_item,
  open,
  aoehealweapon,
  spawn,
  use,
  shield,
  grappling,
  hat,
  suicide,
};

// The action of an item kind. Only the kind is held so far: the settings of
// each kind (reach, timing, damage, projectiles ...) join the record with the
// items database's action reader, which is not built yet.
struct ItemAction {
  ItemActionKind kind = ItemActionKind::none;
};

// One item kind's record. Stacks keep their own copy, so `durability` is the
// stack's current durability.
struct ItemInfo {
  std::uint64_t stack = 0;  // most items one slot may hold
  bool personal = false;
  float weight = 0.0f;
  std::int32_t repair_price = 0;
  std::int32_t durability = -1;  // -1: the kind wears out never
  bool has_durability = false;   // durability >= 0
  ItemType item_type = kNoItem;
  ItemAction item_action;
};

// The items database's record of a kind, as an owned copy for a new stack.
// The items database is not built yet: this answers nothing, and says so once
// in the log, so readers that need records refuse the setting that named them.
std::optional<ItemInfo> find_item_record(ItemType type);

}  // namespace velmoran::modules::inventory
