#include "modules/death/inventory_loss.h"
#include "modules/death/log_target.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "modules/accounts/storage_bags.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/grid.h"
#include "modules/network/components.h"
#include "utils/log.h"
#include "utils/random.h"
#include "utils/uuid.h"

namespace velmoran::modules::death {
namespace {

using inventory::ItemStack;


const inventory::ItemInfo& record_of(const ItemStack& stack, const inventory::ItemsDatabase& database) {
  const inventory::ItemInfo* record = inventory::find_item_info(database, stack.kind());
  return record != nullptr ? *record : stack.item;
}

// The product as a 32-bit integer: truncated toward zero, held to the integer
// range, 0 for a result that is not a number.
std::int32_t durability_loss(std::int32_t full, float share) {
  const float loss = static_cast<float>(full) * share;
  if (std::isnan(loss)) return 0;
  if (loss >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  if (loss <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(loss);
}

std::int32_t saturating_minus(std::int32_t a, std::int32_t b) {
  const std::int64_t r = std::int64_t(a) - std::int64_t(b);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(r, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The scatter is two independent draws in [0, 1), as for the resurrection's
// drops: the drop step turns them into the item's motion.
void write_drop(ecs::EventChannel<drop::DropEvent>& drops, ItemStack stack, ecs::Entity source, Vec2 position) {
  const float dx = static_cast<float>(random::uniform_draw());
  const float dy = static_cast<float>(random::uniform_draw());
  drops.write(drop::DropEvent{std::move(stack), source, {position.x, position.y}, {dx, dy}});
}

// A merged stack cut into stacks of at most `limit` items, the full ones
// first. At most kMaxDropPiecesPerStack pieces: a sum so large comes only from
// broken records, and what lies beyond is discarded with a warning.
void write_merged(ecs::EventChannel<drop::DropEvent>& drops, ItemStack stack, std::uint64_t limit, ecs::Entity source,
                  Vec2 position) {
  std::uint64_t left = stack.count;
  if (left / limit >= inventory::kMaxDropPiecesPerStack) {
    VLOG_WARN(kTarget, "{} items of kind {} dropped at a death make more than {} stacks; the rest is discarded", left,
              static_cast<std::uint32_t>(stack.kind()), inventory::kMaxDropPiecesPerStack);
    left = limit * inventory::kMaxDropPiecesPerStack;
  }
  bool first = true;
  while (left > 0) {
    ItemStack piece = stack;
    piece.count = std::min(left, limit);
    if (!first) piece.uuid = new_uuid_text();
    first = false;
    left -= piece.count;
    write_drop(drops, std::move(piece), source, position);
  }
}

}  // namespace

bool wear_by_share(ItemStack& stack, float share, const inventory::ItemsDatabase& database) {
  if (!stack.item.has_durability) return false;
  const std::int32_t full = record_of(stack, database).durability;
  stack.item.durability = saturating_minus(stack.item.durability, durability_loss(full, share));
  return stack.item.durability <= 0;
}

std::vector<ItemStack> collect_slot_stacks(std::span<const inventory::Slot> slots) {
  std::vector<ItemStack> stacks;
  for (const inventory::Slot& slot : slots) {
    if (slot.stack) stacks.push_back(*slot.stack);
  }
  return stacks;
}

std::vector<ItemStack> keep_intact_stacks(std::vector<ItemStack> stacks) {
  std::erase_if(stacks, [](const ItemStack& s) { return s.item.has_durability && s.item.durability <= 0; });
  return stacks;
}

std::vector<ItemStack> destroy_stacks_by_chance(std::vector<ItemStack> stacks, float chance) {
  std::erase_if(stacks, [chance](const ItemStack&) { return random::uniform_draw() < chance; });
  return stacks;
}

std::pair<std::vector<ItemStack>, std::vector<ItemStack>> split_stackable_stacks(
    std::vector<ItemStack> stacks, const inventory::ItemsDatabase& database) {
  std::pair<std::vector<ItemStack>, std::vector<ItemStack>> out;
  for (ItemStack& stack : stacks) {
    (record_of(stack, database).stack >= 2 ? out.first : out.second).push_back(std::move(stack));
  }
  return out;
}

void drop_stacks(std::vector<ItemStack> stacks, ecs::Entity source, Vec2 position,
                 const inventory::ItemsDatabase& database, ecs::EventChannel<drop::DropEvent>& drops) {
  auto [stackable, single] = split_stackable_stacks(std::move(stacks), database);
  for (ItemStack& stack : single) write_drop(drops, std::move(stack), source, position);

  // Stacks bound to different owners stay apart: merging would hand one
  // player's items to another.
  std::vector<ItemStack> merged;
  for (ItemStack& stack : stackable) {
    auto same = std::find_if(merged.begin(), merged.end(), [&](const ItemStack& m) {
      return m.kind() == stack.kind() && m.lock_hash == stack.lock_hash;
    });
    if (same == merged.end()) {
      merged.push_back(std::move(stack));
    } else {
      same->count = stack.count > std::numeric_limits<std::uint64_t>::max() - same->count
                        ? std::numeric_limits<std::uint64_t>::max()
                        : same->count + stack.count;
    }
  }
  for (ItemStack& stack : merged) {
    const std::uint64_t limit = record_of(stack, database).stack;
    write_merged(drops, std::move(stack), limit, source, position);
  }
}

void lose_inventory(ecs::World& world, ecs::Entity dead, std::optional<Vec2> position,
                    const InventoryLossSettings& settings, const inventory::ItemsDatabase& database,
                    ecs::EventChannel<drop::DropEvent>& drops) {
  if (const auto* network = world.get<network::NetworkComponent>(dead); network != nullptr && network->retired) return;
  auto* carried = world.get_mut<inventory::InventoryComponent>(dead);
  if (carried == nullptr) return;

  std::vector<ItemStack> stacks = collect_slot_stacks(carried->grid.slots);
  for (const auto* slot : {&carried->hat_slot, &carried->shield_slot, &carried->cursor}) {
    if (slot->value.stack) stacks.push_back(*slot->value.stack);
  }
  for (ItemStack& stack : stacks) wear_by_share(stack, settings.decrease_durability_on_death, database);
  stacks = destroy_stacks_by_chance(keep_intact_stacks(std::move(stacks)), settings.destroy_stack_on_death_chance);
  drop_stacks(std::move(stacks), dead, position.value_or(kNoDeathPosition), database, drops);
  inventory::clear_inventory(*carried);
}

void drop_chest_contents(ecs::World& world, ecs::Entity dead, std::optional<Vec2> position,
                         const inventory::ItemsDatabase& database, ecs::EventChannel<drop::DropEvent>& drops) {
  const auto* chest = world.get<inventory::ChestComponent>(dead);
  if (chest == nullptr) return;
  const ecs::Entity holder = chest->bag;
  if (!world.is_alive(holder) || world.has<accounts::StorageChestComponent>(holder)) return;
  auto* bag = world.get_mut<inventory::BagComponent>(holder);
  if (bag == nullptr) return;

  drop_stacks(collect_slot_stacks(bag->grid.value.slots), dead, position.value_or(kNoDeathPosition), database, drops);
  bag->grid.dirty = true;
  bag->grid.value.is_dirty = true;
  for (inventory::Slot& slot : bag->grid.value.slots) {
    slot.stack.reset();
    slot.is_dirty = true;
  }
}

}  // namespace velmoran::modules::death
