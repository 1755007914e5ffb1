#pragma once
// Parent and child links. Code that attaches a child gives the parent a
// ParentComponent (usually empty) and inserts a ChildComponent on the child;
// the hierarchy system keeps the parent's list in step and deletes the
// children of a parent that goes away.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::hierarchy {

struct ParentComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr bool ecs_tracked = true;
  std::vector<ecs::Entity> children;  // in the order they were attached
};

struct ChildComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr bool ecs_tracked = true;
  ecs::Entity parent;
  ReplicatedField<std::uint64_t> parent_id{};  // the parent's IdComponent id, sent to clients
};

// The parent of each registered child, by the child's entity index.
struct ChildToParentMap {
  std::unordered_map<std::uint32_t, ecs::Entity> parents;
};

}  // namespace velmoran::modules::hierarchy
