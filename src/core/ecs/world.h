#pragma once
// The world: the entity allocator, one storage per registered component kind,
// the type-keyed resources and the deferred-update queue.
//
// Threads: the world itself has no lock. During a dispatch, systems running
// side by side touch only what they declared (dispatcher.h): storages and
// resources they read through the const accessors, and the ones they write.
// Beyond that, entity creation and deletion (create_entity, delete_entity,
// is_alive) and pushing to lazy() are safe from any thread. Registering
// storages, inserting or removing resources and maintain() need exclusive
// access (the game loop's own phases, the world set-up, deferred updates).
//
//   ecs::World world;
//   world.register_component<Position>();
//   world.insert_resource(Time{});
//   ecs::Entity e = world.create_entity();
//   world.write<Position>().insert(e, Position{1, 2});
//   world.maintain();
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ecs/bitset.h"
#include "core/ecs/component.h"
#include "core/ecs/entities.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/join.h"
#include "core/ecs/lazy_update.h"
#include "core/ecs/storage.h"

namespace velmoran::ecs {

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- entities (thread-safe) ----
  Entity create_entity() { return entities_.create(); }
  // The entity dies at the next maintain(); until then it stays alive and
  // keeps its components.
  void delete_entity(Entity e) { entities_.destroy(e); }
  bool is_alive(Entity e) const { return entities_.is_alive(e); }
  // Deleted in this tick: alive until the next maintain(), then gone.
  bool is_dying(Entity e) const { return entities_.is_dying(e); }
  const Entities& entities() const { return entities_; }

  // ---- component storages ----
  // Creates the storage of T unless it exists (exclusive).
  template <Component T>
  Storage<T>& register_component() {
    const std::uint32_t k = type_index<T>();
    if (!storages_[k]) {
      storages_[k] = std::make_unique<Storage<T>>(&entities_);
      occupancy_[k].store(1, std::memory_order_relaxed);
      storages_[k]->occupancy_ = &occupancy_[k];
      storage_order_.push_back(storages_[k].get());
      if constexpr (Storage<T>::tracked) tracked_order_.push_back(storages_[k].get());
    }
    return static_cast<Storage<T>&>(*storages_[k]);
  }
  template <Component T>
  bool has_storage() const {
    return storages_[type_index<T>()] != nullptr;
  }
  // The storage of T; throws std::logic_error when T was never registered.
  template <Component T>
  const Storage<T>& read() const {
    return static_cast<const Storage<T>&>(storage_base(type_index<T>(), type_name<T>()));
  }
  template <Component T>
  Storage<T>& write() {
    return static_cast<Storage<T>&>(storage_base(type_index<T>(), type_name<T>()));
  }

  // Shortcuts on one entity's component.
  template <Component T>
  bool insert(Entity e, T value) {
    return write<T>().insert(e, std::move(value));
  }
  template <Component T>
  std::optional<T> remove(Entity e) {
    return write<T>().remove(e);
  }
  template <Component T>
  const T* get(Entity e) const {
    return read<T>().get(e);
  }
  template <Component T>
  T* get_mut(Entity e) {
    return write<T>().get_mut(e);
  }
  template <Component T>
  bool has(Entity e) const {
    return read<T>().contains(e);
  }

  // ---- resources: one value per type ----
  // Inserts or replaces; returns the stored value.
  template <class R>
  R& insert_resource(R value) {
    const std::uint32_t k = type_index<R>();
    auto box = std::make_unique<ResourceBox<R>>(std::move(value));
    R& out = box->value;
    resources_[k] = std::move(box);
    return out;
  }
  template <class R>
  bool has_resource() const {
    return try_fetch<R>() != nullptr;
  }
  // Throws std::logic_error when the resource is absent.
  template <class R>
  const R& fetch() const {
    const R* r = try_fetch<R>();
    if (!r) missing_resource(type_name<R>());
    return *r;
  }
  template <class R>
  R& fetch_mut() {
    R* r = try_fetch_mut<R>();
    if (!r) missing_resource(type_name<R>());
    return *r;
  }
  template <class R>
  const R* try_fetch() const {
    const ResourceBase* box = resources_[type_index<R>()].get();
    if (!box) return nullptr;
    return &static_cast<const ResourceBox<R>&>(*box).value;
  }
  template <class R>
  R* try_fetch_mut() {
    return const_cast<R*>(std::as_const(*this).try_fetch<R>());
  }
  // Takes the resource out of the world.
  template <class R>
  std::optional<R> remove_resource() {
    R* r = try_fetch_mut<R>();
    if (!r) return std::nullopt;
    std::optional<R> out(std::move(*r));
    resources_[type_index<R>()].reset();
    return out;
  }

