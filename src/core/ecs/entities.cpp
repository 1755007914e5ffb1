/*
 * Hands out entity handles between maintenances with atomic counters and bit arrays, and folds the
 * results into the plain containers in maintain(). Until then generation_, alive_ and free_ stay
 * unchanged, which lets create(), destroy() and the queries read them without a lock. A reused
 * index is marked in raised_; a fresh one is known only by lying below next_fresh_. Deaths wait in
 * kill_ or killed_, depending on whether generation_ already covers the index.
 */
#include "core/ecs/entities.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/ecs/component.h"

namespace velmoran::ecs {

std::string debug_string(Entity e) { return fmt::format("{}", e); }

namespace detail {
// The slot holds the index plus one, so 0 means unassigned. Reading it under the lock gives two
// threads racing on one slot the same number.
std::uint32_t assign_type_index(std::atomic<std::uint32_t>& slot) {
  static std::mutex lock;
  static std::uint32_t count = 0;
  const std::lock_guard guard(lock);
  std::uint32_t k = slot.load(std::memory_order_relaxed);
  if (k == 0) {
    if (count == kTypeIndexLimit) {
      std::fprintf(stderr, "more than %u component and resource types: raise kTypeIndexLimit\n", kTypeIndexLimit);
      std::abort();
    }
    k = ++count;
    slot.store(k, std::memory_order_relaxed);
  }
  return k - 1;
}
}  // namespace detail

Entities::Entities() = default;
Entities::~Entities() = default;

Entity Entities::create() {
  // With free_ = {4, 9, 2} and free_top_ 3, successive calls get k = 2, 1, 0 and so indices 2, 9,
  // 4. Later calls go negative and fall through to fresh indices until maintain() resets the
  // counter.
  const std::int64_t k = free_top_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (k >= 0) {
    const std::uint32_t i = free_[std::size_t(k)];
    raised_[i >> 6].fetch_or(std::uint64_t(1) << (i & 63), std::memory_order_release);
    return Entity{i, next_generation(generation_[i])};
  }
  const std::uint64_t n = next_fresh_.fetch_add(1, std::memory_order_acq_rel);
  if (n > kMaxEntityIndex) throw std::length_error("entity index space exhausted");
  return Entity{std::uint32_t(n), 1};
}

void Entities::destroy(Entity e) {
  if (!is_alive(e)) return;
  const std::uint32_t i = e.index;
  if (i < generation_.size()) {
    kill_[i >> 6].fetch_or(std::uint64_t(1) << (i & 63), std::memory_order_relaxed);
    if (!any_kill_.load(std::memory_order_relaxed)) any_kill_.store(true, std::memory_order_relaxed);
    return;
  }
  // No bit exists yet for an index beyond generation_. The list may hold duplicates; kill_index()
  // drops the repeats.
  std::lock_guard<std::mutex> guard(kill_lock_);
  killed_.push_back(e);
}

bool Entities::is_dying(Entity e) const {
  if (!is_alive(e)) return false;
  const std::uint32_t i = e.index;
  if (i < generation_.size()) return (kill_[i >> 6].load(std::memory_order_relaxed) >> (i & 63)) & 1;
  std::lock_guard<std::mutex> guard(kill_lock_);
  return std::find(killed_.begin(), killed_.end(), e) != killed_.end();
}

Entity Entities::at(std::uint32_t index) const {
  if (index < generation_.size()) {
    if (alive_.contains(index)) return Entity{index, generation_[index]};
    if (raised(index)) return Entity{index, next_generation(generation_[index])};
    return Entity{};
  }
  if (index < next_fresh_.load(std::memory_order_acquire)) return Entity{index, 1};
  return Entity{};
}

void Entities::ensure_capacity() {
  const std::size_t words = (generation_.size() + 63) >> 6;
  if (words <= raised_words_) return;
  std::size_t cap = raised_words_ ? raised_words_ : 16;
  while (cap < words) cap *= 2;
  // Both arrays are all zero here: maintain() has consumed every bit.
  auto raised = std::make_unique<std::atomic<std::uint64_t>[]>(cap);
  auto kill = std::make_unique<std::atomic<std::uint64_t>[]>(cap);
  for (std::size_t w = 0; w < cap; ++w) {
    raised[w].store(0, std::memory_order_relaxed);
    kill[w].store(0, std::memory_order_relaxed);
  }
  raised_ = std::move(raised);
  kill_ = std::move(kill);
  raised_words_ = cap;
}

void Entities::kill_index(std::uint32_t i, BitSet& deleted) {
  // Removal from alive_ acts as the test, so an index is freed and counted once however often its
  // death was requested.
  if (!alive_.remove(i)) return;
  --alive_count_;
  free_.push_back(i);
  deleted.add(i);
}

void Entities::maintain(BitSet& deleted) {
  // Creations: reused indices (taken from the top of the free list) and fresh ones.
  const std::int64_t top = std::clamp<std::int64_t>(free_top_.load(std::memory_order_acquire), 0,
                                                    std::int64_t(free_.size()));
  // Entries from top upward were taken by create(). Clearing a whole raised_ word is fine, since
  // each bit set in it belongs to an index this loop visits.
  for (std::size_t k = std::size_t(top); k < free_.size(); ++k) {
    const std::uint32_t i = free_[k];
    generation_[i] = next_generation(generation_[i]);
    alive_.add(i);
    raised_[i >> 6].store(0, std::memory_order_relaxed);
  }
  alive_count_ += free_.size() - std::size_t(top);
  free_.resize(std::size_t(top));

  const std::uint64_t fresh_end =
      std::min<std::uint64_t>(next_fresh_.load(std::memory_order_acquire), std::uint64_t(kMaxEntityIndex) + 1);
  if (fresh_end > generation_.size()) {
    const std::size_t first = generation_.size();
    generation_.resize(std::size_t(fresh_end), 1);
    for (std::size_t i = first; i < generation_.size(); ++i) alive_.add(std::uint32_t(i));
    alive_count_ += generation_.size() - first;
  }
  // Pulls the counter back to the end of generation_ after failed creations pushed it past the
  // limit.
  next_fresh_.store(generation_.size(), std::memory_order_release);

  // Deletions: marked indices, then the list of never-used indices.
  if (any_kill_.exchange(false, std::memory_order_acq_rel)) {
    for (std::size_t w = 0; w < raised_words_; ++w) {
      std::uint64_t bits = kill_[w].exchange(0, std::memory_order_acq_rel);
      while (bits) {
        // Word 1, bit 6 gives index 70. Creations were applied first, so an entity created and
        // destroyed in the same tick is in alive_ by now and can be removed.
        kill_index(std::uint32_t((w << 6) + std::size_t(std::countr_zero(bits))), deleted);
        bits &= bits - 1;
      }
    }
  }
  {
    std::lock_guard<std::mutex> guard(kill_lock_);
    for (Entity e : killed_)
      if (e.index < generation_.size() && generation_[e.index] == e.generation) kill_index(e.index, deleted);
    killed_.clear();
  }

  // Must follow both the growth of generation_ and the kill_ sweep, because new arrays start
  // zeroed and copy nothing.
  ensure_capacity();
  free_top_.store(std::int64_t(free_.size()), std::memory_order_release);
}

}  // namespace velmoran::ecs
