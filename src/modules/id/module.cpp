/*
 * Plugs the entity table into the game world as one `WorldModule` made of callbacks.
 * `UpdateEntityTableSystem` creates the table in its setup and queues removals as it runs; the
 * maintenance hook applies them. Both hooks fetch the table with a try, so a world without one
 * passes through them unchanged.
 */
#include "modules/id/module.h"

#include "core/gameworld/system_registry.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/id/systems/update_entity_table.h"

namespace velmoran::modules::id {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"IdComponent", &core::gameworld::register_kind<IdComponent>},
};

void record_entity_table_stats(const ecs::World& world, core::gameworld::MemoryStatistics& stats) {
  const auto* table = world.try_fetch<EntityTable>();
  if (!table) return;
  stats.set("entity_table:count", static_cast<std::int32_t>(table->entity_to_id.size()));
  stats.set("entity_table:rev_count", static_cast<std::int32_t>(table->id_to_entity.size()));
}

// Until this has run, a lookup by id can still return an entity whose removal is already queued.
void remove_dead_entities(ecs::World& world) {
  if (auto* table = world.try_fetch_mut<EntityTable>()) remove_dead_from_entity_table(*table);
}

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<UpdateEntityTableSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "id",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .record_memory = record_entity_table_stats,
          .after_maintain = remove_dead_entities};
}

}  // namespace velmoran::modules::id
