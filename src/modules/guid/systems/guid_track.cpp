#include "modules/guid/systems/guid_track.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::guid {

void GUIDTrackSystem::setup(ecs::World& world) {
  if (!world.has_resource<GUIDTable>()) world.insert_resource(GUIDTable{});
  reader_ = world.write<GUIDComponent>().register_reader();
}

void GUIDTrackSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& guids = std::as_const(world.write<GUIDComponent>());
    auto& table = world.fetch_mut<GUIDTable>();
    changes_.collect(guids.read_events(reader_));
    // A removed component can't be read any more, so the text it registered
    // is taken from what this system kept; the entry goes only while it still
    // names the entity that registered it.
    changes_.removed.for_each([&](std::uint32_t index) {
      auto it = registered_by_index_.find(index);
      if (it == registered_by_index_.end()) return;
      auto entry = table.entities.find(it->second.guid);
      if (entry != table.entities.end() && entry->second == it->second.entity) table.entities.erase(entry);
      registered_by_index_.erase(it);
    });
    changes_.inserted.for_each([&](std::uint32_t index) {
      const ecs::Entity entity = world.entities().at(index);
      const GUIDComponent* component = guids.get(entity);
      if (!component) return;
      registered_by_index_[index] = Registered{entity, component->guid};
      table.entities.insert_or_assign(component->guid, entity);
    });
  });
}

}  // namespace velmoran::modules::guid
