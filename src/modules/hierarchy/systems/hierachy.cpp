#include "modules/hierarchy/systems/hierachy.h"

#include <algorithm>
#include <vector>

#include "core/gameworld/system_registry.h"
#include "utils/log.h"

namespace velmoran::modules::hierarchy {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::hierarchy";

}  // namespace

void HierarchySystem::setup(ecs::World& world) {
  if (!world.has_resource<ChildToParentMap>()) world.insert_resource(ChildToParentMap{});
  child_reader_ = world.write<ChildComponent>().register_reader();
  parent_reader_ = world.write<ParentComponent>().register_reader();
  VLOG_INFO(kLogTarget,
            "[STARTUP] Child added/removed messages are not sent to clients: client connections are not part of "
            "this build yet");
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
    if (ParentComponent* list = parents.get_mut(parent)) {
      auto pos = std::find(list->children.begin(), list->children.end(), child);
      if (pos != list->children.end()) list->children.erase(pos);
    }
  });

  child_changes_.inserted.for_each([&](std::uint32_t index) {
    const ecs::Entity child = world.entities().at(index);
    const ChildComponent* link = children.get(child);
    if (!link) return;
    const ecs::Entity parent = link->parent;
    ParentComponent* list = parents.get_mut(parent);
    if (!list) return;
    registered_children_[index] = child;
    map.parents[index] = parent;
    list->children.push_back(child);
  });
}

void HierarchySystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    handle_parents(world);
    handle_children(world);
  });
}

}  // namespace velmoran::modules::hierarchy
