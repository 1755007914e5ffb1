#pragma once
// Per-run flags on entities (attackers that hit something related, that
// earned experience ...), kept by a system between runs so that marking
// allocates nothing once warm. `next_run` clears every mark at once.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"

namespace velmoran::modules::damage {

class EntityMarks {
 public:
  void next_run() {
    ++run_;
    others_.clear();
  }

  void mark(ecs::Entity e, std::uint8_t bits) { flags(e) |= bits; }
  std::uint8_t marks(ecs::Entity e) const {
    if (e.index < slots_.size()) {
      const Slot& slot = slots_[e.index];
      if (slot.run == run_ && slot.entity == e) return slot.bits;
    }
    for (const auto& [other, bits] : others_) {
      if (other == e) return bits;
    }
    return 0;
  }

 private:
  struct Slot {
    std::uint32_t run = 0;
    ecs::Entity entity;
    std::uint8_t bits = 0;
  };

  std::uint8_t& flags(ecs::Entity e) {
    if (e.index >= slots_.size()) slots_.resize(static_cast<std::size_t>(e.index) + 1);
    Slot& slot = slots_[e.index];
    if (slot.run != run_) slot = Slot{run_, e, 0};
    if (slot.entity == e) return slot.bits;
    // Another entity of the same index (one dead, one alive) in one run.
    for (auto& [other, bits] : others_) {
      if (other == e) return bits;
    }
    return others_.emplace_back(e, 0).second;
  }

  std::vector<Slot> slots_;
  std::vector<std::pair<ecs::Entity, std::uint8_t>> others_;
  std::uint32_t run_ = 1;
};

}  // namespace velmoran::modules::damage
