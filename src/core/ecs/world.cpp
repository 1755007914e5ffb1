/*
 * Builds, maintains and tears down the world's type-indexed tables, and turns failed lookups into
 * std::logic_error.
 */
#include "core/ecs/world.h"

#include <string>

namespace velmoran::ecs {

// make_unique value-initialises the arrays, so each pointer starts null and each occupancy byte 0
// until something is registered under that number.
World::World()
    : storages_(std::make_unique<std::unique_ptr<StorageBase>[]>(kTypeIndexLimit)),
      occupancy_(std::make_unique<std::atomic<std::uint8_t>[]>(kTypeIndexLimit)),
      resources_(std::make_unique<std::unique_ptr<ResourceBase>[]>(kTypeIndexLimit)) {}

World::~World() {
  // Storages refer to the allocator; drop them first. Both go in the order
  // their types were first used.
  storage_order_.clear();
  tracked_order_.clear();
  for (std::uint32_t k = 0; k < kTypeIndexLimit; ++k) storages_[k].reset();
  for (std::uint32_t k = 0; k < kTypeIndexLimit; ++k) resources_[k].reset();
}

void World::missing_storage(std::string_view name) {
  throw std::logic_error("component storage not registered: " + std::string(name));
}

void World::missing_resource(std::string_view name) {
  throw std::logic_error("resource not present: " + std::string(name));
}

void World::kill_deleted() {
  // Both passes of maintain() reuse this set: if index 5 is freed in the first, a deferred update
  // may give it to a new entity, whose components a leftover bit would remove in the second.
  deleted_.clear();
  entities_.maintain(deleted_);
  if (deleted_.empty()) return;
  for (StorageBase* s : storage_order_) s->remove_indices(deleted_);
}

void World::maintain() {
  kill_deleted();
  lazy_.run(*this);
  kill_deleted();
  for (StorageBase* s : tracked_order_) s->trim_events();
}

}  // namespace velmoran::ecs
