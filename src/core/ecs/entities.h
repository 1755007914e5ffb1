#pragma once
// The entity allocator.
//
// Creation and deletion are safe from any thread at any time, so systems
// running side by side may create and delete entities without declaring
// anything:
//   - create() hands out a handle that is alive at once ("create now, add
//     components now if you may write the storage, or lazily otherwise").
//     It costs one atomic step: it takes an index freed at an earlier
//     maintenance (most recently freed first) or a never-used index.
//   - destroy() only records the request. The entity stays alive, readable and
//     joinable until the world's maintenance, where it dies, its components are
//     removed and its index becomes free for reuse with the next generation.
//   - is_alive() is a few plain reads and safe beside both.
// The set of live entities used by joins (mask()) is the one of the last
// maintenance: entities created since are alive and have their components,
// but a join over the entities themselves finds them from the next
// maintenance on.
//
// Indices run from 0 to kMaxEntityIndex; create() throws std::length_error
// when that space is used up (about four billion live entities, far beyond
// what memory allows, so in practice a runaway loop).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/ecs/bitset.h"
#include "core/ecs/entity.h"

namespace velmoran::ecs {

class Entities {
 public:
  Entities();
  ~Entities();
  Entities(const Entities&) = delete;
  Entities& operator=(const Entities&) = delete;

  // Thread-safe. A new live entity.
  Entity create();

  // Thread-safe. The entity dies at the next maintenance. A dead or unknown
  // handle, or a second request for the same entity, is ignored.
  void destroy(Entity e);

  // Thread-safe. True from create() until the maintenance after destroy().
  bool is_alive(Entity e) const {
    const std::uint32_t i = e.index;
    if (i < generation_.size()) {
      if (alive_.contains(i)) return generation_[i] == e.generation;
      return raised(i) && e.generation == next_generation(generation_[i]);
    }
    return i < next_fresh_.load(std::memory_order_acquire) && e.generation == 1;
  }

  // Thread-safe. Asks the processor to bring in the generation is_alive()
  // compares for `e`, for walks that know their next entities ahead of use.
  void prefetch(Entity e) const {
    if (e.index < generation_.size()) __builtin_prefetch(generation_.data() + e.index);
  }

  // Thread-safe. True from destroy() until the maintenance that ends the
  // entity: still alive, but already on its way out.
  bool is_dying(Entity e) const;

  // The live entity at `index` (its current generation), or the null handle
  // {0, 0} when no live entity has that index.
  Entity at(std::uint32_t index) const;

  // Live entities as of the last maintenance (for joins).
  const BitSet& mask() const { return alive_; }
  // Generation of the entity at an index of mask() (for joins).
  std::int32_t generation_at(std::uint32_t index) const { return generation_[index]; }
  const std::int32_t* generations() const { return generation_.data(); }

  // Number of live entities as of the last maintenance.
  std::size_t alive_count() const { return alive_count_; }

  // Exclusive. Makes creations and deletions since the last call take effect
  // and adds the indices of the entities that died now to `deleted`.
  void maintain(BitSet& deleted);

 private:
  bool raised(std::uint32_t i) const {
    return (raised_[i >> 6].load(std::memory_order_acquire) >> (i & 63)) & 1;
  }
  void ensure_capacity();
  void kill_index(std::uint32_t i, BitSet& deleted);

  // Generation of the current (alive) or last (dead) occupant of each index
  // handed out before the last maintenance.
  std::vector<std::int32_t> generation_;
  BitSet alive_;
  std::size_t alive_count_ = 0;

  // Indices free for reuse; create() takes from the top (free_top_ - 1).
  std::vector<std::uint32_t> free_;
  std::atomic<std::int64_t> free_top_{0};
  // Bit per index < generation_.size(): reused by create() since the last maintenance.
  std::unique_ptr<std::atomic<std::uint64_t>[]> raised_;
  std::size_t raised_words_ = 0;
  // First index never handed out.
  std::atomic<std::uint64_t> next_fresh_{0};

  // Bit per index < generation_.size(): its live occupant is to die. An
  // index names one live entity for the whole tick, so the bit is enough.
  std::unique_ptr<std::atomic<std::uint64_t>[]> kill_;
  std::atomic<bool> any_kill_{false};
  // Deletions of entities created in this tick at never-used indices.
  mutable std::mutex kill_lock_;
  std::vector<Entity> killed_;
};

}  // namespace velmoran::ecs
