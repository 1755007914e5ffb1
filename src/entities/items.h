#pragma once
// The two kinds that carry items in the world: an item lying on the ground
// (one stack with a body of its own, waiting to be picked up) and the item
// platform, a fixed spot on which the item-platform system keeps one item.
//
// The drop and item-platform systems build an item with `build_item`, write
// the stack, the place and the motion into the bundle and spawn it with
// `spawn_item_lazy`; the factory builds and spawns both kinds like any other.
#include <optional>
#include <span>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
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
using ItemSet = prefab::Set<EntityTypeComponent, modules::id::IdComponent, modules::interaction::InteractComponent,
                            TransformComponent, modules::physics::PhysicsComponent, modules::drop::DropComponent,
                            modules::environment::LifetimeComponent, modules::tags::TagsComponent,
                            modules::physics::PhysicsSyncTransformMarker>;
using ItemBundle = ItemSet::Bundle;

using ItemPlatformSet =
    prefab::Set<EntityTypeComponent, modules::inventory::ItemPlatformComponent, modules::id::IdComponent,
                TransformComponent, modules::physics::PhysicsComponent, modules::minimap::MinimapComponent,
                modules::tags::TagsComponent>;
using ItemPlatformBundle = ItemPlatformSet::Bundle;

// An item holding the default stack ("sword", count 0, no texts), a fresh id,
// the body, lifetime (".lifetime", seconds) and tags of the section; a value
// no item can take keeps the builder's value (logged once). The drop
// system builds hundreds a tick from one section: the section is read once
// per settings revision.
ItemBundle build_item(std::string_view prefix, const Config& config);

// Creates the entity with its components now; needs the world exclusively.
ecs::Entity spawn_item(ecs::World& world, ItemBundle bundle);

// Creates the entity now (it is alive at once) and queues its components for
// the next world maintenance. Safe to call from a running system.
ecs::Entity spawn_item_lazy(ecs::World& world, ItemBundle bundle);

}  // namespace velmoran::entities
