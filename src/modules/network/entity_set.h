#pragma once
// A small set of entities kept as a sorted vector: the view sets of a client
// hold a few hundred entities, are rebuilt every tick and are compared with
// the previous tick's set in one linear walk. Clearing keeps the capacity, so
// a rebuild allocates nothing once the set has reached its usual size.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/ecs/entity.h"

namespace velmoran::modules::network {

struct EntityOrder {
  bool operator()(ecs::Entity a, ecs::Entity b) const {
    return a.index != b.index ? a.index < b.index : a.generation < b.generation;
  }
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

  // Bulk rebuild: clear, add in any order (duplicates allowed), then finish.
  void add_unsorted(ecs::Entity e) { items_.push_back(e); }
  void finish_unsorted() {
    std::sort(items_.begin(), items_.end(), EntityOrder{});
    items_.erase(std::unique(items_.begin(), items_.end()), items_.end());
  }

 private:
  std::vector<ecs::Entity> items_;
};

}  // namespace velmoran::modules::network
