#pragma once
// Destroyed resources come back (`recover_system`). Every step it notes each
// entity with a RecoverComponent whose health has just reached 0, before the
// death step takes it out of play: the game time, its replication mode and
// whether it was on the static minimap. Every 10 seconds a pass revives the
// noted entities dead for at least their `timeout`: it draws up to 10 points
// within `migrate_distance` of where the entity lies, keeps the first one on
// a recovery tile (`allow_recover`; every tile of a world without a map) and
// outside every client's view box (the world borders are not consulted), and
// puts the entity there with full health, its body rebuilt (it collides
// again), its replication mode and minimap mark back, and no DeadComponent.
// When all 10 fail, a `force` entity comes back where it lies; any other
// waits for the next pass. `hit_penalty` is read but not used: nothing here
// delays a recovery for hits.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "core/deserializeable/countdown.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/death/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/health/no_health.h"
#include "modules/minimap/components.h"
#include "modules/network/components.h"
#include "modules/network/view_boxes.h"
#include "modules/physics/components.h"
#include "modules/replication/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/components.h"

namespace velmoran::modules::environment {

inline constexpr int kRecoveryAttempts = 10;

// What a candidate point is checked against; an absent map lets every point
// pass the tile test.
struct RecoverySearch {
  std::span<const network::ViewBox> view_boxes{};
  const tiled::TileMap* tilemap = nullptr;
};

// A point with both coordinates finite, on a recovery tile and outside every
// view box (a point on a box's edge is inside).
bool recovery_point_allowed(const RecoverySearch& search, Vec2 point);

// The first of kRecoveryAttempts points drawn uniformly within `distance` of
// `origin` (from the thread's random generator) that the search allows. A
// distance that is negative or no finite number counts as 0.
std::optional<Vec2> find_recovery_point(const RecoverySearch& search, Vec2 origin, float distance);

class RecoverSystem {
 public:
  static constexpr std::string_view name = "recover_system";
  static constexpr std::string_view timer_name = "RecoverSystem";
  using Reads = ecs::Types<RecoverComponent, network::NetworkComponent, core::gameworld::Time>;
  using Writes = ecs::Types<health::HealthComponent, death::DeadComponent, TransformComponent,
                            physics::PhysicsComponent, replication::ReplicationControllerComponent,
                            minimap::StaticMinimapComponent, core::gameworld::PerfStatistics>;

  void setup(ecs::World& world) { no_health_.setup(world); }
  void dispose(ecs::World& world) { no_health_.dispose(world); }
  void run(ecs::World& world);

  // Entities noted dead and not yet revived (tests).
  std::size_t waiting() const { return notes_.size(); }

 private:
  struct Note {
    ecs::Entity entity;
    double died_at = 0.0;  // game seconds
    std::optional<replication::ReplicationMode> replication{};
    bool on_static_minimap = false;
  };

  void note_deaths(ecs::World& world, double now);
  void recover(ecs::World& world, double now);
  static void revive(ecs::World& world, const Note& note, std::optional<Vec2> place);

  CountdownPair countdown_{10.0, 10.0};
  // By entity index, so that a pass visits (and draws for) them in a fixed order.
  std::map<std::uint32_t, Note> notes_;
  health::NoHealthSet no_health_;
};

}  // namespace velmoran::modules::environment
