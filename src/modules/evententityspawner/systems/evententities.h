#pragma once
// `evententities`: while a timed game event runs, scatters its entities over
// the map. Nothing at all happens, not even the countdown, in the modes
// "trade" and "vizedivizi". Otherwise the period counts down; once it is
// below 0 it starts again and every group, in order, may make one entity:
//   - not before its kind's own `timeout` has passed since the kind's last
//     spawn (two groups of one kind share that time);
//   - not while `limit` entities of the kind exist (counted once per pass);
//   - only while the group's game event is active and a connected player has
//     a position;
//   - at the first of up to 30 random points in the world borders whose
//     farthest connected player is at least `distance_to_player` away and
//     near which a free spot turns up (spread 2, half side 0.5, 100 tries;
//     entities tagged neutrals or enemies do not count as occupying).
// The entity is made at the next maintenance (spawn_at.h) and logged.
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/evententityspawner/settings.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spawner/spawn_at.h"
#include "modules/tags/components.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::evententityspawner {

class EventEntitySpawnSystem {
 public:
  static constexpr std::string_view name = "evententities";
  static constexpr std::string_view timer_name = "EventEntitySpawnSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, core::gameworld::Time, gameevents::EventManager,
                           TransformComponent, entities::EntityTypeComponent, network::NetworkComponent,
                           tags::TagsComponent, tiled::WorldBorders, physics::PhysicsWorld, physics::BodyOwnerMap>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  static constexpr int kPointTries = 30;
  static constexpr float kSpread = 2.0f;
  static constexpr float kHalfSide = 0.5f;
  static constexpr std::size_t kFreeTries = 100;

  explicit EventEntitySpawnSystem(const Config& config);
  EventEntitySpawnSystem(EventSpawnersConfig config, spawner::EntityMaker make);

  void run(ecs::World& world);

  const EventSpawnersConfig& config() const { return config_; }

 private:
  EventSpawnersConfig config_;
  spawner::EntityMaker make_ = spawner::factory_maker();
  std::unordered_map<entities::EntityType, double> last_spawn_;
  std::vector<Vec2> players_;
  std::vector<std::uint64_t> counts_;
  std::vector<entities::EntityType> spawned_;
};

}  // namespace velmoran::modules::evententityspawner
