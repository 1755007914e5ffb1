#include "modules/network/systems/network_connections.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "core/gameworld/termination.h"
#include "entities/spectator.h"
#include "modules/network/map_data_patch.h"
#include "modules/network/outgoing_batches.h"
#include "modules/gameevents/event_messages.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/spawning.h"
#include "modules/spatial/free_position.h"
#include "modules/spatial/position_rules.h"
#include "utils/text.h"
#include "utils/log.h"
#include "utils/uuid.h"

namespace velmoran::modules::network {
namespace {

// Where a spectator starts when the map has no spawn point.
constexpr Vec2 kDefaultSpectatorPoint{5.0f, 5.0f};
constexpr int kSpectatorPlacementAttempts = 100;
constexpr float kSpectatorClearance = 3.0f;
constexpr float kSpectatorSpread = 50.0f;

Vec2 choose_spawn_point(const ecs::World& world) {
  std::vector<Vec2> points;
  const auto& transforms = world.read<TransformComponent>();
  ecs::join(world.read<entities::SpawnPointComponent>().mask(), transforms)
      .each([&](std::uint32_t, const TransformComponent& t) { points.push_back(t.position.get()); });
  if (points.empty()) return kDefaultSpectatorPoint;
  std::uniform_int_distribution<std::size_t> pick(0, points.size() - 1);
  thread_local std::mt19937 generator{std::random_device{}()};
  return points[pick(generator)];
}

Vec2 place_spectator(const ecs::World& world, Vec2 spawn_point) {
  const std::array<spatial::PlacementRule, 3> rules = {
      spatial::Clearance{kSpectatorClearance, {}},
      spatial::Around{spawn_point, kSpectatorSpread, true},
      spatial::ZoneType{tiled::ZoneType::Normal},
  };
  return spatial::find_position_by_rules(rules, kSpectatorPlacementAttempts, spatial::placement_view(world))
      .value_or(spawn_point);
}

const std::string* name_of(const ecs::World& world, ecs::Entity entity) {
  const auto* name = world.get<teams::NameComponent>(entity);
  return name != nullptr ? &name->name.value : nullptr;
}

void send_content_files(const ecs::World& world, const ClientConnection& connection, const protos::FrameCodec& codec) {
  const auto* content = world.try_fetch<StartupContent>();
  if (content == nullptr) return;
  for (const StartupContentFile& file : content->files) {
    protos::ConfigurationFile message;
    message.configType = static_cast<protos::ConfigurationFile_ConfigType>(file.config_type);
    message.data.assign(file.compressed.begin(), file.compressed.end());
    send_now(connection, codec, message);
  }
}

ServerInfo* server_info(ecs::World& world) {
  auto* shared = world.try_fetch_mut<SharedServerInfo>();
  return shared != nullptr ? shared->info.get() : nullptr;
}

}  // namespace

void report_connection_error(const ecs::World& world, ecs::Entity entity, std::string_view text) {
  if (const std::string* name = name_of(world, entity)) {
    VLOG_INFO(kConnectionsLogTarget, "[USER][CONNECTION_ERROR] User with nickname {}: {}", loggable_text(*name), text);
  }
}

std::string address_debug_text(const std::optional<std::string>& address) {
  return optional_debug_text(address ? std::optional<std::string_view>(*address) : std::nullopt);
}

const std::string& address_debug_text(const ClientConnection& connection) {
  // Never empty once built: "None" or "Some(...)".
  if (connection.address_text.empty()) connection.address_text = address_debug_text(connection.address);
  return connection.address_text;
}

void schedule_disconnect(ecs::World& world, ecs::Entity entity, const NetworkComponent& network, bool replace) {
  auto& delayed = world.fetch_mut<DelayedDisconnects>().entries;
  if (!replace && delayed.contains(entity)) return;
  if (network.session && is_player(world, entity)) {
    VLOG_TRACE(kConnectionsLogTarget, "Delay disconnect: {} 30sec", entity);
    delayed[entity] = kPlayerDisconnectDelay;
  } else {
    VLOG_TRACE(kConnectionsLogTarget, "Delay disconnect: {} -1sec", entity);
    delayed[entity] = -1.0;
  }
}

NetworkConnectionsSystem::NetworkConnectionsSystem(const std::string& geoip_path)
    : geoip_(GeoIpReader::open(geoip_path)) {}

NetworkConnectionsSystem::NetworkConnectionsSystem(const Config& config, const std::string& geoip_path)
    : NetworkConnectionsSystem(geoip_path) {
  const double seconds = config.get_f64("server.autosave_seconds").value_or(kDefaultAutosaveSeconds);
  autosave_seconds_ = seconds > 0.0 ? seconds : 0.0;
  if (autosave_seconds_ == 0.0) {
    VLOG_INFO(kConnectionsLogTarget,
              "[STARTUP] Players are saved only when they leave (server.autosave_seconds is 0): a crash loses what "
              "every player online did since it spawned");
  }
}

void NetworkConnectionsSystem::setup(ecs::World& world) {
  kick_reader_ = world.fetch_mut<ecs::EventChannel<KickEvent>>().register_reader();
  if (const auto* notice = world.try_fetch<core::gameworld::ShutdownNotice>()) shutdown_ = *notice;
  if (auto* steps = world.try_fetch_mut<core::gameworld::TerminationSteps>()) {
    // Before the store's last writes: the saves of the players still online join them.
    steps->world_steps.push_back(quit_every_client);
  }
  VLOG_INFO(kConnectionsLogTarget,
            "[STARTUP] Analytics are not built yet: clients get their analytics context (with their GeoIP "
            "location) but no analytics event is sent");
}

void NetworkConnectionsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    take_new_connections(world);
    carry_out_kicks(world);
    note_request_totals(inbound_pass(world));
    for (ecs::Entity entity : count_down_disconnects(world)) final_quit(world, entity);
    save_marked_players(world);
    mark_players_due(world, autosave_seconds_);
  });
}

