#pragma once
// `native_actions`: once per tick, the walk of walk.h over ActionInvocations
// with the server's action table (table.h). Runs after `aoe_system`, so the
// calls area emitters queue are performed in the same tick.
#include <chrono>
#include <functional>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/actions/context.h"
#include "modules/actions/handler.h"
#include "modules/actions/invocations.h"
#include "modules/id/components.h"
#include "modules/resurrection/components.h"
#include "modules/traps/components.h"

namespace velmoran::modules::actions {

class NativeActionsSystem {
 public:
  static constexpr std::string_view name = "native_actions";
  static constexpr std::string_view timer_name = "NativeActionsSystem";
  using Reads = ecs::Types<TransformComponent, id::EntityTable, spatial::SpatialHash, Config,
                           physics::PhysicsComponent,
                           physics::BodyOwnerMap,
                           tiled::WorldBorders,
                           tiled::TileMap,
                           tags::Tags,
                           id::IdComponent, resurrection::ResurrectionComponent,
                           hierarchy::ParentComponent, entities::EntityTypeComponent,
                           authentication::AuthenticationComponent, authentication::AuthCache>;
  using Writes = ecs::Types<ActionInvocations, inventory::InventoryComponent, health::HealthComponent,
                            buff::BuffComponent, damage::DamageEvents, core::gameworld::PerfStatistics,
                            ecs::EventChannel<drop::DropEvent>,
                            accounts::AppearanceComponent,
                            TransformComponent,
                            physics::PhysicsWorld,
                            network::NetworkBroadcastQueue,
                            traps::TrappedEntities, traps::TrapComponent, ecs::EventChannel<traps::TrapEvent>,
                            environment::DayTime, environment::TemperatureComponent,
                            ecs::EventChannel<invisiblepotion::InvisiblePotionUseEvent>,
                            ecs::EventChannel<authentication::UnlockEvent>,
                            ecs::EventChannel<inventory::InventoryAddEvent>>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  NativeActionsSystem();
  // With another clock for the age of empty entries (tests).
  explicit NativeActionsSystem(Clock clock);

  void run(ecs::World& world);

  NativeActionTable& table() { return table_; }

 private:
  NativeActionTable table_;
  Clock clock_;
};

// The context of one walk over `world`.
NativeActionContext native_action_context(ecs::World& world);

}  // namespace velmoran::modules::actions
