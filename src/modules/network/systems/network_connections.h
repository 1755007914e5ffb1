#pragma once
// Where clients enter and leave the game. Every tick, in this order:
//   1. intake: each new connection gets its start-up data and a spectator;
//   2. kicks: every KickEvent since the last run is carried out (a connected
//      client gets what was queued for it, then ServerKicked, then the close);
//   3. inbound pass: every client's frames are limited, checked, decoded and
//      put into its `received` list;
//   4. request statistics: the tick's refused costly requests;
//   5. delayed disconnects: the countdowns of closed clients run down;
//   6. final quit: clients whose countdown ran out leave and are deleted;
//   7. saves: each player marked for saving (`AutoSaveComponent`) is saved as
//      its final quit would save it, without quitting, and every player is
//      marked every `server.autosave_seconds`, a few a tick at most.
// Nothing a client sends can stop the tick: a bad frame ends in a kick, a
// flood is cut at the first frame past the limit and the rest of that
// client's queue waits for the next tick.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/charts.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/building/components.h"
#include "modules/hierarchy/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/minimap/components.h"
#include "modules/network/client_connection.h"
#include "modules/character/components.h"
#include "modules/network/components.h"
#include "modules/network/geoip.h"
#include "modules/network/startup_content.h"
#include "modules/network/server_info.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/serverstate/components.h"
#include "modules/teams/components.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/world_borders.h"
#include "modules/tiled/zones.h"
#include "modules/trade/settlement.h"
#include "modules/transform/components.h"

namespace velmoran::modules::network {

inline constexpr std::string_view kConnectionsLogTarget = "velmoran::modules::network::connections";

// Seconds a spawned player with a session stays in the world after its client closed.
inline constexpr double kPlayerDisconnectDelay = 60.0;

// The texts of the kicks written by the inbound checks.
inline constexpr std::string_view kMessageSizeExceeded = "Message size exceeded";
inline constexpr std::string_view kMessageCountExceeded = "Message count exceeded";
inline constexpr std::string_view kCanNotDecodeMessage = "Can not decode message";

// What the inbound pass has read, summed for the network charts until they
// are handed over: the current client's frames, and every message type's.
struct InboundTallies {
  struct TypeSums {
    std::int64_t bytes = 0;
    std::int64_t count = 0;
  };
  bool client_frames = false;
  std::int64_t client_bytes = 0;
  std::array<TypeSums, 256> types{};  // by message type byte
  std::vector<protos::MessageType> order;  // the types with sums, first read first
};

class NetworkConnectionsSystem {
 public:
  static constexpr std::string_view name = "network_connections";
  static constexpr std::string_view timer_name = "NetworkConnectionsSystem";
  using Reads = ecs::Types<core::gameworld::Time, NetworkCodec, id::IdComponent, id::EntityTable,
                           teams::NameComponent, entities::EntityTypeComponent, entities::SpawnPointComponent,
                           TransformComponent, gamemode::GameModeResource, gameevents::EventManager, serverstate::ServerStateResource,
                           minimap::MapDataHolder, StartupContent, core::gameworld::NetworkPlayerChart,
                           core::gameworld::NetworkSizesChart, core::gameworld::NetworkCountsChart,
                           physics::PhysicsWorld, physics::BodyOwnerMap, tiled::WorldBorders, tiled::ZoneManager,
                           tiled::TileMap, building::BuildingsConfiguration,
                           building::ScaffoldComponent, authentication::RepositoryChannel, SharedFrames>;
  // The final quit settles the leaving player's trade, hands its buildings
  // over (it moves their parent links), empties the inventory it saves and
  // takes the player out of its team.
  using Writes = ecs::TypesCat<
      trade::SettlementWrites,
      ecs::Types<NetworkComponent, teams::TeamManager, character::InputComponent, inventory::InventoryComponent,
                 hierarchy::ChildComponent,
                 hierarchy::ParentComponent, NewConnectionChannel, DelayedDisconnects, SharedServerInfo,
                 ecs::EventChannel<KickEvent>, ecs::EventChannel<ConnectedEvent>,
                 ecs::EventChannel<DisconnectedEvent>, ecs::EventChannel<accounts::AnalyticsEvent>,
                 authentication::AuthenticationComponent, authentication::AuthCache,
                 stats::StatisticsData, accounts::AutoSaveComponent,
                 ecs::EventChannel<authentication::AddGlobalStatisticEvent>, core::gameworld::PerfStatistics>>;

