// A connected player's death and its client's leaving, in every order the
// tick allows: whichever comes first, no spectator is left in the world
// without a client and a countdown to end it, and the client and player
// counts come back to what they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ecs/join.h"
#include "modules/death/systems/death_events.h"
#include "modules/death/systems/death_network_system.h"
#include "modules/death/systems/death_system.h"
#include "modules/death/test_world.h"
#include "modules/health/components.h"
#include "modules/network/connections/connections_fixture.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/systems/logout.h"

namespace velmoran::modules::death {
namespace quit_and_death_order_cases {

using entities::EntityType;
using network::DelayedDisconnects;
using network::InboundEvent;
using network::NetworkComponent;

// The connection system, the death steps and the logout, run in the order of
// the server's schedule, on the connection tests' world.
struct OrderWorld : network::testing::ConnectionsFixture {
  DeathEventSendSystem death_events{DeathSettings{}, testing::items()};
  DeathSystem removal;
  DeathNetworkSystem hand_over;
  network::LogoutSystem logout;

  OrderWorld() {
    ecs::ensure_access<DeathEventSendSystem>(world);
    ecs::ensure_access<DeathSystem>(world);
    ecs::ensure_access<DeathNetworkSystem>(world);
    ecs::ensure_access<network::LogoutSystem>(world);
    set_up();
    death_events.setup(world);
    removal.setup(world);
    hand_over.setup(world);
  }

  // One whole tick: the clock, the systems, the maintenance.
  void step(double delta = 0.05) {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = delta;
    time.total += delta;
    system.run(world);
    death_events.run(world);
    removal.run(world);
    hand_over.run(world);
    logout.run(world);
    world.maintain();
  }

  // A spawned player with a session, counted, in full health.
  std::pair<ecs::Entity, network::testing::TestClient> player(const std::string& name, const std::string& address) {
    auto [e, client] = admitted(address);
    make_player(e, name, true);
    info->raise_player_count();
    health::HealthComponent health;
    health.health.value = 100.0f;
    health.max_health.value = 100.0f;
    world.insert(e, health);
    return {e, std::move(client)};
  }

  void kill(ecs::Entity e) { world.get_mut<health::HealthComponent>(e)->health.value = 0.0f; }

  // Spectators that have no connection and no countdown: nothing would ever end them.
  std::vector<ecs::Entity> stranded_spectators() const {
    std::vector<ecs::Entity> out;
    const auto& delayed = world.fetch<DelayedDisconnects>().entries;
    for (auto [e, network] : ecs::join(world.entities(), world.read<NetworkComponent>())) {
      const auto* type = world.get<entities::EntityTypeComponent>(e);
      if (type != nullptr && type->kind == EntityType::Spectator && !network.connection && !delayed.contains(e)) {
        out.push_back(e);
      }
    }
    return out;
  }
};

enum class Order {
  quit_after_close,          // the 60 s after a clean close run out in the tick of the killing blow
  quit_after_broken_link,    // the same after a transport that ended without a close
  logout_then_kill,          // a logout's kick, carried out in the tick of the killing blow
  kick_in_death_tick,        // an administrator's kick carried out in that tick
  death_before_quit,         // killed one tick before its countdown would have run out
  killed_while_connected,    // no quit at all: the client goes on as a spectator
};

TEST(QuitAndDeathOrder, NoSpectatorIsStrandedAndTheCountsComeBack) {
  struct Case {
    const char* what;
    Order order;
    bool client_stays;
  };
  const Case cases[] = {
      {"final quit after a clean close", Order::quit_after_close, false},
      {"final quit after a broken transport", Order::quit_after_broken_link, false},
      {"logout timed to the kill", Order::logout_then_kill, false},
      {"kick in the death tick", Order::kick_in_death_tick, false},
      {"death the tick before the quit", Order::death_before_quit, false},
      {"death of a connected player", Order::killed_while_connected, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrderWorld f;
    // Someone else stays online throughout: a count lowered twice shows.
    auto [bystander, bystander_client] = f.player("Bea", "10.0.0.9");
    auto [e, client] = f.player("Ann", "10.0.0.7");
    ASSERT_EQ(f.info->client_count.load(), 2u);
    ASSERT_EQ(f.info->player_count.load(), 2u);

    switch (c.order) {
      case Order::quit_after_close:
        client.send(InboundEvent::close("bye"));
        client.inbound.reset();
        f.step();
        f.kill(e);
        f.step(60.0);
        break;
      case Order::quit_after_broken_link:
        client.inbound.reset();
        f.step();
        f.kill(e);
        f.step(60.0);
        break;
      case Order::logout_then_kill:
        client.send_frame(f.codec.encode_frame(protos::RequestLogout{}));
        f.step();  // the logout writes its kick
        f.kill(e);
        f.step();  // the kick and the final quit, then the death
        break;
      case Order::kick_in_death_tick:
        f.kick(network::kick(e, "By Administrator"));
        f.kill(e);
        f.step();
        break;
      case Order::death_before_quit:
        client.send(InboundEvent::close("bye"));
        client.inbound.reset();
        f.step();
        f.step(59.9);
        f.kill(e);
        f.step(0.01);
        break;
      case Order::killed_while_connected:
        f.kill(e);
        f.step();
        break;
    }
    EXPECT_FALSE(f.world.is_alive(e));
    EXPECT_TRUE(f.stranded_spectators().empty());

    // The transport of a client the server let go ends soon after; then
    // every countdown runs out.
    if (!c.client_stays) client.inbound.reset();
    for (int i = 0; i < 7; ++i) f.step(1.0);
    std::vector<ecs::Entity> clients;
    for (auto [entity, network] : ecs::join(f.world.entities(), f.world.read<NetworkComponent>())) {
      (void)network;
      clients.push_back(entity);
    }
    const std::size_t expected_clients = c.client_stays ? 2 : 1;
    EXPECT_EQ(clients.size(), expected_clients);
    EXPECT_TRUE(f.world.is_alive(bystander));
    EXPECT_EQ(f.info->client_count.load(), expected_clients);
    EXPECT_EQ(f.info->player_count.load(), 1u) << "only the bystander still plays";
    if (c.client_stays) {
      for (ecs::Entity entity : clients) {
        if (entity == bystander) continue;
        EXPECT_EQ(f.world.get<entities::EntityTypeComponent>(entity)->kind, EntityType::Spectator);
        EXPECT_TRUE(f.network(entity).connection.has_value()) << "the client goes on watching";
      }
    }
  }
}

}  // namespace quit_and_death_order_cases
}  // namespace velmoran::modules::death
