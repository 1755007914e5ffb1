// One tick of `global_statistics` on one core with 1,000 signed-in players
// whose lifetime totals are loaded and who do nothing: no login, death or
// quit, and the tick's repository answers are of other kinds (a few coin
// answers, as a busy server has). The figure is the system's whole run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/authentication/systems/global_statistics.h"

namespace {

using namespace velmoran;
using modules::authentication::GlobalStatisticsSystem;
namespace auth = modules::authentication;

constexpr int kPlayers = 1000;

struct StatisticsWorld {
  ecs::World world;
  std::shared_ptr<auth::RepositoryQueue> queue = std::make_shared<auth::RepositoryQueue>();
  GlobalStatisticsSystem system;

  StatisticsWorld() {
    ecs::ensure_access<GlobalStatisticsSystem>(world);
    world.register_component<modules::network::NetworkComponent>();
    world.insert_resource(auth::RepositoryChannel{auth::RepositorySender(queue)});
    system.setup(world);
    auto& answers = world.fetch_mut<auth::ResponseQueue>().answers;
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity e = world.create_entity();
      const std::string user = "user-" + std::to_string(i);
      world.insert(e, modules::network::NetworkComponent{});
      world.insert(e, modules::id::IdComponent{static_cast<std::uint64_t>(1000 + i)});
      world.insert(e, auth::AuthenticationComponent{user});
      auto& cached = world.fetch_mut<auth::AuthCache>().users[user];
      cached.data.id = user;
      cached.entities.push_back(e);
      answers.push_back(auth::response::UserEntity{
          "stat", auth::Outcome<std::string>::done(R"({"kill":{"3":12,"8":4},"gather":{"12":400},"days_survived":3})"),
          e});
    }
    world.maintain();
    system.run(world);  // loads every player's totals
    answers.clear();
    for (int i = 0; i < 8; ++i) {
      answers.push_back(auth::response::CoinsChanged{"user-" + std::to_string(i), ecs::Entity{},
                                                     auth::Outcome<auth::CoinsValue>::done({10, 1})});
    }
    // The send pass would have taken the totals shown at login.
    world.fetch_mut<modules::network::AddressedMessageQueue>().entries.clear();
  }
};

void BM_GlobalStatisticsIdle(benchmark::State& state) {
  StatisticsWorld w;
  if (w.system.totals().size() != kPlayers) state.SkipWithError("the totals did not load");
  for (auto _ : state) {
    w.system.run(w.world);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GlobalStatisticsIdle)->Unit(benchmark::kMicrosecond);

}  // namespace
