#include "modules/grouploader/group_spawn.h"

#include <utility>

#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/tiled/components.h"
#include "utils/log.h"

namespace velmoran {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::grouploader";

// The created entity that carries the object's id, or nothing.
std::optional<ecs::Entity> entity_of_object(const ecs::World& world, const std::vector<ecs::Entity>& created,
                                            std::uint32_t object_id) {
  const auto* objects = world.has_storage<tiled::TiledObjectComponent>() ? &world.read<tiled::TiledObjectComponent>()
                                                                          : nullptr;
  if (objects == nullptr) return std::nullopt;
  for (const ecs::Entity e : created) {
    const auto* object = objects->get(e);
    if (object != nullptr && object->object_id == object_id) return e;
  }
  return std::nullopt;
}

}  // namespace

void move_group(ObjectGroup& group, Vec2 offset) {
  for (tiled::MapObject& object : group.tilemap.objects) {
    object.x += offset.x;
    object.y += offset.y;
    // A point keeps its own position; polygon and polyline vertices are
    // offsets from the object's and move with it.
    if (object.shape.kind == tiled::ShapeKind::Point) {
      object.shape.point.x += offset.x;
      object.shape.point.y += offset.y;
    }
  }
}

std::optional<ecs::Entity> spawn_object_group(ecs::World& world, const ObjectGroup& group,
                                              const MainEntityMark& mark) {
  const auto* loader = world.try_fetch<GroupObjectLoader>();
  if (loader == nullptr || !loader->load) {
    VLOG_ERROR(kLogTarget, "A map group can't be placed: the world has no map object loader");
    return std::nullopt;
  }
  auto created = loader->load(group.tilemap, world);
  if (!created) {
    VLOG_ERROR(kLogTarget, "A map group can't be placed: {}", created.error());
    return std::nullopt;
  }
  if (!group.main_index || *group.main_index >= group.tilemap.objects.size()) return std::nullopt;
  const auto main = entity_of_object(world, *created, group.tilemap.objects[*group.main_index].id);
  if (!main || !world.is_alive(*main)) return std::nullopt;

  auto& parents = world.register_component<modules::hierarchy::ParentComponent>();
  if (!parents.contains(*main)) parents.insert(*main, modules::hierarchy::ParentComponent{});
  if (mark) mark(world, *main);

  const auto* id = world.has_storage<modules::id::IdComponent>() ? world.get<modules::id::IdComponent>(*main) : nullptr;
  if (id == nullptr) return main;
  const std::uint64_t parent_id = id->id;
  auto& children = world.register_component<modules::hierarchy::ChildComponent>();
  for (const ecs::Entity e : *created) {
    if (e == *main || !world.is_alive(e)) continue;
    modules::hierarchy::ChildComponent child;
    child.parent = *main;
    child.parent_id = ReplicatedField<std::uint64_t>(parent_id, false, true);
    children.insert(e, std::move(child));
  }
  return main;
}

void queue_group_spawn(const ecs::World& world, ObjectGroup group, MainEntityMark mark) {
  world.lazy().exec([group = std::move(group), mark = std::move(mark)](ecs::World& w) {
    (void)spawn_object_group(w, group, mark);
  });
}

}  // namespace velmoran
