#pragma once
// The rules every maker of lying items shares: which spot an item falls on,
// how a stack becomes the item's DropComponent (and back), how a stack too
// large for one item is cut, and the drop-rate bookkeeping.
#include <cstdint>
#include <utility>
#include <vector>

#include "modules/drop/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::drop {

// The spot of a position: each coordinate rounded to the nearest integer,
// halves away from zero, then held to the signed 32-bit range (NaN gives 0).
// Drops of one tick on one spot are normalised together.
std::pair<std::int32_t, std::int32_t> spot_of(Vec2f position);

// The most items one lying item can say it holds.
inline constexpr std::uint64_t kMaxItemCount = 0xFFFFFFFFull;

// The stack as the items to create: itself when its count fits 32 bits,
// otherwise pieces of kMaxItemCount and a last piece with the rest, at most
// inventory::kMaxDropPiecesPerStack pieces (the rest is discarded with a
// warning). The first piece keeps the stack's identity; every further piece
// gets a new one.
std::vector<inventory::ItemStack> split_for_items(inventory::ItemStack stack);

// Writes the stack into an item's record: kind, count (its low 32 bits),
// lock hash, source, identity and durability, and the drop time. The three
// replicated values are flagged for the next replication.
void fill_drop_component(DropComponent& drop, const inventory::ItemStack& stack, double now);

// The stack a lying item stands for, on the record of its kind in `database`
// (the process-wide database without it), with the item's durability.
inventory::ItemStack stack_from_drop(const DropComponent& drop, const inventory::ItemsDatabase& database);
inventory::ItemStack stack_from_drop(const DropComponent& drop);

// True when `kind` may drop at `now`: no kind is rate-limited, or this one has
// no interval, or its interval has passed since its last drop (a kind never
// dropped counts as dropped at 0).
bool drop_rate_allows(const DropRateManager& rates, inventory::ItemType kind, double now);

// Remembers `now` as the kind's last drop when the kind is rate-limited.
void record_drop(DropRateManager& rates, inventory::ItemType kind, double now);

}  // namespace velmoran::modules::drop
