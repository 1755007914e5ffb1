#include "modules/hierarchy/systems/hierachy.h"

#include <algorithm>
#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::hierarchy {

void HierarchySystem::setup(ecs::World& world) {
  if (!world.has_resource<ChildToParentMap>()) world.insert_resource(ChildToParentMap{});
  child_reader_ = world.write<ChildComponent>().register_reader();
  parent_reader_ = world.write<ParentComponent>().register_reader();
}

void HierarchySystem::handle_parents(ecs::World& world) {
  auto& parents = world.write<ParentComponent>();
  const auto& children = world.write<ChildComponent>();
  parent_changes_.collect(parents.read_events(parent_reader_));

  parent_changes_.removed.for_each([&](std::uint32_t index) {
    auto it = registered_parents_.find(index);
    if (it == registered_parents_.end()) return;
    const ecs::Entity parent = it->second;
    registered_parents_.erase(it);
    children.mask().for_each([&](std::uint32_t child_index) {
      const ecs::Entity child = world.entities().at(child_index);
      const ChildComponent* link = children.get(child);
      if (link && link->parent == parent) world.delete_entity(child);
    });
  });
  parent_changes_.inserted.for_each([&](std::uint32_t index) {
    const ecs::Entity entity = world.entities().at(index);
    if (world.is_alive(entity)) registered_parents_[index] = entity;
  });
}

void HierarchySystem::handle_children(ecs::World& world) {
  auto& children = world.write<ChildComponent>();
  auto& parents = world.write<ParentComponent>();
  auto& map = world.fetch_mut<ChildToParentMap>();
  child_changes_.collect(children.read_events(child_reader_));

  child_changes_.removed.for_each([&](std::uint32_t index) {
    auto child_it = registered_children_.find(index);
    if (child_it == registered_children_.end()) return;
    const ecs::Entity child = child_it->second;
    registered_children_.erase(child_it);
    auto parent_it = map.parents.find(index);
    if (parent_it == map.parents.end()) return;
    const ecs::Entity parent = parent_it->second;
    map.parents.erase(parent_it);
    const bool parent_alive = world.is_alive(parent);
    if (ParentComponent* list = parent_alive ? parents.get_mut(parent) : nullptr) {
      auto pos = std::find(list->children.begin(), list->children.end(), child);
      if (pos != list->children.end()) list->children.erase(pos);
    }
    auto id_it = child_ids_.find(index);
    if (id_it == child_ids_.end()) return;
    protos::ReplicateChildRemoved removed;
    removed.id = id_it->second;
    child_ids_.erase(id_it);
    if (auto* network = parent_alive ? world.get_mut<network::NetworkComponent>(parent) : nullptr) {
      network::queue_message(*network, std::move(removed));
    }
  });

  child_changes_.inserted.for_each([&](std::uint32_t index) {
    const ecs::Entity child = world.entities().at(index);
    const ChildComponent* link = children.get(child);
    if (!link) return;
    const ecs::Entity parent = link->parent;
    ParentComponent* list = world.is_alive(parent) ? parents.get_mut(parent) : nullptr;
    if (!list) return;
    registered_children_[index] = child;
    map.parents[index] = parent;
    list->children.push_back(child);
    const auto* id = world.get<id::IdComponent>(child);
    if (!id) return;
    child_ids_[index] = id->id;
    const auto* type = world.get<entities::EntityTypeComponent>(child);
    auto* network = world.get_mut<network::NetworkComponent>(parent);
    if (type && network) {
      protos::ReplicateChildAdded added;
      added.id = id->id;
      added.ty = static_cast<std::uint32_t>(type->kind);
      network::queue_message(*network, std::move(added));
    }
  });
}

void HierarchySystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    handle_parents(world);
    handle_children(world);
  });
}

}  // namespace velmoran::modules::hierarchy
