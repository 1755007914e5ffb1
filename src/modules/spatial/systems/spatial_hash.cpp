/*
 * Keeps the spatial hash in step with the transforms by replaying the storage's change events on
 * every run. Setup creates the hash and an event reader, run applies removals, then insertions,
 * then moves, and dispose gives the reader back. The index map must change together with the hash.
 */
#include "modules/spatial/systems/spatial_hash.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::spatial {

void SpatialHashSystem::setup(ecs::World& world) {
  auto& transforms = world.register_component<TransformComponent>();
  world.insert_resource(make_game_spatial_hash());
  // A repeated setup drops its earlier reader before taking a new one; the map is cleared because
  // the new hash starts empty.
  transforms.unregister_reader(reader_id_);
  reader_id_ = transforms.register_reader();
  registered_by_index_.clear();
}

void SpatialHashSystem::dispose(ecs::World& world) {
  if (world.has_storage<TransformComponent>()) world.write<TransformComponent>().unregister_reader(reader_id_);
}

void SpatialHashSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& transforms = world.write<TransformComponent>();
    SpatialHash& hash = world.fetch_mut<SpatialHash>();
    const ecs::Entities& entities = world.entities();

    changes_.collect(transforms.read_events(reader_id_));

    // These events give only an index, so the handle to take out comes from the map of what was
    // registered.
    changes_.removed.for_each([&](std::uint32_t index) {
      auto it = registered_by_index_.find(index);
      // A transform added and removed between two runs was never registered.
      if (it == registered_by_index_.end()) return;
      hash.remove(it->second);
      registered_by_index_.erase(it);
    });

    changes_.inserted.for_each([&](std::uint32_t index) {
      const ecs::Entity e = entities.at(index);
      if (e == ecs::Entity{} || !transforms.contains_index(index)) return;
      // An index still registered under an earlier handle leaves first.
      if (auto it = registered_by_index_.find(index); it != registered_by_index_.end() && it->second != e) {
        hash.remove(it->second);
      }
      hash.insert(e, transforms.ref(index).position.value);
      registered_by_index_[index] = e;
    });

    // Clearing the flag is this system's own bookkeeping, not a change others
    // need to hear about.
    const bool emitting = transforms.emit_modified();
    transforms.set_emit_modified(false);
    changes_.modified.for_each([&](std::uint32_t index) {
      if (!transforms.contains_index(index)) return;
      const ecs::Entity e = entities.at(index);
      if (e == ecs::Entity{}) return;
      TransformComponent& t = transforms.ref(index);
      // Other changes to a transform cannot alter its chunk. Even a flagged move may stay put:
      // from x 21 to 39 is chunk 2 both times.
      if (!t.position_changed) return;
      hash.update(e, t.position.value);
      t.position_changed = false;
    });
    transforms.set_emit_modified(emitting);
  });
}

}  // namespace velmoran::modules::spatial