// ---- 1. intake ---------------------------------------------------------

void NetworkConnectionsSystem::take_new_connections(ecs::World& world) {
  if (new_connections_closed_) return;
  auto& channel = world.fetch_mut<NewConnectionChannel>();
  // A world set up without a channel (no way for players in) takes no one in.
  if (!channel.receiver.valid()) return;
  for (;;) {
    auto next = channel.receiver.try_recv();
    if (next.status == async::RecvStatus::Empty) return;
    if (next.status == async::RecvStatus::Closed) {
      VLOG_INFO(kConnectionsLogTarget, "Client handle channel disconnected. Shutting down");
      shutdown_.send();
      new_connections_closed_ = true;
      return;
    }
    VLOG_TRACE(kConnectionsLogTarget, "Client connected");
    admit(world, std::move(*next.item));
  }
}

void NetworkConnectionsSystem::admit(ecs::World& world, ClientConnection connection) {
  const protos::FrameCodec& codec = world.fetch<NetworkCodec>().codec;

  send_content_files(world, connection, codec);
  // The running game events, then the game mode.
  if (const auto* events = world.try_fetch<gameevents::EventManager>()) {
    for (const auto& [id, event] : events->active) send_now(connection, codec, gameevents::event_started_message(event));
  }
  {
    protos::ServerGameMode mode;
    mode.mode = static_cast<std::uint32_t>(world.fetch<gamemode::GameModeResource>().mode);
    send_now(connection, codec, mode);
  }
  {
    protos::ServerState state;
    state.message = world.fetch<serverstate::ServerStateResource>().state.value_or(std::string());
    send_now(connection, codec, state);
  }
  const std::string integrity = new_uuid_text();
  {
    protos::IntegrityCheckRequest request;
    request.request = integrity;
    send_now(connection, codec, request);
  }
  const auto& map_data = world.fetch<minimap::MapDataHolder>();
  {
    protos::MapData data;
    data.tile_width = map_data.tile_width;
    data.tile_height = map_data.tile_height;
    data.width = map_data.width;
    data.height = map_data.height;
    send_now(connection, codec, data);
  }
  deliver_frame(connection, build_map_data_patch(map_data, codec));

  if (ServerInfo* info = server_info(world)) {
    VLOG_TRACE(kConnectionsLogTarget, "Client count: {}", info->raise_client_count());
  }

  const Vec2 spawn_point = choose_spawn_point(world);
  entities::SpectatorBundle bundle = entities::build_spectator();
  const std::uint64_t id = bundle.id.id;
  std::optional<GeoLocation> location;
  if (geoip_ && connection.address) location = geoip_->lookup(*connection.address);
  const Vec2 position = place_spectator(world, spawn_point);

  const double now = world.fetch<core::gameworld::Time>().total;
  bundle.network.connection = std::move(connection);
  bundle.network.connected_at = now;
  bundle.network.last_ping_time = now;
  bundle.network.integrity_request = integrity;
  bundle.transform = TransformComponent(position, 0.0f);
  if (location) {
    bundle.amplitude.country = std::move(location->country);
    bundle.amplitude.region = std::move(location->subdivision);
    bundle.amplitude.city = std::move(location->city);
  }
  const ecs::Entity entity = entities::spawn_spectator_lazy(world, std::move(bundle));
  world.fetch_mut<ecs::EventChannel<ConnectedEvent>>().write(ConnectedEvent{entity, id});
}

