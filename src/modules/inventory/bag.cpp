#include "modules/inventory/bag.h"

#include <utility>

#include "entities/components.h"
#include "modules/id/components.h"
#include "modules/id/id_counter.h"

namespace velmoran::modules::inventory {

MadeBag make_chest_bag(ecs::World& world, BagComponent bag) {
  const ecs::Entity entity = world.create_entity();
  environment::AnchorToken token = environment::new_anchor_token();
  auto& lazy = world.lazy();
  lazy.insert(entity, std::move(bag));
  lazy.insert(entity, entities::EntityTypeComponent{entities::EntityType::Bag});
  lazy.insert(entity, id::IdComponent{id::next_entity_id()});
  lazy.insert(entity, environment::Anchor{token});
  return MadeBag{entity, std::move(token)};
}

}  // namespace velmoran::modules::inventory
