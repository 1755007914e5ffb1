#pragma once
// A world with what the connection system reads and writes, and clients
// whose channels the test holds: it feeds their inbound events and reads the
// WebSocket messages the server sends them.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async_runtime/channel.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/shared_world.h"
#include "modules/accounts/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/server_info.h"
#include "modules/network/systems/network_connections.h"

namespace velmoran::modules::network::testing {

inline constexpr std::uint8_t kFrameMask = 0x5a;

// The test's ends of one client's two channels.
struct TestClient {
  async::Sender<InboundEvent> inbound;
  async::Receiver<WsMessage> outbound;

  void send_frame(Bytes frame) const { (void)inbound.send(InboundEvent::make_data(std::move(frame))); }
  void send(InboundEvent event) const { (void)inbound.send(std::move(event)); }

  // Every message sent to the client so far.
  std::vector<WsMessage> take_sent() {
    std::vector<WsMessage> out;
    for (auto r = outbound.try_recv(); r.has_item(); r = outbound.try_recv()) out.push_back(std::move(*r.item));
    return out;
  }
};

struct ConnectionsFixture {
  ecs::World world;
  NetworkConnectionsSystem system;
  async::Sender<ClientConnection> new_connections;
  std::shared_ptr<ServerInfo> info = std::make_shared<ServerInfo>();
  core::gameworld::ShutdownNotice shutdown;
  protos::FrameCodec codec{kFrameMask};

  ConnectionsFixture() {
    world.register_component<NetworkComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<teams::NameComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<entities::SpawnPointComponent>();
    world.register_component<TransformComponent>();
    world.register_component<character::InputComponent>();
    world.register_component<accounts::AmplitudeComponent>();
    world.register_component<accounts::AutoSaveComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    world.insert_resource(core::gameworld::Time{});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(NetworkCodec{codec});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(DelayedDisconnects{});
    world.insert_resource(ecs::EventChannel<KickEvent>{});
    world.insert_resource(ecs::EventChannel<ConnectedEvent>{});
    world.insert_resource(ecs::EventChannel<DisconnectedEvent>{});
    world.insert_resource(gamemode::GameModeResource{});
    world.insert_resource(serverstate::ServerStateResource{});
    world.insert_resource(minimap::MapDataHolder{});
    world.insert_resource(tiled::WorldBorders{0, 0, 200, 200});
    world.insert_resource(SharedServerInfo{info});
    world.insert_resource(shutdown);
    auto channel = async::unbounded_channel<ClientConnection>();
    new_connections = std::move(channel.sender);
    world.insert_resource(NewConnectionChannel{std::move(channel.receiver)});
  }

  // After the test has put its own resources in.
  void set_up() { system.setup(world); }

  TestClient connect(std::optional<std::string> address = std::string("10.0.0.7")) {
    auto inbound = async::unbounded_channel<InboundEvent>();
    auto outbound = async::unbounded_channel<WsMessage>();
    (void)new_connections.send(
        ClientConnection{std::move(address), std::move(inbound.receiver), ClientSink{std::move(outbound.sender), std::nullopt}});
    return TestClient{std::move(inbound.sender), std::move(outbound.receiver)};
  }

  // One tick as the game loop runs it: the clock, the system, the maintenance.
  void tick(double delta = 0.05) {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = delta;
    time.total += delta;
    system.run(world);
    world.maintain();
  }

  // The spectators made so far, in entity order.
  std::vector<ecs::Entity> clients() const {
    std::vector<ecs::Entity> out;
    for (auto [e, n] : ecs::join(world.entities(), world.read<NetworkComponent>())) {
      (void)n;
      out.push_back(e);
    }
    return out;
  }

  // Connects one client and takes it in; its start-up frames are read and dropped.
  std::pair<ecs::Entity, TestClient> admitted(std::optional<std::string> address = std::string("10.0.0.7")) {
    TestClient client = connect(std::move(address));
    const auto before = clients();
    tick();
    (void)client.take_sent();
    for (ecs::Entity e : clients()) {
      if (std::find(before.begin(), before.end(), e) == before.end()) return {e, std::move(client)};
    }
    return {ecs::Entity{}, std::move(client)};
  }

  NetworkComponent& network(ecs::Entity e) { return *world.get_mut<NetworkComponent>(e); }

  // Makes the spectator a spawned player holding a session.
  void make_player(ecs::Entity e, std::string name, bool counted) {
    world.write<entities::EntityTypeComponent>().insert(e, {entities::EntityType::Player});
    world.write<teams::NameComponent>().insert(e, {{std::move(name), true, false}});
    network(e).session = "session-1";
    network(e).counted_as_player = counted;
  }

  void kick(KickEvent event) { world.fetch_mut<ecs::EventChannel<KickEvent>>().write(std::move(event)); }

  protos::AnyMessage decode(const WsMessage& message) const { return codec.decode_message(message.data); }
};

}  // namespace velmoran::modules::network::testing
