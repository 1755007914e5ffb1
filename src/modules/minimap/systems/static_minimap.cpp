#include "modules/minimap/systems/static_minimap.h"

#include <set>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/network/map_data_patch.h"

namespace velmoran::modules::minimap {

void StaticMinimapSystem::setup(ecs::World& world) {
  auto& statics = world.register_component<StaticMinimapComponent>();
  statics.unregister_reader(static_reader_);
  static_reader_ = statics.register_reader();
  auto& transforms = world.register_component<TransformComponent>();
  transforms.unregister_reader(transform_reader_);
  transform_reader_ = transforms.register_reader();
  ids_.clear();
}

void StaticMinimapSystem::dispose(ecs::World& world) {
  if (world.has_storage<StaticMinimapComponent>()) {
    world.write<StaticMinimapComponent>().unregister_reader(static_reader_);
  }
  if (world.has_storage<TransformComponent>()) world.write<TransformComponent>().unregister_reader(transform_reader_);
}

void StaticMinimapSystem::retire(MapDataHolder& holder, std::uint64_t id) {
  holder.entries.erase(id);
  holder.removed.insert(id);
}

void StaticMinimapSystem::refresh(ecs::World& world, MapDataHolder& holder, std::uint32_t index, bool require_move) {
  const ecs::Entity e = world.entities().at(index);
  if (e == ecs::Entity{}) return;
  const TransformComponent* transform = world.read<TransformComponent>().get(e);
  const id::IdComponent* id = world.read<id::IdComponent>().get(e);
  if (transform == nullptr || id == nullptr) return;
  if (require_move && (!world.read<StaticMinimapComponent>().contains(e) || !transform->position_changed)) return;
  if (auto it = holder.entries.find(id->id); it != holder.entries.end()) {
    it->second.x = transform->position.value.x;
    it->second.y = transform->position.value.y;
  }
  holder.updated.insert(id->id);
}

void StaticMinimapSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& statics = world.read<StaticMinimapComponent>();
    const auto& transforms = world.read<TransformComponent>();
    const auto& types = world.read<entities::EntityTypeComponent>();
    const auto& ids = world.read<id::IdComponent>();
    const ecs::Entities& all = world.entities();
    MapDataHolder& holder = world.fetch_mut<MapDataHolder>();

    const auto static_events = statics.read_events(static_reader_);
    const auto transform_events = transforms.read_events(transform_reader_);
    // Nothing came, moved or went, and no patch waits: nothing to tell.
    if (static_events.empty() && transform_events.empty() && holder.added.empty() && holder.updated.empty() &&
        holder.removed.empty()) {
      return;
    }
    static_changes_.collect(static_events);
    transform_changes_.collect(transform_events);

    // New entries, ascending index. An index still recorded for another
    // entity (or under another id) belonged to an entity that is gone: its
    // entry goes first.
    static_changes_.inserted.for_each([&](std::uint32_t index) {
      const ecs::Entity e = all.at(index);
      if (e == ecs::Entity{}) return;
      const auto* type = types.get(e);
      const auto* transform = transforms.get(e);
      const auto* id = ids.get(e);
      if (type == nullptr || transform == nullptr || id == nullptr) return;
      if (auto it = ids_.find(index); it != ids_.end() && (it->second.entity != e || it->second.id != id->id)) {
        retire(holder, it->second.id);
      }
      ids_[index] = Recorded{e, id->id};
      holder.entries[id->id] =
          MapPoint{transform->position.value.x, transform->position.value.y, entities::entity_type_code(type->kind)};
      holder.added.insert(id->id);
    });

    static_changes_.modified.for_each([&](std::uint32_t index) { refresh(world, holder, index, false); });
    transform_changes_.modified.for_each([&](std::uint32_t index) { refresh(world, holder, index, true); });

    // Removals: an entry stays only while the entity it was made for is alive
    // and still on the layer (a removal followed by a new insertion for the
    // same entity keeps it).
    static_changes_.removed.for_each([&](std::uint32_t index) {
      auto it = ids_.find(index);
      if (it == ids_.end()) return;
      if (statics.contains(it->second.entity)) return;
      retire(holder, it->second.id);
      ids_.erase(it);
    });

    if (holder.added.empty() && holder.updated.empty() && holder.removed.empty()) return;
    const auto& codec = world.fetch<network::NetworkCodec>().codec;
    auto& broadcasts = world.fetch_mut<network::NetworkBroadcastQueue>();
    const std::pair<protos::MapDataPatch_PatchType, std::set<std::uint64_t>*> patches[] = {
        {protos::MapDataPatch_PatchType::ADDED, &holder.added},
        {protos::MapDataPatch_PatchType::UPDATED, &holder.updated},
        {protos::MapDataPatch_PatchType::REMOVED, &holder.removed},
    };
    for (const auto& [type, ids_of_patch] : patches) {
      if (ids_of_patch->empty()) continue;
      broadcasts.push_frame(network::BroadcastToAll{},
                            network::build_map_data_patch(holder, type, *ids_of_patch, codec));
    }
    for (const auto& [type, ids_of_patch] : patches) ids_of_patch->clear();
  });
}

}  // namespace velmoran::modules::minimap
