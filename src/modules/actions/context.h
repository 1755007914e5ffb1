#pragma once
// What the native-action handlers may read and change, fetched once per walk
// by `native_actions`. A storage or resource the world lacks is null; a
// handler that needs it finds nothing to act on. The context gives no access
// to ActionInvocations: a handler cannot queue invocations.
#include "core/argconfig/config.h"
#include "core/ecs/entities.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/lazy_update.h"
#include "core/ecs/storage.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/actions/trap_world.h"
#include "modules/authentication/components.h"
#include "modules/authentication/unlocks.h"
#include "modules/buff/components.h"
#include "modules/damage/damage_event.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/invisiblepotion/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"
#include "modules/tags/tags.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::actions {

struct NativeActionContext {
  const ecs::Entities& entities;
  // Effects that create entities or change the world beyond these storages
  // are pushed here and run at world maintenance.
  ecs::LazyUpdate& lazy;
  ecs::Storage<inventory::InventoryComponent>* inventories = nullptr;
  ecs::Storage<TransformComponent>* transforms = nullptr;
  ecs::Storage<health::HealthComponent>* healths = nullptr;
  ecs::Storage<buff::BuffComponent>* buffs = nullptr;
  damage::DamageEvents* damage_events = nullptr;
  const id::EntityTable* entity_table = nullptr;
  const spatial::SpatialHash* spatial_hash = nullptr;
  const Config* config = nullptr;
  ecs::EventChannel<drop::DropEvent>* drop_events = nullptr;
  ecs::Storage<accounts::AppearanceComponent>* appearances = nullptr;
  const ecs::Storage<physics::PhysicsComponent>* bodies = nullptr;
  physics::PhysicsWorld* physics_world = nullptr;
  const physics::BodyOwnerMap* body_owners = nullptr;
  const tiled::WorldBorders* borders = nullptr;
  const tiled::TileMap* tilemap = nullptr;
  network::NetworkBroadcastQueue* broadcasts = nullptr;
  const tags::Tags* tags = nullptr;
  // Whether a trap holds an entity, laying and releasing traps (trap_world.h).
  TrapWorld traps;
  const ecs::Storage<hierarchy::ParentComponent>* parents = nullptr;
  const ecs::Storage<entities::EntityTypeComponent>* entity_types = nullptr;
  environment::DayTime* day_time = nullptr;
  ecs::Storage<environment::TemperatureComponent>* temperatures = nullptr;
  ecs::EventChannel<invisiblepotion::InvisiblePotionUseEvent>* invisibility_uses = nullptr;
  ecs::EventChannel<authentication::UnlockEvent>* unlock_events = nullptr;
  ecs::EventChannel<inventory::InventoryAddEvent>* inventory_adds = nullptr;
  const ecs::Storage<authentication::AuthenticationComponent>* links = nullptr;
  const authentication::AuthCache* auth_cache = nullptr;
};

}  // namespace velmoran::modules::actions
