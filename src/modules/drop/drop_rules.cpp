/*
 * Converts between item stacks and lying items and keeps the times for rate limits. A large stack
 * goes through split_for_items first, so that each piece's count fits the 32-bit field
 * fill_drop_component writes; stack_from_drop reverses that step. drop_rate_allows only asks, so
 * record_drop must be called after a drop for the limit to take effect.
 */
#include "modules/drop/drop_rules.h"

#include <cmath>
#include <limits>

#include "utils/log.h"
#include "utils/uuid.h"

namespace velmoran::modules::drop {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::drop";

// 2.5 gives 3 and -2.5 gives -3. The limits are compared as doubles before the cast, since
// converting an out-of-range value to an integer is undefined; infinities end at the limits too.
std::int32_t spot_coordinate(float value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(static_cast<double>(value));  // halves away from zero
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::pair<std::int32_t, std::int32_t> spot_of(Vec2f position) {
  return {spot_coordinate(position.x), spot_coordinate(position.y)};
}

std::vector<inventory::ItemStack> split_for_items(inventory::ItemStack stack) {
  std::vector<inventory::ItemStack> pieces;
  // A stack with count 0 also takes this path and comes back as one piece.
  if (stack.count <= kMaxItemCount) {
    pieces.push_back(std::move(stack));
    return pieces;
  }
  constexpr std::uint64_t kMostDropped = inventory::kMaxDropPiecesPerStack * kMaxItemCount;
  std::uint64_t rest = stack.count;
  if (rest > kMostDropped) {
    VLOG_WARN(kLogTarget, "A stack of {} items of kind {} drops as {} items; the rest is discarded", rest,
              static_cast<std::uint32_t>(stack.kind()), kMostDropped);
    rest = kMostDropped;
  }
  // Division rounded up: 4294967300 items need two pieces, one of 4294967295 and one of 5.
  pieces.reserve(static_cast<std::size_t>((rest - 1) / kMaxItemCount) + 1);
  stack.count = kMaxItemCount;
  rest -= kMaxItemCount;
  // Copied, not moved: the full stack is the template for the pieces below, which differ only in
  // count and uuid.
  pieces.push_back(stack);
  while (rest > 0) {
    inventory::ItemStack piece = stack;
    piece.count = rest < kMaxItemCount ? rest : kMaxItemCount;
    piece.uuid = new_uuid_text();
    rest -= piece.count;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// The dirty flags are set even when a value equals the old one, so a reused component is still
// sent in full.
void fill_drop_component(DropComponent& drop, const inventory::ItemStack& stack, double now) {
  drop.uuid = stack.uuid;
  drop.lock_hash.value = stack.lock_hash;
  drop.lock_hash.dirty = true;
  drop.source = stack.source;
  drop.item_count.value = static_cast<std::uint32_t>(stack.count);
  drop.item_count.dirty = true;
  drop.drop_time = now;
  drop.item_type.value = stack.kind();
  drop.item_type.dirty = true;
  // The kinds that never wear out keep -1, which reads back unchanged.
  drop.durability = static_cast<std::uint32_t>(stack.item.durability);
}

inventory::ItemStack stack_from_drop(const DropComponent& drop, const inventory::ItemsDatabase& database) {
  inventory::ItemStack stack;
  stack.item = inventory::item_info_cloned(database, drop.item_type.value);
  // Crates and keys borrow another kind's record but stay what they are.
  stack.item.item_type = drop.item_type.value;
  // Undoes the unsigned cast made when dropping: -1 was stored as 4294967295 and becomes -1 again.
  stack.item.durability = static_cast<std::int32_t>(drop.durability);
  stack.count = drop.item_count.value;
  stack.lock_hash = drop.lock_hash.value;
  stack.source = drop.source;
  stack.uuid = drop.uuid;
  return stack;
}

inventory::ItemStack stack_from_drop(const DropComponent& drop) {
  return stack_from_drop(drop, inventory::items_database());
}

bool drop_rate_allows(const DropRateManager& rates, inventory::ItemType kind, double now) {
  if (rates.interval.empty()) return true;
  const auto interval = rates.interval.find(kind);
  if (interval == rates.interval.end()) return true;
  const auto last = rates.last_drop_time.find(kind);
  const double last_time = last == rates.last_drop_time.end() ? 0.0 : last->second;
  // Strictly later: with an interval of 5 and a last drop at 10, a drop at 15 is refused and one
  // at 15.1 allowed. A kind never dropped has to wait until after 5.
  return now > interval->second + last_time;
}

void record_drop(DropRateManager& rates, inventory::ItemType kind, double now) {
  // Kinds without an interval are not stored, so last_drop_time gains entries only for limited
  // kinds.
  if (rates.interval.empty() || !rates.interval.contains(kind)) return;
  rates.last_drop_time[kind] = now;
}

}  // namespace velmoran::modules::drop
