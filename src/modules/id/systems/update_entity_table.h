#pragma once
// Keeps the EntityTable in step with the IdComponent storage: registers
// entities whose IdComponent was inserted and queues those whose IdComponent
// went away (the game loop takes them out after the maintenance).
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ecs/change_sets.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"

namespace velmoran::modules::id {

class UpdateEntityTableSystem {
 public:
  static constexpr std::string_view name = "update_entity_table";
  static constexpr std::string_view timer_name = "UpdateEntityTableSystem";
  using Reads = ecs::Types<IdComponent>;
  using Writes = ecs::Types<EntityTable, core::gameworld::PerfStatistics>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  ecs::ReaderId reader_;
  ecs::ChangeSets changes_;
  // The entity and id registered at each index.
  std::unordered_map<std::uint32_t, TableEntry> registered_by_index_;
  // Removals found in the current run, before they are queued in the table.
  std::vector<TableEntry> queued_;
};

}  // namespace velmoran::modules::id
