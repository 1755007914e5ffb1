#include "entities/items.h"

#include <utility>

#include "entities/bundle.h"
#include "entities/log_target.h"
#include "modules/environment/settings.h"
#include "modules/id/id_counter.h"
#include "modules/inventory/settings.h"
#include "modules/physics/settings.h"
#include "modules/tags/settings.h"
#include "utils/log.h"

namespace velmoran::entities {

namespace {

// What an item's section decides. The drop system builds hundreds of items a
// tick from the one section, so the reads are shared per settings revision.
struct ItemSettings {
  modules::physics::PhysicsComponent physics = modules::physics::new_physics_component();
  modules::environment::LifetimeComponent lifetime;
  modules::tags::TagsComponent tags;
};

ItemSettings read_item_settings(std::string_view prefix, const Config& config) {
  ItemSettings s;
  modules::physics::read_physics_settings(s.physics, prefix, config);
  modules::environment::read_lifetime_component(s.lifetime, prefix, config);
  modules::tags::read_tags_component(s.tags, prefix, config);
  return s;
}

}  // namespace

ItemBundle build_item(std::string_view prefix, const Config& config) {
  ItemBundle bundle;
  bundle.id.id = modules::id::next_entity_id();
  const ItemSettings& s = cached_settings<ItemSettings, read_item_settings>(prefix, config);
  bundle.physics = s.physics;
  // No setting moves a new item: the systems that drop it give it its motion.
  bundle.physics.initial_velocity = {};
  bundle.lifetime = s.lifetime;
  bundle.tags = s.tags;
  bundle.interact = modules::interaction::InteractComponent{.enabled = 1,
                                                            .access = modules::interaction::InteractAccess::Anyone,
                                                            .kind = modules::interaction::InteractKind::Item,
                                                            .extra = 0};
  return bundle;
}

ecs::Entity spawn_item(ecs::World& world, ItemBundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Item);
  return spawn_bundle(world, std::move(bundle));
}

ecs::Entity spawn_item_lazy(ecs::World& world, ItemBundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Item);
  return spawn_bundle_lazy(world, EntityType::Item, std::move(bundle));
}

ItemPlatformBundle build_item_platform(std::string_view prefix, const Config& config) {
  ItemPlatformBundle bundle;
  // A fresh progress goes out with the platform's first replication.
  bundle.platform.progress = {0.0f, false, true};
  modules::inventory::read_item_platform_component(bundle.platform, prefix, config);
  bundle.id.id = modules::id::next_entity_id();
  bundle.physics = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(bundle.physics, prefix, config);
  modules::tags::read_tags_component(bundle.tags, prefix, config);
  bundle.minimap = modules::minimap::MinimapComponent{.icon = entity_type_code(EntityType::ItemPlatform), .global = true};
  return bundle;
}

ecs::Entity spawn_item_platform(ecs::World& world, ItemPlatformBundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::ItemPlatform);
  return spawn_bundle(world, std::move(bundle));
}

}  // namespace velmoran::entities
