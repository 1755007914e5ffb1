#pragma once
// The world resources of the game loop: the tick clock (`Time`, `TimeStep`)
// and the measurements of each tick (`PerfStatistics`, `MemoryStatistics`,
// `Health`, `FrameDropStatistics`), with the per-system run timer.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utils/text_hash.h"

namespace velmoran::core::gameworld {

// Seconds of the last tick and of all ticks so far.
struct Time {
  double delta = 0.0;
  double total = 0.0;
};

// The frame period and the fixed step, both 1 / `server.fps` seconds.
struct TimeStep {
  float period = 0.05f;
  float fixed_step = 0.05f;
};

inline constexpr std::int32_t kDefaultFps = 20;

struct TimingRecord {
  std::string name;
  std::uint64_t elapsed_ns = 0;
};


// The records of one tick by timer name, read like a map of name to record.
// Every system records itself every tick, so the records are kept across
// ticks: `clear` only ends the tick, and a name recorded again reuses its
// slot. A call site that keeps a Hint (timed_run does) finds its slot
// without hashing the name, so a steady tick neither allocates nor hashes.
// What a tick writes and the readers walk (the tick and the time of each
// slot) lies in one small array in the order the names were first recorded,
// which is the order the systems run in; the names lie apart and are read
// only by those who ask for them.
class TimingRecords {
  struct Entry;

 public:
  using value_type = std::pair<const std::string, TimingRecord>;

  // What one call site of a timer remembers of the slot it recorded last,
  // so that its next record goes straight to it.
  struct Hint {
    std::uint64_t records = 0;
    const char* name = nullptr;
    std::size_t size = 0;
    std::size_t slot = 0;
  };

  TimingRecords();
  TimingRecords(TimingRecords&& other) noexcept;
  TimingRecords& operator=(TimingRecords&& other) noexcept;
  TimingRecords(const TimingRecords&) = delete;
  TimingRecords& operator=(const TimingRecords&) = delete;
  ~TimingRecords() = default;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TimingRecords::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    const_iterator() = default;
    reference operator*() const { return owner_->kv_at(at_); }
    pointer operator->() const { return &owner_->kv_at(at_); }
    const_iterator& operator++() {
      ++at_;
      skip_stale();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    // The record's place among all names this instance has seen: it stays
    // the name's for the instance's life, so a reader that sums by name
    // every tick can keep its sums by slot (see `id`).
    std::size_t slot() const { return at_; }
    // The record's time, read without touching its name.
    std::uint64_t elapsed_ns() const { return owner_->times_[at_].elapsed_ns; }

   private:
    friend class TimingRecords;
    const_iterator(const TimingRecords* owner, std::size_t at) : owner_(owner), at_(at) { skip_stale(); }
    void skip_stale() {
      while (at_ < owner_->times_.size() && owner_->times_[at_].tick != owner_->tick_) ++at_;
    }
    const TimingRecords* owner_ = nullptr;
    std::size_t at_ = 0;
  };

  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, times_.size()}; }
  bool empty() const { return live_ == 0; }
  std::size_t size() const { return live_; }
  // Tells instances apart, so that slots are only compared within one.
  std::uint64_t id() const { return id_; }
  std::size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }
  bool contains(std::string_view name) const { return find(name) != end(); }
  // The record of this tick under the name, or end().
  const_iterator find(std::string_view name) const;
  // The record of this tick; throws std::out_of_range for a name not recorded in it.
  const TimingRecord& at(std::string_view name) const;

  // Stores the time under the name for this tick, replacing an earlier one.
  void put(std::string_view name, std::uint64_t elapsed_ns);
  // The same through the call site's hint: a call site that always gives
  // the same constant name finds its slot without a lookup.
  void put(std::string_view name, std::uint64_t elapsed_ns, Hint& hint);
  // The slot of the name, made when there is none: a caller that records one
  // name often may keep it (with id()) and record through put_slot.
  std::size_t slot(std::string_view name) { return slot_of(name); }
  void put_slot(std::size_t slot, std::uint64_t elapsed_ns) { record(slot, elapsed_ns); }
  // Ends the tick: the records read as none until names are recorded again.
  void clear();

 private:
  struct Time {
    std::uint64_t tick = 0;  // the tick the slot was last recorded in
    std::uint64_t elapsed_ns = 0;
  };
  struct Entry {
    // The record as readers see it; its time is brought up to date from
    // `times_` when it is read.
    mutable value_type kv;
  };
  std::size_t lookup(std::string_view name) const;  // the slot, or times_.size()
  // The slot of the name, made when there is none.
  std::size_t slot_of(std::string_view name);
  void record(std::size_t slot, std::uint64_t elapsed_ns);
  const value_type& kv_at(std::size_t slot) const;

  // The slots that calls without a hint found last, by the address of the
  // name they gave: timers name their records with constant texts, so the
  // address finds the slot again without hashing the name; the name is still
  // compared, since another text may come to lie at the same address.
  struct Recent {
    const char* name = nullptr;
    std::size_t size = std::string_view::npos;  // no name has this size: an empty entry never matches
    std::size_t slot = 0;
  };
  static constexpr std::size_t kRecent = 32;
  std::array<Recent, kRecent> recent_{};

  std::vector<Time> times_;
  // Entries never move, so the name views of `by_name_` stay valid.
  std::vector<std::unique_ptr<Entry>> entries_;
  std::unordered_map<std::string_view, std::size_t, TextHash> by_name_;
  std::uint64_t tick_ = 1;
  std::size_t live_ = 0;
  // Names this instance to the hints; a moved-from instance gets a new one.
  std::uint64_t id_ = 0;
};

