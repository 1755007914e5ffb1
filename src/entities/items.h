#pragma once
// The two kinds that carry items in the world: an item lying on the ground
// (one stack with a body of its own, waiting to be picked up) and the item
// platform, a fixed spot on which the item-platform system keeps one item.
//
// The drop and item-platform systems build an item with `build_item`, write
// the stack, the place and the motion into the bundle and spawn it with
// `spawn_item_lazy`; the factory builds and spawns both kinds like any other.
#include <string_view>
#include <tuple>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The settings section the drop and item-platform systems build their items from.
inline constexpr std::string_view kItemSettingsPrefix = "entities.item";

// The components in the order both item spawners insert them. An item has no
// health, damage receiver, drop set or minimap entry.
struct ItemBundle {
  EntityTypeComponent type{EntityType::Item};
  modules::id::IdComponent id;
  modules::interaction::InteractComponent interact;  // anyone may pick it up
  TransformComponent transform = new_transform_component();
  modules::physics::PhysicsComponent physics;
  modules::drop::DropComponent drop;
  modules::environment::LifetimeComponent lifetime;
  modules::tags::TagsComponent tags;
  modules::physics::PhysicsSyncTransformMarker follows_body;

  auto components() { return std::tie(type, id, interact, transform, physics, drop, lifetime, tags, follows_body); }
};

struct ItemPlatformBundle {
  EntityTypeComponent type{EntityType::ItemPlatform};
  modules::inventory::ItemPlatformComponent platform;
  modules::id::IdComponent id;
  TransformComponent transform = new_transform_component();
  modules::physics::PhysicsComponent physics;
  modules::minimap::MinimapComponent minimap;
  modules::tags::TagsComponent tags;

  auto components() { return std::tie(type, platform, id, transform, physics, minimap, tags); }
};

// An item holding the default stack ("sword", count 0, no texts), a fresh id,
// the body, lifetime (".lifetime", seconds) and tags of the section.
ItemBundle build_item(std::string_view prefix, const Config& config);

// Creates the entity with its components now; needs the world exclusively.
ecs::Entity spawn_item(ecs::World& world, ItemBundle bundle);

// Creates the entity now (it is alive at once) and queues its components for
// the next world maintenance. Safe to call from a running system.
ecs::Entity spawn_item_lazy(ecs::World& world, ItemBundle bundle);

// An empty platform (no item, state 0, countdown 0) with the sets and timeout
// of ".item_platform", shown on the minimap with its own icon.
ItemPlatformBundle build_item_platform(std::string_view prefix, const Config& config);

ecs::Entity spawn_item_platform(ecs::World& world, ItemPlatformBundle bundle);

}  // namespace velmoran::entities
