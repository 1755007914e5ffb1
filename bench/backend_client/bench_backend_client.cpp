// The local store's account operations on a real file: account creation, the
// read-change-write cycle of a login and coin changes. Every operation commits
// with synchronous=FULL, so the figures include the file system's syncs.
// The backend address points at a closed loopback port: the private-data
// fetch fails at once, after the store work that is measured here.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "backend_client/local_store.h"
#include "backend_client/user_data_operations.h"

namespace velmoran::backend {
namespace {

class BenchStore {
 public:
  BenchStore() {
    dir_ = std::filesystem::temp_directory_path() / ("velmoran_bench_store_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    LocalStoreOptions options;
    options.path = (dir_ / "data.sqlite").string();
    options.backend_address = "http://127.0.0.1:1";
    options.store_secret = "bench-store-secret";
    options.private_data_secret = "bench-data-secret";
    options.fetch_timeout = std::chrono::milliseconds(1000);
    auto opened = open_local_store(options);
    client_ = std::move(*opened);
  }
  ~BenchStore() {
    client_.reset();
    std::filesystem::remove_all(dir_);
  }
  SqliteLocalClient& client() { return *client_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<SqliteLocalClient> client_;
};

constexpr int kAccounts = 10'000;

void create_accounts(SqliteLocalClient& client, int count) {
  for (int i = 0; i < count; ++i) {
    (void)get_or_create_user_data(client, "guest", std::to_string(i), "Player " + std::to_string(i), "bench");
  }
}

void BM_CreateAccounts(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<BenchStore>();
    state.ResumeTiming();
    create_accounts(store->client(), kAccounts);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kAccounts);
}
BENCHMARK(BM_CreateAccounts)->Iterations(1)->Unit(benchmark::kMillisecond);

// One login's store work: read the record, change it, write it back.
void BM_LoginReadWriteCycles(benchmark::State& state) {
  BenchStore store;
  create_accounts(store.client(), kAccounts);
  std::mt19937 pick(7);
  for (auto _ : state) {
    for (int i = 0; i < 1'000; ++i) {
      auto record = load_user_data(store.client(), "guest:" + std::to_string(pick() % kAccounts));
      record->latest_server = "bench-2";
      benchmark::DoNotOptimize(store_user_data(store.client(), *record));
    }
  }
  state.SetItemsProcessed(state.iterations() * 1'000);
}
BENCHMARK(BM_LoginReadWriteCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AddCoins(benchmark::State& state) {
  BenchStore store;
  create_accounts(store.client(), 100);
  std::mt19937 pick(11);
  for (auto _ : state) {
    benchmark::DoNotOptimize(add_coins(store.client(), "guest:" + std::to_string(pick() % 100), 1));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddCoins)->Unit(benchmark::kMicrosecond);

// A start-up's store work: the open (its check row) and the read of every
// stored ban, on a store that `runs` earlier runs of the server each wrote a
// ban into. The store's one salt keeps this at one key derivation however
// old the store is.
void BM_OpenAndReadTheBansOfAStoreWrittenByRuns(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("velmoran_bench_runs_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  LocalStoreOptions options;
  options.path = (dir / "data.sqlite").string();
  options.backend_address = "http://127.0.0.1:1";
  options.store_secret = "bench-store-secret";
  options.private_data_secret = "bench-data-secret";
  for (std::int64_t run = 0; run < state.range(0); ++run) {
    auto client = open_local_store(options);
    (void)local_store_set(**client, "ban:user" + std::to_string(run), "{\"until\":\"inf\"}");
  }
  for (auto _ : state) {
    auto client = open_local_store(options);
    benchmark::DoNotOptimize(local_store_entries_with_prefix(**client, "ban:"));
    state.counters["key_derivations"] = static_cast<double>(local_store_key_derivations(**client));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenAndReadTheBansOfAStoreWrittenByRuns)->Arg(1)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmoran::backend
