#pragma once
// `battleroyale`: the rounds of the battle-royale mode, one step a second
// (nothing at all happens in any other mode):
//   SpawnArena: at the place named `battleroyale.place`, tells every client
//     "system.battleroyale_respawn", has the arena group built at the next
//     maintenance and forces the forts to fill (FortSpawnAllEvent). Without
//     that place the round waits, warned once, and nothing is sent;
//   FindArena: waits for the arena's main entity (BattleRoyaleComponent);
//   ArenaAlive: waits while that entity lives with its transform;
//   RespawnCountdown: counts `battleroyale.timeout` down, telling every
//     client the seconds left ("2", "1");
//   ResetArena: empties every player's inventory, deletes every lying item
//     anywhere, takes every seated player out of its seat (no health lost),
//     sends every player's body to a random spawn point ((5, 5) without
//     any), and deletes what stands closer to the place than the
//     arena group's larger side, except places, spawn points and the
//     connected (players and spectators keep their entities under their
//     connections); then the next round begins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/battleroyale/components.h"
#include "modules/battleroyale/settings.h"
#include "modules/character/components.h"
#include "modules/drop/components.h"
#include "modules/gamemode/components.h"
#include "modules/grouploader/group_loader.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::battleroyale {

struct SpawnArena {};
struct FindArena {};
struct ArenaAlive {
  ecs::Entity arena;
};
struct RespawnCountdown {
  double seconds_left = 0.0;
};
struct ResetArena {};
using RoundState = std::variant<SpawnArena, FindArena, ArenaAlive, RespawnCountdown, ResetArena>;

// The countdown's text: the seconds cut toward zero into 32 bits,
// saturating, 0 for no number.
std::string countdown_text(double seconds_left);

class BattleRoyaleSystem {
 public:
  static constexpr std::string_view name = "battleroyale";
  static constexpr std::string_view timer_name = "BattleRoyaleSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, core::gameworld::Time, GroupLoader, spatial::SpatialHash,
                           entities::EntityTypeComponent, entities::SpawnPointComponent, interaction::PlaceComponent,
                           drop::DropComponent, BattleRoyaleComponent>;
  using Writes = ecs::Types<TransformComponent, inventory::InventoryComponent, physics::PhysicsWorld,
                            physics::PhysicsComponent, character::CharacterComponent,
                            transport::TransportSeatComponent, transport::TransportDriverComponent,
                            network::NetworkComponent, ecs::EventChannel<gamemode::FortSpawnAllEvent>,
                            network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  // The spawn point of a map without spawn points.
  static constexpr Vec2 kNoSpawnPoint{5.0f, 5.0f};

  explicit BattleRoyaleSystem(const Config& config);
  explicit BattleRoyaleSystem(BattleRoyaleConfig config);

  void run(ecs::World& world);

  const BattleRoyaleConfig& config() const { return config_; }
  const RoundState& state() const { return state_; }

  // The ResetArena step itself, whatever the state: the world around the
  // arena made ready for the next round, which it starts (SpawnArena). Left
  // as it is when the place or the arena group is missing.
  void reset_arena(ecs::World& world);

 private:
  void step(ecs::World& world);
  // The position of the arena's place, or nothing (warned once until found).
  std::optional<Vec2> find_place(const ecs::World& world);
  void spawn_arena(ecs::World& world);

  BattleRoyaleConfig config_;
  RoundState state_ = SpawnArena{};
  double countdown_ = 0.0;
  bool warned_no_place_ = false;
  // Scratch of one reset.
  std::vector<Vec2> spawn_points_;
  std::vector<ecs::Entity> near_;
};

}  // namespace velmoran::modules::battleroyale
