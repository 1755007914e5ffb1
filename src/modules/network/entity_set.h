#pragma once
// A small set of entities kept as a sorted vector: the view sets of a client
// hold a few hundred entities, are rebuilt every tick in order and looked up
// by binary search. Clearing keeps the capacity, so a rebuild allocates
// nothing once the set has reached its usual size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ecs/entity.h"

namespace velmoran::modules::network {

// Ascending index, then generation, compared as one 64-bit key.
struct EntityOrder {
  static std::uint64_t key(ecs::Entity e) {
    return (std::uint64_t{e.index} << 32) | static_cast<std::uint32_t>(e.generation);
  }
  bool operator()(ecs::Entity a, ecs::Entity b) const { return key(a) < key(b); }
};

class EntitySet {
 public:
  using const_iterator = std::vector<ecs::Entity>::const_iterator;

  bool contains(ecs::Entity e) const { return std::binary_search(items_.begin(), items_.end(), e, EntityOrder{}); }
  // True when the entity was not there yet.
  bool insert(ecs::Entity e) {
    const auto at = std::lower_bound(items_.begin(), items_.end(), e, EntityOrder{});
    if (at != items_.end() && *at == e) return false;
    items_.insert(at, e);
    return true;
  }
  bool erase(ecs::Entity e) {
    const auto at = std::lower_bound(items_.begin(), items_.end(), e, EntityOrder{});
    if (at == items_.end() || !(*at == e)) return false;
    items_.erase(at);
    return true;
  }
  void clear() { items_.clear(); }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  void swap(EntitySet& other) noexcept { items_.swap(other.items_); }

  // Bulk rebuild: clear, then append in ascending order.
  void append_in_order(ecs::Entity e) { items_.push_back(e); }

 private:
  std::vector<ecs::Entity> items_;
};

}  // namespace velmoran::modules::network
