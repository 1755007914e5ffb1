#include "modules/actions/walk.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "modules/actions/consume.h"
#include "utils/log.h"

namespace velmoran::modules::actions {
namespace {

// Sorts `order` by key, with `room` (resized as needed) for the passes: a
// radix sort, a byte at a time from the lowest, over the bytes in which the
// keys differ. The keys are distinct, so the result is the one ordering by key.
template <class Entry>
void sort_by_key(std::vector<Entry>& order, std::vector<Entry>& room) {
  if (order.size() < 2) return;
  std::uint64_t all_ones = ~std::uint64_t{0};
  std::uint64_t any_ones = 0;
  for (const Entry& entry : order) {
    all_ones &= entry.first;
    any_ones |= entry.first;
  }
  const std::uint64_t differing = all_ones ^ any_ones;
  room.resize(order.size());
  for (unsigned shift = 0; shift < 64; shift += 8) {
    if (((differing >> shift) & 0xFF) == 0) continue;
    std::array<std::size_t, 257> start{};
    for (const Entry& entry : order) ++start[((entry.first >> shift) & 0xFF) + 1];
    for (std::size_t digit = 1; digit < start.size(); ++digit) start[digit] += start[digit - 1];
    for (Entry& entry : order) room[start[(entry.first >> shift) & 0xFF]++] = std::move(entry);
    order.swap(room);
  }
}

// The walk waits mostly for memory: the entries are list nodes, their
// invocations sit in a block of their own, and an item use reads one slot of
// a large inventory. Each of those is asked for a few entries ahead, each in
// time for the next, so that the processor fetches them while the handlers
// work on the entries before.
template <class Order>
void prefetch_ahead(const Order& order, std::size_t at, const NativeActionContext& context) {
  constexpr std::size_t kNodeAhead = 8;
  constexpr std::size_t kInvocationsAhead = 4;
  constexpr std::size_t kSlotAhead = 2;
  const std::size_t count = order.size();
  if (at + kNodeAhead < count) __builtin_prefetch(&*order[at + kNodeAhead].second);
  const auto uses_an_item = [](const EntityActionMap& invocations) {
    for (const auto& [name, invocation] : invocations) {
      if (invocation.active_item != kNoActiveItem) return true;
    }
    return false;
  };
  if (at + kInvocationsAhead < count) {
    const auto& [entity, pending] = *order[at + kInvocationsAhead].second;
    if (!pending.invocations.empty()) {
      // As numbers: the last line asked for may start past the block.
      const auto first = reinterpret_cast<std::uintptr_t>(&*pending.invocations.begin());
      const std::uintptr_t end = first + pending.invocations.size() * sizeof(*pending.invocations.begin());
      for (std::uintptr_t line = first; line < end && line < first + 4 * 64; line += 64) {
        __builtin_prefetch(reinterpret_cast<const void*>(line));
      }
    }
    if (context.inventories != nullptr) context.inventories->prefetch_index(entity.index);
  }
  if (at + kSlotAhead < count) {
    const auto& [entity, pending] = *order[at + kSlotAhead].second;
    if (uses_an_item(pending.invocations)) prefetch_active_slot(context.inventories, entity);
  }
}

}  // namespace

void run_native_actions(ActionInvocations& all, NativeActionTable& table, NativeActionContext& context,
                        std::chrono::steady_clock::time_point now) {
  // The entries are visited by entity index: the handlers then read the
  // storages (indexed by entity) in order instead of at the hash's random
  // places, which keeps the walk in cache.
  auto& order = all.walk_order;
  order.clear();
  for (auto entry = all.entities.begin(); entry != all.entities.end(); ++entry) {
    const ecs::Entity e = entry->first;
    order.emplace_back((std::uint64_t{e.index} << 32) | static_cast<std::uint32_t>(e.generation), entry);
  }
  sort_by_key(order, all.walk_sort_room);
  const std::size_t count = order.size();
  for (std::size_t at = 0; at < count; ++at) {
    prefetch_ahead(order, at, context);
    const auto entry = order[at].second;
    auto& [entity, pending] = *entry;
    auto& invocations = pending.invocations;
    if (invocations.empty()) {
      // Erasing an entry leaves the iterators of the others valid.
      if (now - pending.created_at > kEmptyEntryLifetime) all.entities.erase(entry);
      continue;
    }
    for (auto it = invocations.begin(); it != invocations.end();) {
      ActionInvocation& invocation = it->second;
      bool keep = false;
      if (invocation.energy > 0) {
        if (NativeActionHandler* handler = table.find(it->first)) {
          invocation.energy -= 1;
          keep = handler->call(it->first, context, entity, invocation);
        } else {
          VLOG_ERROR(kActionsLogTarget, "[ACTIONS] Unknown action: {}", it->first);
        }
      }
      it = keep ? std::next(it) : invocations.erase(it);
    }
  }
  order.clear();
}

}  // namespace velmoran::modules::actions
