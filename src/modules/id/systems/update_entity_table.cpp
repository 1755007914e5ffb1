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
    changes_.removed.for_each([&](std::uint32_t index) {
      auto it = registered_by_index_.find(index);
      if (it == registered_by_index_.end()) return;  // inserted and removed before any run saw it
      table.pending_removals.push_back(it->second);
      registered_by_index_.erase(it);
    });
    changes_.inserted.for_each([&](std::uint32_t index) {
      const ecs::Entity entity = world.entities().at(index);
      const IdComponent* component = ids.get(entity);
      if (!component) return;
      register_in_entity_table(table, component->id, entity);
      registered_by_index_[index] = entity;
    });
  });
}

}  // namespace velmoran::modules::id
