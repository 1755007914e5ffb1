#pragma once
// `forts`: places forts from map groups into the running world. Nothing at
// all happens in the modes "trade" and "vizedivizi". Otherwise a global
// countdown runs; when it runs out, or while a FortSpawnAllEvent forces the
// system, one fort is attempted per tick:
//   - not while `forts.max_count` forts stand (forced runs end here);
//   - one group drawn by weight among those below their limit, whose event is
//     active, and whose `timeout` the server's run has passed (not asked of a
//     forced run); no draw reloads the countdown and ends a forced run;
//   - not unless more than `forts.min_players` players are connected;
//   - a spot: up to 30 random points of the world whose farthest connected
//     player is at least `forts.distance_to_player` away (100 with no
//     player), each searched around for a spot of the group's biome whose
//     square of half the group's diagonal is free of all but neutrals and
//     enemies. No spot: another try in 2 seconds, forced or not.
// A placed fort reloads the countdown, tells every client
// "system.secret_chest" and is created at the next maintenance; its main
// entity takes the FortComponent.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/forts/components.h"
#include "modules/forts/settings.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/grouploader/group_loader.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tags/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"
#include "modules/tiled/zones.h"
#include "modules/transform/components.h"

namespace velmoran::modules::forts {

// The index of the drawn weight, each chance proportional to its weight; none
// when no draw is possible: no weights, a negative or non-finite one, or a
// sum of 0.
std::optional<std::size_t> draw_by_weight(const std::vector<float>& weights);

class FortsSystem {
 public:
  static constexpr std::string_view name = "forts";
  static constexpr std::string_view timer_name = "FortsSystemData";
  using Reads = ecs::Types<gamemode::GameModeResource, core::gameworld::Time, gameevents::EventManager, GroupLoader,
                           tiled::WorldBorders, tiled::TileMap, tiled::ZoneManager, physics::PhysicsWorld,
                           physics::BodyOwnerMap, TransformComponent, entities::EntityTypeComponent,
                           network::NetworkComponent, tags::TagsComponent, FortComponent>;
  using Writes = ecs::Types<ecs::EventChannel<gamemode::FortSpawnAllEvent>, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;

  static constexpr int kPointTries = 30;
  static constexpr int kSpotTries = 100;
  // The distance value of a point when no player is connected.
  static constexpr std::int32_t kNoPlayerDistance = 100;
  // Seconds to the next attempt after no spot was found.
  static constexpr double kRetryAfterFailedPlacement = 2.0;

  explicit FortsSystem(const Config& config);
  explicit FortsSystem(FortsConfig config);

  // Drops, with a warning each, the groups that name no loaded map group.
  void setup(ecs::World& world);
  void run(ecs::World& world);

  const FortsConfig& config() const { return config_; }
  double countdown() const { return countdown_; }
  bool force_spawn() const { return force_spawn_; }

 private:
  // One attempt; the countdown and the forcing are updated as it ends.
  void attempt(ecs::World& world, double now);

  FortsConfig config_;
  ecs::ReaderId force_reader_;
  bool checked_groups_ = false;
  double countdown_ = 0.0;
  bool force_spawn_ = false;
  // Set by a failed placement until the countdown runs out: a forced run
  // waits out the retry time too.
  bool resting_ = false;
  // Scratch of one attempt.
  std::unordered_map<std::string, std::uint64_t> standing_;
  std::vector<const FortGroup*> candidates_;
  std::vector<float> weights_;
  std::vector<Vec2> players_;
};

}  // namespace velmoran::modules::forts
