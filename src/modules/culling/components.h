#pragma once
// Culling's records: the marker of a frozen entity, and the entities shown to
// at least one client in the current tick.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"

namespace velmoran::modules::culling {

// Present while culling keeps the entity frozen: nobody has seen it for
// longer than its timeout, its input is cleared and its body static.
struct CullingMarker {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// World resource: replication refills it after building the view lists,
// culling reads it in the same tick. Refilled every tick with every client's
// view (a thousand clients insert a few hundred thousand times, mostly
// entities already in), so it is a table by entity index stamped with the
// fill it belongs to: clearing is one increment and an insert never allocates
// once the table covers the world's indices.
class CullingVisibleEntities {
 public:
  void clear() {
    size_ = 0;
    if (++fill_ == 0) {  // wrapped: no old stamp may look current
      slots_.assign(slots_.size(), Slot{});
      fill_ = 1;
    }
  }
  void insert(ecs::Entity entity) {
    if (entity.index >= slots_.size()) slots_.resize(static_cast<std::size_t>(entity.index) + 1);
    Slot& slot = slots_[entity.index];
    if (slot.fill == fill_ && slot.generation == entity.generation) return;
    // One entity per index is alive at a time: another generation replaces.
    if (slot.fill != fill_) ++size_;
    slot = Slot{fill_, entity.generation};
  }
  bool contains(ecs::Entity entity) const {
    return entity.index < slots_.size() && slots_[entity.index].fill == fill_ &&
           slots_[entity.index].generation == entity.generation;
  }
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::uint32_t fill = 0;
    std::int32_t generation = 0;
  };
  std::vector<Slot> slots_;
  std::uint32_t fill_ = 1;
  std::size_t size_ = 0;
};

}  // namespace velmoran::modules::culling