  // ---- deferred updates (thread-safe push) ----
  LazyUpdate& lazy() const { return lazy_; }

  // ---- maintenance (exclusive) ----
  // In this order:
  //   1. creations and deletions since the last maintenance take effect; every
  //      component of a dying entity is removed ("removed" events, ascending
  //      index per storage) and its index becomes free;
  //   2. the deferred-update queue runs until empty (oldest first, including
  //      updates pushed while it runs);
  //   3. entities deleted by those updates die as in step 1, so nothing
  //      deleted during a tick survives its maintenance;
  //   4. change channels drop the events all their readers have read.
  void maintain();

  // The storages in registration order (for diagnostics and tests).
  const std::vector<StorageBase*>& storages() const { return storage_order_; }
  // The storage of a type number, or nullptr when none is registered.
  const StorageBase* storage_at(std::uint32_t type) const { return storages_[type].get(); }
  // The occupancy byte of the storage of that kind (StorageBase::occupancy_),
  // looked up by type number in the world's table.
  std::atomic<std::uint8_t>& occupancy_at(std::uint32_t type) const { return occupancy_[type]; }
  // Whether the resource of a type number is an event channel with an event
  // some reader has not read; false when it is absent or not a channel.
  bool channel_holds_events(std::uint32_t type) const {
    const ResourceBase* box = resources_[type].get();
    return box != nullptr && box->holds_events != nullptr && box->holds_events(*box);
  }

 private:
  struct ResourceBase {
    virtual ~ResourceBase() = default;
    // Set for event channels only: whether one has an unread event.
    bool (*holds_events)(const ResourceBase&) = nullptr;
  };
  template <class R>
  struct ResourceBox final : ResourceBase {
    explicit ResourceBox(R&& v) : value(std::move(v)) {
      if constexpr (requires { typename R::Event; value.has_unread(); }) {
        holds_events = [](const ResourceBase& box) { return static_cast<const ResourceBox&>(box).value.has_unread(); };
      }
    }
    R value;
  };

  StorageBase& storage_base(std::uint32_t k, std::string_view name) const {
    StorageBase* storage = storages_[k].get();
    if (!storage) missing_storage(name);
    return *storage;
  }
  [[noreturn]] static void missing_storage(std::string_view name);
  [[noreturn]] static void missing_resource(std::string_view name);
  void kill_deleted();

  Entities entities_;
  // Storages and resources by type_index, in tables that hold every number
  // a type can get: a lookup is one load from the table, with no size to
  // compare, in the few bytes of code it costs at each of its many uses.
  std::unique_ptr<std::unique_ptr<StorageBase>[]> storages_;
  // Each storage's occupancy byte (StorageBase::occupancy_), by type_index.
  std::unique_ptr<std::atomic<std::uint8_t>[]> occupancy_;
  std::vector<StorageBase*> storage_order_;
  // The storages that announce changes, the only ones whose channels hold
  // events to drop at maintenance.
  std::vector<StorageBase*> tracked_order_;
  std::unique_ptr<std::unique_ptr<ResourceBase>[]> resources_;
  mutable LazyUpdate lazy_;
  BitSet deleted_;
};

template <class T>
void LazyUpdate::insert(Entity e, T value) {
  exec([e, v = std::move(value)](World& w) mutable { w.write<T>().insert(e, std::move(v)); });
}
template <class T>
void LazyUpdate::remove(Entity e) {
  exec([e](World& w) { w.write<T>().remove(e); });
}

}  // namespace velmoran::ecs
