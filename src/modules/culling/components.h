#pragma once
// Culling's records: the marker of a frozen entity, and the entities shown to
// at least one client in the current tick.
#include <unordered_set>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"

namespace velmoran::modules::culling {

// Present while culling keeps the entity frozen: nobody has seen it for
// longer than its timeout, its input is cleared and its body static.
struct CullingMarker {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// World resource: replication refills it after building the view lists,
// culling reads it in the same tick.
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
