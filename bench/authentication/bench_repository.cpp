// The repository requests of a login and of coin changes, measured on one
// core against a store seeded with 10,000 accounts; every request commits with
// synchronous=FULL and a login fetches the private data from a fake backend on
// loopback, so the figures include the file system's syncs and the HTTP round.
//
// Seeding creates the accounts' rows (record and token row, as account
// creation writes them) in one store transaction through local_store_set_all:
// ten thousand creations one commit each would spend minutes in fsync before
// anything is measured. Only the logins and the changes are timed.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend_client/user_data_operations.h"
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"
#include "modules/authentication/repository.h"

namespace velmoran::modules::authentication {
namespace {

constexpr int kAccounts = 10'000;
constexpr int kLogins = 1'000;
constexpr const char* kDataSecret = "bench-data-secret";

// Keeps the calling thread, and every thread it starts later, on the core it runs on now.
void stay_on_one_core() {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
}

class SeededStore {
 public:
  SeededStore() {
    dir_ = std::filesystem::temp_directory_path() / ("velmoran_bench_repo_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_);
    backend_ = std::make_unique<backend::testing::FakeBackend>(
        backend::testing::FakeBackend::Reply{200, backend::signed_answer("{}", kDataSecret), false, {}});
    backend::LocalStoreOptions options;
    options.path = (dir_ / "data.sqlite").string();
    options.backend_address = backend_->base_address();
    options.store_secret = "bench-store-secret";
    options.private_data_secret = kDataSecret;
    auto opened = backend::open_local_store(options);
    if (!opened) throw std::runtime_error(opened.error());
    client_ = std::move(*opened);

    std::vector<std::string> texts;
    texts.reserve(4 * kAccounts);
    for (int i = 0; i < kAccounts; ++i) {
      backend::UserData record = backend::UserData::make_default();
      record.id = "guest:" + std::to_string(i);
      record.name = "Player " + std::to_string(i);
      record.access_token = backend::draw_access_token();
      record.latest_server = "bench";
      tokens_.push_back(record.access_token);
      texts.push_back(record.id);
      texts.push_back(record.to_json());
      texts.push_back(backend::access_token_store_key(record.access_token));
      texts.push_back(record.id);
    }
    std::vector<backend::StoreEntry> entries;
    for (std::size_t i = 0; i < texts.size(); i += 2) entries.push_back({texts[i], texts[i + 1]});
    if (!backend::local_store_set_all(*client_, entries)) throw std::runtime_error("seeding failed");
  }
  ~SeededStore() {
    client_.reset();
    backend_.reset();
    std::filesystem::remove_all(dir_);
  }
  backend::SqliteLocalClient& client() { return *client_; }
  const std::vector<std::string>& tokens() const { return tokens_; }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<backend::testing::FakeBackend> backend_;
  std::unique_ptr<backend::SqliteLocalClient> client_;
  std::vector<std::string> tokens_;
};

bool authenticated(const RepositoryResult& result) {
  const auto* response = std::get_if<RepositoryResponse>(&result);
  const auto* auth = response ? std::get_if<response::Authenticated>(response) : nullptr;
  return auth && auth->account.is_done();
}

// 1,000 quick logins of random seeded accounts; "seconds" is the whole run's time.
void BM_QuickLogins(benchmark::State& state) {
  stay_on_one_core();
  SeededStore store;
  std::mt19937 pick(7);
  int failed = 0;
  for (auto _ : state) {
    for (int i = 0; i < kLogins; ++i) {
      const int account = static_cast<int>(pick() % kAccounts);
      request::QuickAuthenticate login{"guest:" + std::to_string(account), store.tokens()[account], "bench-2", {}};
      if (!authenticated(handle_repository_request(store.client(), login, false))) ++failed;
    }
  }
  if (failed != 0) state.SkipWithError("a quick login was refused");
  state.SetItemsProcessed(state.iterations() * kLogins);
}
BENCHMARK(BM_QuickLogins)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Coin credits of random seeded accounts, one request each.
void BM_ChangeCoins(benchmark::State& state) {
  stay_on_one_core();
  SeededStore store;
  std::mt19937 pick(11);
  int failed = 0;
  for (auto _ : state) {
    request::ChangeCoins change{"guest:" + std::to_string(pick() % kAccounts), "", {}, 1, false};
    const RepositoryResult result = handle_repository_request(store.client(), change, false);
    const auto* response = std::get_if<RepositoryResponse>(&result);
    const auto* changed = response ? std::get_if<response::CoinsChanged>(response) : nullptr;
    if (!changed || !changed->coins.is_done()) ++failed;
  }
  if (failed != 0) state.SkipWithError("a coin change was refused");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChangeCoins)->MinTime(3.0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmoran::modules::authentication
