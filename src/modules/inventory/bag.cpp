#include "modules/inventory/bag.h"

#include <utility>

#include "entities/components.h"
#include "modules/id/components.h"
#include "modules/id/id_counter.h"

namespace velmoran::modules::inventory {
namespace {

// Makes the bag entity and hands its four components to `insert`, which puts
// them in place now or later.
template <class Insert>
MadeBag make_bag(ecs::World& world, BagComponent bag, Insert&& insert) {
  const ecs::Entity entity = world.create_entity();
  environment::AnchorToken token = environment::new_anchor_token();
  insert(entity, std::move(bag));
  insert(entity, entities::EntityTypeComponent{entities::EntityType::Bag});
  insert(entity, id::IdComponent{id::next_entity_id()});
  insert(entity, environment::Anchor{token});
  return MadeBag{entity, std::move(token)};
}

}  // namespace

MadeBag make_chest_bag(ecs::World& world, BagComponent bag) {
  auto& lazy = world.lazy();
  return make_bag(world, std::move(bag), [&](ecs::Entity entity, auto component) {
    lazy.insert(entity, std::move(component));
  });
}

MadeBag make_bag_now(ecs::World& world, BagComponent bag) {
  return make_bag(world, std::move(bag), [&](ecs::Entity entity, auto component) {
    world.insert(entity, std::move(component));
  });
}

}  // namespace velmoran::modules::inventory
