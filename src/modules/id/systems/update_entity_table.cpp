#include "modules/id/systems/update_entity_table.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::id {

void UpdateEntityTableSystem::setup(ecs::World& world) {
  if (!world.has_resource<EntityTable>()) world.insert_resource(EntityTable{});
  reader_ = world.write<IdComponent>().register_reader();
}

void UpdateEntityTableSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& ids = world.read<IdComponent>();
    auto& table = world.fetch_mut<EntityTable>();
    changes_.collect(ids.read_events(reader_));
    queued_.clear();
    changes_.removed.for_each([&](std::uint32_t index) {
      auto it = registered_by_index_.find(index);
      if (it == registered_by_index_.end()) return;  // inserted and removed before any run saw it
      queued_.push_back(it->second);
      registered_by_index_.erase(it);
    });
    changes_.inserted.for_each([&](std::uint32_t index) {
      const ecs::Entity entity = world.entities().at(index);
      const IdComponent* component = ids.get(entity);
      if (!component) return;
      register_in_entity_table(table, component->id, entity);
      registered_by_index_[index] = {entity, component->id};
    });
    // An IdComponent taken off and put back between two runs registers the
    // entity again; with the same id its queued removal would take out the
    // entries just made, so it is dropped. Under another id the removal stays
    // and takes out only the old id.
    for (const TableEntry& removal : queued_) {
      auto again = registered_by_index_.find(removal.entity.index);
      if (again != registered_by_index_.end() && again->second.entity == removal.entity &&
          again->second.id == removal.id) {
        continue;
      }
      table.pending_removals.push_back(removal);
    }
  });
}

}  // namespace velmoran::modules::id
