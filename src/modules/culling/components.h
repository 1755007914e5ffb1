#pragma once
// The entities shown to at least one client in the current tick: replication
// refills it after building the view lists, culling reads it in the same tick.
#include <unordered_set>

#include "core/ecs/entity.h"

namespace velmoran::modules::culling {

// World resource.
class CullingVisibleEntities {
 public:
  void clear() { entities_.clear(); }
  void insert(ecs::Entity entity) { entities_.insert(entity); }
  bool contains(ecs::Entity entity) const { return entities_.contains(entity); }
  std::size_t size() const { return entities_.size(); }

 private:
  std::unordered_set<ecs::Entity, ecs::EntityHash> entities_;
};

}  // namespace velmoran::modules::culling
