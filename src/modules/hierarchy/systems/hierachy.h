#pragma once
// Keeps each parent's child list in step with the ChildComponents that name
// it, and deletes the children of a parent that loses its ParentComponent or
// dies (they go at the next maintenance). A parent with a client connection
// is told which children (by id and kind) it gained and lost.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/ecs/change_sets.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::hierarchy {

class HierarchySystem {
 public:
  static constexpr std::string_view name = "hierachy";
  static constexpr std::string_view timer_name = "HierarchySystem";
  using Reads = ecs::Types<id::IdComponent, entities::EntityTypeComponent>;
  using Writes = ecs::Types<ChildComponent, ParentComponent, ChildToParentMap, network::NetworkComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ChildComponent, ParentComponent>;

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
  // The id of each registered child that had one, by the child's index.
  std::unordered_map<std::uint32_t, std::uint64_t> child_ids_;
};

}  // namespace velmoran::modules::hierarchy