  // Opens the GeoIP database at the path, normally "./geoip.mmdb" (absent
  // when it can't be opened). No periodic save.
  explicit NetworkConnectionsSystem(const std::string& geoip_path = std::string(kGeoIpDatabasePath));
  // The same, saving every player every "server.autosave_seconds" (300 when
  // missing or unreadable; 0 or less turns the periodic save off).
  explicit NetworkConnectionsSystem(const Config& config,
                                    const std::string& geoip_path = std::string(kGeoIpDatabasePath));

  // Registers the kick reader, takes the world's shutdown notice (a world
  // without one keeps a notice nobody reads) and registers the final quit of
  // every client as a termination step.
  void setup(ecs::World& world);
  void run(ecs::World& world);

  // Highest total of refused requests seen in one tick.
  std::uint64_t request_record() const { return request_record_; }
  // Seconds between two periodic saves of a player; 0: none.
  double autosave_seconds() const { return autosave_seconds_; }

 private:
  void take_new_connections(ecs::World& world);
  void admit(ecs::World& world, ClientConnection connection);
  void carry_out_kicks(ecs::World& world);
  RateLimitStats inbound_pass(ecs::World& world);
  void note_request_totals(const RateLimitStats& totals);
  std::vector<ecs::Entity> count_down_disconnects(ecs::World& world);

  // Kept for the clients' analytics context, which is not built yet: until
  // then no location is looked up.
  std::unique_ptr<GeoIpReader> geoip_;
  ecs::ReaderId kick_reader_;
  core::gameworld::ShutdownNotice shutdown_;
  bool new_connections_closed_ = false;
  std::uint64_t request_record_ = 0;
  double autosave_seconds_ = 0.0;
  InboundTallies tallies_;
};

// The final quit of a client whose delayed disconnect has run out: its open
// trade is settled (each offer back to its owner), its buildings go to its team, its leaving is announced and counted, a signed-in
// player's inventory is kept for its return (keep_inventory_for_return), the
// user is detached and the entity deleted. True when the inventory was kept.
bool final_quit(ecs::World& world, ecs::Entity entity);

// Stores a leaving player's inventory under its account for its return and
// empties it: a player with a `NetworkComponent` and a cached user, outside
// pvp and battle royale. Every way of leaving saves once: the final quit, and
// a logout, which detaches the user before the player's final quit.
// True when the record was queued for the store.
bool keep_inventory_for_return(ecs::World& world, ecs::Entity entity);

// The final quit of every client still in the game, for a server that stops,
// so that nobody online loses what they carry. Logs how many were saved.
void quit_every_client(ecs::World& world);

// The default of "server.autosave_seconds".
inline constexpr double kDefaultAutosaveSeconds = 300.0;

// Saves every player marked for saving as its final quit would save it, and
// clears the mark: its inventory (which it keeps), its life's statistics so
// far with its lifetime totals, and its rank progress. The player plays on,
// and a crash loses at most what it did since. Outside pvp and battle royale
// only for the inventory, as at the final quit.
void save_marked_players(ecs::World& world);

// Marks each player one `period` (seconds) after its last periodic mark, the
// first one period after the save sees the player, at most a few a call;
// players due beyond that are marked in later calls. Nothing for a period of
// 0 or less.
void mark_players_due(ecs::World& world, double period);

// Logs "[USER][CONNECTION_ERROR] ..." for a named client. Analytics events
// are not built yet, so nothing else is written.
void report_connection_error(const ecs::World& world, ecs::Entity entity, std::string_view text);

// The client's address in the form the per-client chart keys it by:
// Some("1.2.3.4"), or None when unknown.
std::string address_debug_text(const std::optional<std::string>& address);
// The same text of a connection's address, built once per connection.
const std::string& address_debug_text(const ClientConnection& connection);

// Schedules the entity's final quit as a client close does: 60 seconds for a
// spawned player with a session, at once otherwise. An entity already
// scheduled keeps its countdown unless `replace` is set (a close replaces it).
void schedule_disconnect(ecs::World& world, ecs::Entity entity, const NetworkComponent& network, bool replace);

}  // namespace velmoran::modules::network
