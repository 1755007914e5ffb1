#include "modules/actions/systems/native_actions.h"

#include <utility>

#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/actions/table.h"
#include "modules/actions/walk.h"

namespace velmoran::modules::actions {
namespace {

template <ecs::Component T>
ecs::Storage<T>* try_write(ecs::World& world) {
  return world.has_storage<T>() ? &world.write<T>() : nullptr;
}

}  // namespace

NativeActionContext native_action_context(ecs::World& world) {
  return NativeActionContext{
      .entities = world.entities(),
      .lazy = world.lazy(),
      .inventories = try_write<inventory::InventoryComponent>(world),
      .transforms = try_write<TransformComponent>(world),
      .healths = try_write<health::HealthComponent>(world),
      .buffs = try_write<buff::BuffComponent>(world),
      .damage_events = world.try_fetch_mut<damage::DamageEvents>(),
      .entity_table = world.try_fetch<id::EntityTable>(),
      .spatial_hash = world.try_fetch<spatial::SpatialHash>(),
      .config = world.try_fetch<Config>(),
      .drop_events = world.try_fetch_mut<ecs::EventChannel<drop::DropEvent>>(),
      .appearances = try_write<accounts::AppearanceComponent>(world),
      .bodies = ecs::try_read<physics::PhysicsComponent>(world),
      .physics_world = world.try_fetch_mut<physics::PhysicsWorld>(),
      .body_owners = world.try_fetch<physics::BodyOwnerMap>(),
      .borders = world.try_fetch<tiled::WorldBorders>(),
      .tilemap = world.try_fetch<tiled::TileMap>(),
      .broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>(),
      .tags = world.try_fetch<tags::Tags>(),
      .traps = TrapWorld(world),
      .parents = ecs::try_read<hierarchy::ParentComponent>(world),
      .entity_types = ecs::try_read<entities::EntityTypeComponent>(world),
      .day_time = world.try_fetch_mut<environment::DayTime>(),
      .temperatures = try_write<environment::TemperatureComponent>(world),
      .invisibility_uses = world.try_fetch_mut<ecs::EventChannel<invisiblepotion::InvisiblePotionUseEvent>>(),
      .unlock_events = world.try_fetch_mut<ecs::EventChannel<authentication::UnlockEvent>>(),
      .inventory_adds = world.try_fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>(),
      .links = ecs::try_read<authentication::AuthenticationComponent>(world),
      .auth_cache = world.try_fetch<authentication::AuthCache>(),
  };
}

NativeActionsSystem::NativeActionsSystem() : NativeActionsSystem(&std::chrono::steady_clock::now) {}

NativeActionsSystem::NativeActionsSystem(Clock clock)
    : table_(register_native_actions()), clock_(std::move(clock)) {}

void NativeActionsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& invocations = world.fetch_mut<ActionInvocations>();
    if (invocations.entities.empty()) return;
    NativeActionContext context = native_action_context(world);
    run_native_actions(invocations, table_, context, clock_());
  });
}

}  // namespace velmoran::modules::actions
