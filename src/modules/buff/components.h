#pragma once
// Timed effects on an entity ("speed", "bleed", "nodamage", ...). The active
// buffs live in one slot per kind; three parallel lists (kinds, remaining and
// total seconds rounded up) mirror them for replication and are rebuilt
// whenever the set of buffs changes.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"
#include "utils/expected.h"

namespace velmoran::modules::buff {

enum class BuffKind : std::uint8_t {
  StopRadiation = 0,
  Fire = 1,
  FastBuild = 2,
  Experience = 3,
  Stamina = 4,
  Drop = 5,
  Gather = 6,
  Regeneration = 7,
  RangedDamage = 8,
  FireResist = 9,
  Slowdown = 10,
  Resist = 11,
  Drunk = 12,
  Speed = 13,
  HighDamage = 14,
  Bleed = 15,
  NoTraps = 16,
  NoEnvironmentEffects = 17,
  NoDamage = 18,
  Radiation = 19,
  Smoke = 20,
  Hot = 21,
  Cold = 22,
  StrongSlowdown = 23,
};

inline constexpr std::size_t kBuffKindCount = 24;

// The names content uses for the kinds, indexed by the kind's value.
inline constexpr std::array<std::string_view, kBuffKindCount> kBuffKindNames = {
    "stopradiation", "fire",      "fastbuild", "experience", "stamina",  "drop",
    "gather",        "regeneration", "rangeddamage", "fireresist", "slowdown", "resist",
    "drunk",         "speed",     "highdamage", "bleed",     "notraps",  "noenvironmenteffects",
    "nodamage",      "radiation", "smoke",     "hot",        "cold",     "strongslowdown",
};

// The kind of that exact name (letter case counts); "no match" for any other text.
Expected<BuffKind> parse_buff_kind(std::string_view text);

struct BuffTime {
  double total = 0.0;      // seconds
  double remaining = 0.0;  // seconds
};

// The active buffs: one slot per kind, visited in kind order.
class BuffSlots {
 public:
  class Iterator {
   public:
    using value_type = std::pair<BuffKind, const BuffTime&>;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const BuffSlots* slots, std::uint32_t rest) : slots_(slots), rest_(rest) {}
    value_type operator*() const {
      const auto index = static_cast<std::size_t>(std::countr_zero(rest_));
      return {static_cast<BuffKind>(index), slots_->times_[index]};
    }
    Iterator& operator++() {
      rest_ &= rest_ - 1;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return rest_ == other.rest_; }

   private:
    const BuffSlots* slots_ = nullptr;
    std::uint32_t rest_ = 0;  // kinds not visited yet, one bit each
  };

  Iterator begin() const { return {this, present_}; }
  Iterator end() const { return {this, 0}; }

  std::size_t size() const { return static_cast<std::size_t>(std::popcount(present_)); }
  bool empty() const { return present_ == 0; }
  bool contains(BuffKind kind) const { return index_of(kind) < kBuffKindCount && (present_ & bit(kind)) != 0; }
  std::size_t count(BuffKind kind) const { return contains(kind) ? 1 : 0; }

  // The time of a present kind; nullptr when it is absent.
  const BuffTime* find(BuffKind kind) const { return contains(kind) ? &times_[index_of(kind)] : nullptr; }
  BuffTime* find(BuffKind kind) { return contains(kind) ? &times_[index_of(kind)] : nullptr; }
  // The time of a present kind; std::out_of_range when it is absent.
  const BuffTime& at(BuffKind kind) const {
    if (!contains(kind)) throw std::out_of_range("buff kind not present");
    return times_[index_of(kind)];
  }
  BuffTime& at(BuffKind kind) { return const_cast<BuffTime&>(std::as_const(*this).at(kind)); }

  // Puts the kind in with `time`, replacing what it had; a value outside the
  // kind table is ignored (returns false).
  bool put(BuffKind kind, BuffTime time) {
    if (index_of(kind) >= kBuffKindCount) return false;
    times_[index_of(kind)] = time;
    present_ |= bit(kind);
    return true;
  }
  // Takes the kind out; false when it was absent.
  bool erase(BuffKind kind) {
    if (!contains(kind)) return false;
    present_ &= ~bit(kind);
    times_[index_of(kind)] = {};
    return true;
  }
  void clear() {
    present_ = 0;
    times_ = {};
  }

  // Visits every present kind with a writable time, in kind order.
  template <class F>
  void for_each_mut(F&& f) {
    for (std::uint32_t rest = present_; rest != 0; rest &= rest - 1) {
      const auto index = static_cast<std::size_t>(std::countr_zero(rest));
      f(static_cast<BuffKind>(index), times_[index]);
    }
  }

 private:
  static std::size_t index_of(BuffKind kind) { return static_cast<std::size_t>(kind); }
  static std::uint32_t bit(BuffKind kind) { return std::uint32_t{1} << index_of(kind); }

  std::array<BuffTime, kBuffKindCount> times_{};
  std::uint32_t present_ = 0;  // one bit per kind
};

struct BuffComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // Position i of the three lists describes one buff, in kind order.
  ReplicatedField<std::vector<BuffKind>> replicated_buffs;
  ReplicatedField<std::vector<std::int32_t>> replicated_timeouts;
  ReplicatedField<std::vector<std::int32_t>> replicated_max_timeouts;
  // At most one entry per kind.
  BuffSlots buffs;
};

inline bool has_buff(const BuffComponent& component, BuffKind kind) { return component.buffs.contains(kind); }

// Adds the buff for `seconds`; a kind already present keeps the larger of its
// old and the new time, for the remaining and the total time each, so a
// shorter buff never shortens a running one. Rebuilds the replicated lists.
void add_buff(BuffComponent& component, BuffKind kind, double seconds);

// Runs every buff down by `elapsed` seconds. Buffs whose remaining time
// reaches 0 or less are removed and all three lists rebuilt; otherwise only
// the remaining-seconds list is rebuilt, and flagged when a whole second
// changed. An entity with no buffs keeps its lists as they are.
void tick_buffs(BuffComponent& component, double elapsed);

// Rebuilds the three replicated lists from `buffs` and flags them for replication.
void rebuild_buff_lists(BuffComponent& component);

}  // namespace velmoran::modules::buff
