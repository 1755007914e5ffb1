#pragma once
// What the pipelines ask of a player's inventory: how many items of a kind
// its grid holds, taking a price out of it, and how many new items fit.
#include <cstdint>

#include "modules/crafting/components.h"
#include "modules/inventory/components.h"

namespace velmoran::modules::crafting {

// Items of the kind in the grid's slots (saturating at 2^64-1).
std::uint64_t count_items(const inventory::Grid& grid, inventory::ItemType kind);

// True when the grid holds every line of `items` times `times` (64-bit,
// saturating: a product beyond the range is never held).
bool holds_items(const inventory::Grid& grid, const ItemAmounts& items, std::uint64_t times);

// Takes `count` items of the kind from the grid, from the last slot back, and
// flags the slots it changes; false (and nothing taken) when the grid holds fewer.
bool take_items(inventory::Grid& grid, inventory::ItemType kind, std::uint64_t count);

// Takes every line of `items` times `times`; false (nothing taken) unless all are held.
bool take_all_items(inventory::Grid& grid, const ItemAmounts& items, std::uint64_t times);

// How many of `wanted` items described by `item` a player's inventory takes
// in, by the rules that give items to a player (put_items_into_inventory).
std::uint64_t fitting_count(const inventory::InventoryComponent& inventory, const inventory::ItemInfo& item,
                            std::uint64_t wanted);

// a × b, or 2^64-1 when the product does not fit.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b);

}  // namespace velmoran::modules::crafting
