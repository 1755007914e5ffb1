// The account progression systems on a tick where nothing happens to 1,000
// signed-in users (the common tick: no answers, no unlocks, no logins), and
// the repository worker's step for 200 unlocks the account already has, as
// every login replays them, on a real store file.
//
// Run on one core: `taskset -c N build/bench/progression/bench_account`.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend_client/user_data_operations.h"
#include "modules/authentication/progression_world.h"
#include "modules/authentication/repository.h"
#include "modules/authentication/systems/rank.h"
#include "modules/authentication/systems/unlocked_handler.h"
#include "modules/coins/systems/coins.h"

namespace velmoran::modules::authentication {
namespace {

constexpr int kIdleUsers = 1'000;
constexpr int kKnownUnlocks = 200;

std::unique_ptr<testing::ProgressionWorld> idle_users() {
  auto w = std::make_unique<testing::ProgressionWorld>();
  for (int i = 0; i < kIdleUsers; ++i) {
    auto data = testing::ProgressionWorld::account("guest:" + std::to_string(i));
    data.level = 5;
    (void)w->sign_in(data);
  }
  return w;
}

template <class System>
void run_idle(benchmark::State& state, System system) {
  auto w = idle_users();
  system.run(w->world);  // the logins' first pass (coins notifies every user once)
  for (auto& [id, user] : w->cache().users) {
    (void)id;
    user.coins_changed = false;
  }
  for (auto _ : state) {
    system.run(w->world);
    benchmark::ClobberMemory();
  }
}

void BM_CoinsIdleUsers(benchmark::State& state) { run_idle(state, coins::CoinsSystem{}); }
void BM_RankIdleUsers(benchmark::State& state) {
  run_idle(state, RankSystem(RankSettings{*compile_formula("100 + level * 130"), 0.0, 0.0}));
}
void BM_UnlockedHandlerIdleUsers(benchmark::State& state) { run_idle(state, RankUnlockedHandlerSystem{}); }

BENCHMARK(BM_CoinsIdleUsers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RankIdleUsers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnlockedHandlerIdleUsers)->Unit(benchmark::kMicrosecond);

// 200 known unlocks (recipes, buildings and skins) handled one after another
// by the worker's step on an account that holds them all.
void BM_WorkerKnownUnlocks(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("velmoran_bench_unlocks_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  backend::LocalStoreOptions options;
  options.path = (dir / "data.sqlite").string();
  options.store_secret = "bench-store-secret";
  options.private_data_secret = "bench-data-secret";
  auto client = backend::open_local_store(options);
  if (!client) {
    state.SkipWithError(client.error().c_str());
    return;
  }
  backend::UserData record = backend::UserData::make_default();
  record.id = "guest:known";
  std::vector<RepositoryRequest> unlocks;
  for (int i = 0; i < kKnownUnlocks; ++i) {
    switch (i % 3) {
      case 0:
        record.unlocked_recipes.push_back(i);
        unlocks.emplace_back(request::UnlockRecipe{record.id, "s", std::uint32_t(i)});
        break;
      case 1:
        record.unlocked_buildings.push_back(i);
        unlocks.emplace_back(request::UnlockBuilding{record.id, "s", std::uint32_t(i)});
        break;
      default:
        record.unlocked_skins.push_back(i);
        unlocks.emplace_back(request::UnlockSkin{record.id, "s", std::uint32_t(i)});
        break;
    }
  }
  (void)backend::store_user_data(**client, record);
  for (auto _ : state) {
    for (const RepositoryRequest& unlock : unlocks) {
      benchmark::DoNotOptimize(handle_repository_request(**client, unlock, true));
    }
  }
  client->reset();
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_WorkerKnownUnlocks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmoran::modules::authentication
