// One tick of the authentication system while 1,000 connections that are not
// signed in yet each send a quick key: 1,000 pending entries filed and 1,000
// repository requests queued. The queue is drained and the connections are
// reset outside the timed region. Figures are per tick (one iteration).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/charts.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/systems/auth.h"
#include "modules/network/protos/auth.msg.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules::authentication;
using modules::network::NetworkComponent;

constexpr int kClients = 1000;

struct AuthBenchWorld {
  AuthBenchWorld() {
    world.register_component<NetworkComponent>();
    world.register_component<AuthenticationComponent>();
    world.register_component<BadgeComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<modules::teams::NameComponent>();
    world.insert_resource(core::gameworld::Time{0.05, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(SecretAuthKey{"key"});
    world.insert_resource(AuthCache{});
    world.insert_resource(ResponseQueue{});
    world.insert_resource(RepositoryChannel{RepositorySender(queue)});
    world.insert_resource(core::gameworld::AuthChart{charter::charter_new(std::chrono::seconds(10), 4)});
    world.insert_resource(modules::network::SharedServerInfo{std::make_shared<modules::network::ServerInfo>()});
    world.insert_resource(ecs::EventChannel<modules::network::KickEvent>{});
    world.insert_resource(ecs::EventChannel<AuthorizedEvent>{});
    world.insert_resource(ecs::EventChannel<modules::accounts::AnalyticsEvent>{});
    for (int i = 0; i < kClients; ++i) {
      const ecs::Entity e = world.create_entity();
      world.insert(e, modules::network::new_network_component());
      world.insert(e, entities::EntityTypeComponent{entities::EntityType::Spectator});
    }
    world.maintain();
  }

  // Every connection with one quick key received and a fresh window; a new
  // system, so the pending table starts empty each tick.
  void prepare() {
    while (queue->size() != 0) (void)queue->pop();
    ecs::join(world.write<NetworkComponent>()).each([&](NetworkComponent& network) {
      network.outgoing.clear();
      network.received.clear();
      network.request_limits.auth.expiries.clear();
      protos::RequestKeyAuthentication key;
      key.qkey = "0123456789abcdef0123456789abcdef";
      network.received.push_back(protos::make_message(std::move(key)));
    });
    system = std::make_unique<AuthSystem>(AuthSettings{});
  }

  std::shared_ptr<RepositoryQueue> queue = std::make_shared<RepositoryQueue>();
  ecs::World world;
  std::unique_ptr<AuthSystem> system;
};

void BM_AuthQuickKeys(benchmark::State& state) {
  AuthBenchWorld s;
  for (auto _ : state) {
    state.PauseTiming();
    s.prepare();
    state.ResumeTiming();
    s.system->run(s.world);
  }
  if (s.queue->size() != kClients + 1) state.SkipWithError("not every quick key was sent");
  state.counters["connections"] = kClients;
}
BENCHMARK(BM_AuthQuickKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
