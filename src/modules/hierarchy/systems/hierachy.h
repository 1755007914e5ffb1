#pragma once
// Keeps each parent's child list in step with the ChildComponents that name
// it, and deletes the children of a parent that loses its ParentComponent or
// dies (they go at the next maintenance).
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/ecs/change_sets.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/hierarchy/components.h"

namespace velmoran::modules::hierarchy {

class HierarchySystem {
 public:
  static constexpr std::string_view name = "hierachy";
  static constexpr std::string_view timer_name = "HierarchySystem";
  using Writes = ecs::Types<ChildComponent, ParentComponent, ChildToParentMap, core::gameworld::PerfStatistics>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  void handle_parents(ecs::World& world);
  void handle_children(ecs::World& world);

  ecs::ReaderId child_reader_;
  ecs::ReaderId parent_reader_;
  ecs::ChangeSets parent_changes_;
  ecs::ChangeSets child_changes_;
  std::unordered_map<std::uint32_t, ecs::Entity> registered_parents_;
  std::unordered_map<std::uint32_t, ecs::Entity> registered_children_;
};

}  // namespace velmoran::modules::hierarchy
