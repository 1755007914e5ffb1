#pragma once
// `fire`: every tick,
//   1. contacts: fireable entities that began intersecting a fire in the last
//      physics step enter its `touching` and `entered` lists; those that
//      stopped leave both. The step pairs no two static bodies, and fires,
//      barrels and powder are all static: a static fire therefore asks the
//      physics world every tick what its own shape overlaps on static bodies,
//      and a fireable one found there (or no longer found) counts as a
//      contact that began (or stopped);
//   2. pruning: entities that died, lost their position or are 3 units or
//      more away leave the lists;
//   3. damage and spreading, fire by fire in entity order: newly entered
//      entities are hit at once; when a fire's period runs out everything
//      touching it is hit and the fire spreads to each of the eight cells
//      around it that holds no fire. At most 15 fires make their periodic
//      pass in one tick; the others wait with their countdown running on;
//   4. burning out: a fire touching nothing loses time from `death_timeout`
//      (never refilled); below 0 it is removed with RPCObjectDeath;
//   5. new fires from the spreading and from RequestFireEvents (not in the
//      "trade" game mode), never two within 1.1 units in one tick; each is
//      built by the fire prefab and spawned deferred.
// Hits are of kind "fire", spare nothing related, credit nobody, and skip a
// target that already has the "fire" buff.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/buff/components.h"
#include "modules/collisiondamage/contacts.h"
#include "modules/damage/damage_event.h"
#include "modules/fire/components.h"
#include "modules/gamemode/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::fire {

inline constexpr float kContactRange = 3.0f;
inline constexpr int kMaxPassesPerTick = 15;
// The eight cells around a fire, 1.28 units apart, in the order they are tried.
inline constexpr Vec2 kSpreadOffsets[] = {{-1.28f, -1.28f}, {-1.28f, 0.0f}, {-1.28f, 1.28f}, {0.0f, 1.28f},
                                          {0.0f, -1.28f},   {1.28f, 1.28f}, {1.28f, 0.0f},  {1.28f, -1.28f}};
// Half the side of the square searched for a fire around a neighbour cell.
inline constexpr float kCellHalfSize = 0.4f;
// Two fires started in one tick are farther apart than this.
inline constexpr float kMinNewFireDistance = 1.1f;

class FireSystem {
 public:
  static constexpr std::string_view name = "fire";
  static constexpr std::string_view timer_name = "FireSystem";
  using Reads = ecs::Types<core::gameworld::Time, physics::PhysicsWorld, physics::BodyOwnerMap, tags::TagsComponent,
                           physics::PhysicsComponent, TransformComponent, health::HealthComponent, buff::BuffComponent,
                           entities::EntityTypeComponent, id::IdComponent, gamemode::GameModeResource, Config>;
  using Writes = ecs::Types<FireComponent, ecs::EventChannel<RequestFireEvent>, damage::DamageEvents,
                            network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  // Makes a fire at a point; called during the run, so it may only change
  // the world through its deferred updates.
  using StartFire = std::function<void(ecs::World& world, Vec2 at)>;

  // Fires are built from the settings "entities.fire" and spawned deferred:
  // they exist at once and get their components at the next maintenance.
  explicit FireSystem(const Config& config);
  explicit FireSystem(StartFire start_fire) : start_fire_(std::move(start_fire)) {}

  void run(ecs::World& world);

 private:
  StartFire start_fire_;
  std::optional<ecs::ReaderId> requests_;
  std::vector<collisiondamage::EntityContact> contacts_;
  std::vector<ecs::Entity> taken_;
  std::vector<Vec2> candidates_;
  std::vector<Vec2> started_;
  std::vector<physics::ColliderHandle> found_;
  std::vector<ecs::Entity> overlapping_;
};

}  // namespace velmoran::modules::fire