// ---- 2. kicks ----------------------------------------------------------

void NetworkConnectionsSystem::carry_out_kicks(ecs::World& world) {
  const auto span = world.fetch<ecs::EventChannel<KickEvent>>().read(kick_reader_);
  // Most ticks kick nobody: nothing else is looked at then.
  if (span.empty()) return;
  const std::vector<KickEvent> kicks(span.begin(), span.end());
  auto& networks = world.write<NetworkComponent>();
  auto& delayed = world.fetch_mut<DelayedDisconnects>().entries;
  protos::PackedBatch batch;
  for (const KickEvent& kick : kicks) {
    std::optional<ecs::Entity> entity = kick.entity;
    if (!entity && kick.id) entity = world.fetch<id::EntityTable>().entity_of(*kick.id);
    if (!entity || !world.is_alive(*entity)) continue;
    NetworkComponent* network = networks.get_mut(*entity);
    if (network == nullptr) continue;

    if (auto it = delayed.find(*entity); it != delayed.end()) {
      if (const std::string* name = name_of(world, *entity)) {
        VLOG_INFO(kConnectionsLogTarget, "[USER][KICK][DELAYED_DISCONNECTION][DUPE] User with nickname {} finally quitted.",
                  loggable_text(*name));
      }
      it->second = -1.0;
    } else if (network->connection) {
      // What the game told the client since the last send pass (a logout's
      // confirmation, say, or its minimap) reaches it before the kick does.
      const protos::FrameCodec& codec = world.fetch<NetworkCodec>().codec;
      send_outgoing(*network, codec, batch, world.try_fetch<SharedFrames>());
      protos::ServerKicked kicked;
      kicked.reason = kick.reason.value_or("unknown");
      send_now(*network->connection, codec, kicked);
      close_connection(*network->connection);
      VLOG_TRACE(kConnectionsLogTarget, "Delay disconnect: {} -1sec", *entity);
      delayed[*entity] = -1.0;
    }
    network->received.clear();
    network->retired = true;
    network->session.reset();
  }
}

// ---- 4. request statistics ---------------------------------------------

void NetworkConnectionsSystem::note_request_totals(const RateLimitStats& totals) {
  if (totals.total() <= request_record_) return;
  request_record_ = totals.total();
  VLOG_WARN(kConnectionsLogTarget, "New rate limit record: RateLimitStats {{ auth: {}, take_inbox_entries: {}, input_shop_requests: {} }}",
            totals.auth, totals.take_inbox_entries, totals.input_shop_requests);
}

// ---- 5. delayed disconnects --------------------------------------------

std::vector<ecs::Entity> NetworkConnectionsSystem::count_down_disconnects(ecs::World& world) {
  std::vector<ecs::Entity> quitting;
  auto& delayed = world.fetch_mut<DelayedDisconnects>().entries;
  if (delayed.empty()) return quitting;
  const double delta = world.fetch<core::gameworld::Time>().delta;
  const auto& networks = world.read<NetworkComponent>();
  for (auto it = delayed.begin(); it != delayed.end();) {
    // An entity that died some other way can never quit: its entry would stay forever.
    if (!world.is_alive(it->first)) {
      it = delayed.erase(it);
      continue;
    }
    if (it->second > 0.0) it->second -= delta;
    if (it->second <= 0.0 && networks.contains(it->first)) quitting.push_back(it->first);
    ++it;
  }
  return quitting;
}

}  // namespace velmoran::modules::network
