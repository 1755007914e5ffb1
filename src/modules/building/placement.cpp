/*
 * Creates a building through the entity factory, writes its position into the transform and the
 * initial position, and links it to its owner by entity and, where the owner has one, by id.
 */
#include "modules/building/placement.h"

#include "entities/factory.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::building {

std::optional<ecs::Entity> place_building(ecs::World& world, ecs::Entity owner, entities::EntityType kind, Vec2 at,
                                          float angle) {
  if (!world.is_alive(owner)) return std::nullopt;
  const ecs::Entity made = entities::create_entity_of_type(kind, world, entities::entity_config_prefix(kind));
  // register_component gives back the storage; an entity without a transform in it is left as the
  // factory made it.
  if (auto* transform = world.register_component<TransformComponent>().get_mut(made)) {
    transform->position.set(at);
    transform->rotation.set(angle);
    transform->position_changed = true;
  }
  if (auto* initial = world.register_component<InitialPositionComponent>().get_mut(made)) initial->position = at;

  auto& parents = world.register_component<hierarchy::ParentComponent>();
  // Only makes sure the owner has a child list; the building isn't added to it here, but joins
  // when the hierarchy system next runs.
  if (!parents.contains(owner)) (void)parents.insert(owner, hierarchy::ParentComponent{});
  hierarchy::ChildComponent child;
  child.parent = owner;
  if (const auto* id = world.register_component<id::IdComponent>().get(owner)) child.parent_id.set(id->id);
  (void)world.register_component<hierarchy::ChildComponent>().insert(made, std::move(child));
  return made;
}

}  // namespace velmoran::modules::building