// The last run time of each system and loop phase of the current tick, by timer name.
struct PerfStatistics {
  TimingRecords records;
};

// Sizes of the large tables, by key; refreshed by the game loop every tick.
struct MemoryStatistics {
  std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>> counts;

  // Sets the count; a key set before costs no allocation.
  void set(std::string_view key, std::int32_t value) {
    if (const auto it = counts.find(key); it != counts.end()) {
      it->second = value;
    } else {
      counts.emplace(std::string(key), value);
    }
  }
};

// Work time of the last ticks in whole milliseconds, oldest first.
struct Health {
  static constexpr std::size_t kCapacity = 100;
  std::deque<std::int32_t> ticks_ms;
  void push(std::int32_t ms) {
    ticks_ms.push_back(ms);
    while (ticks_ms.size() > kCapacity) ticks_ms.pop_front();
  }
};

// Ticks whose work took longer than 65 whole milliseconds.
struct FrameDropStatistics {
  std::uint64_t count = 0;
};

// The map being played: its name (`--map`) and the hash of its folder, set
// at start-up once the map folder has been hashed.
struct Map {
  std::string name;
  std::string hash;
};

inline constexpr std::int64_t kFrameDropMs = 65;
inline constexpr std::int64_t kSlowUpdateLogMs = 100;

// A running timer. The name is not copied: give a constant (a timer name
// or a literal), which outlives the timer.
struct SystemTimer {
  std::string_view name;
  std::chrono::steady_clock::time_point start;
};

SystemTimer start_system_timer(std::string_view name);
// elapsed = now - start, zero if the clock reads earlier.
TimingRecord end_system_timer(const SystemTimer& timer);
// Ends the timer and records its time under its name.
void record_system_time(PerfStatistics& perf, const SystemTimer& timer);
// Stores the record under its name, replacing an earlier one of the tick.
void record_system_time(PerfStatistics& perf, TimingRecord record);
// The same by name and time: a name recorded before costs no allocation.
void record_system_time(PerfStatistics& perf, std::string_view name, std::uint64_t elapsed_ns);

}  // namespace velmoran::core::gameworld
