#include "modules/id/entity_table.h"

#include "utils/log.h"

namespace velmoran::modules::id {
namespace {
constexpr std::string_view kEntityTableLogTarget = "velmoran::modules::id::entity_table";
}

void register_in_entity_table(EntityTable& table, std::uint64_t id, ecs::Entity entity) {
  table.entity_to_id.insert_or_assign(entity, id);
  table.id_to_entity.insert_or_assign(id, entity);
  VLOG_TRACE(kEntityTableLogTarget, "[EntityTable] Entity registered in the table: {} {}", entity, id);
}

void remove_dead_from_entity_table(EntityTable& table) {
  std::vector<TableEntry> pending;
  pending.swap(table.pending_removals);
  for (const auto& [entity, id] : pending) {
    const auto held = table.entity_to_id.find(entity);
    if (!held) continue;
    const bool registered_again = *held != id;
    if (!registered_again) table.entity_to_id.erase(entity);
    if (auto rev = table.id_to_entity.find(id); rev != table.id_to_entity.end() && rev->second == entity) {
      table.id_to_entity.erase(rev);
    }
    if (registered_again) continue;
    VLOG_TRACE(kEntityTableLogTarget, "[EntityTable] Entity removed from the table: {}", entity);
  }
}

std::vector<ecs::Entity> collect_minimap_entities(std::vector<std::uint64_t> ids, const EntityTable& table) {
  std::vector<ecs::Entity> out;
  out.reserve(ids.size());
  for (std::uint64_t id : ids) {
    if (auto e = table.entity_of(id)) out.push_back(*e);
  }
  return out;
}

}  // namespace velmoran::modules::id
