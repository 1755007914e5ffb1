// Robustness: a process running the real repository worker is killed with
// SIGKILL at seeded moments while it creates accounts, changes coins and sets
// user entities. After every kill the store it leaves behind must be intact:
// every answered write is there, an unanswered one is either wholly there or
// wholly absent, every account has its token row and every value unseals.
//
// One store is reused across all kills: each child starts on the file the
// previous one was killed over (WAL recovery after a crash, then new writes on
// the recovered file) and the shared account's balance must carry over every
// crash. A fresh store per kill would only ever test a crash into a young file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend_client/user_data.h"
#include "backend_client/user_data_operations.h"
#include "modules/authentication/repository_worker.h"
#include "modules/authentication/store_fixture.h"
#include "modules/authentication/user_entities.h"

namespace velmoran::modules::authentication {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kKills = 30;
constexpr std::uint32_t kSeed = 20261217;
constexpr const char* kProvider = "crash";
const std::string kShared = "crash:shared";

// ---- the child: drives the worker and reports every request and answer ----

class Child {
 public:
  Child(RepositoryWorker& worker, int fd) : worker_(worker), fd_(fd) {}

  void say(const std::string& line) const {
    const std::string text = line + "\n";  // one write below PIPE_BUF: whole or not at all
    if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(10);
  }

  void authenticate(const std::string& id) {
    const std::string key = std::string(kProvider) + ":" + id;
    say("req account " + key);
    request::Authenticate r;
    r.user.provider = kProvider;
    r.user.id = id;
    r.user.name = id;
    r.server = "crash-test";
    auto answer = ask(std::move(r));
    const auto* auth = std::get_if<response::Authenticated>(&answer);
    if (!auth || !auth->account.is_done()) ::_exit(11);
    const auto& account = auth->account.value;
    say("ans account " + key + " " + account.access_token + " " + std::to_string(account.coins) + " " +
        std::to_string(account.coins_age));
  }

  void add_coins(const std::string& key, std::int32_t amount) {
    say("req coins " + key + " " + std::to_string(amount));
    request::ChangeCoins r;
    r.uid = key;
    r.amount = amount;
    auto answer = ask(std::move(r));
    const auto* changed = std::get_if<response::CoinsChanged>(&answer);
    if (!changed || !changed->coins.is_done()) ::_exit(12);
    say("ans coins " + key + " " + std::to_string(changed->coins.value.coins) + " " +
        std::to_string(changed->coins.value.coins_age));
  }

  void set_entity(const std::string& key, const std::string& name, const std::string& value) {
    say("req entity " + key + " " + name + " " + value);
    request::SetUserEntity r;
    r.uid = key;
    r.name = name;
    r.value = value;
    auto answer = ask(std::move(r));
    if (!std::holds_alternative<response::UserEntitySaved>(answer)) ::_exit(13);
    say("ans entity " + key + " " + name + " " + value);
  }

 private:
  RepositoryResponse ask(RepositoryRequest request) {
    if (worker_.sender().send(std::move(request)) != SendStatus::sent) ::_exit(14);
    for (;;) {
      auto received = worker_.answers().try_recv();
      if (received.has_item()) return std::move(*received.item);
      if (received.status == async::RecvStatus::Closed) ::_exit(15);
      std::this_thread::sleep_for(100us);
    }
  }

  RepositoryWorker& worker_;
  int fd_;
};

// Runs until killed. Exits with a code of its own only when something the
// parent must report went wrong.
[[noreturn]] void run_child(const fs::path& dir, int run, int fd) {
  backend::testing::FakeBackend fake({200, backend::signed_answer("{}", testing::kDataSecret), false});
  RepositoryWorkerOptions options;
  options.store = testing::store_options(dir, fake.base_address());
  options.store.busy_timeout = 5s;
  options.retry_delay = 5ms;
  auto worker = RepositoryWorker::start(std::move(options));
  if (!worker) ::_exit(16);
  Child child(**worker, fd);
  // The shared account is read first: its record was last sealed by an
  // earlier run, so this derives that run's key before the timed kills start.
  child.authenticate("shared");
  child.say("ready");
  for (int i = 0;; ++i) {
    const std::string id = "r" + std::to_string(run) + "n" + std::to_string(i);
    const std::string key = std::string(kProvider) + ":" + id;
    child.authenticate(id);
    child.add_coins(kShared, 1 + i % 7);
    child.add_coins(key, 10 + i);
    child.set_entity(key, "e" + std::to_string(i), "v" + std::to_string(run) + "." + std::to_string(i));
    child.set_entity(kShared, "last", id);  // rewrites one row again and again
  }
}

// ---- the parent: what the answers promise, and the store after a kill ----

struct Balance {
  std::int32_t coins = 0;
  std::int32_t age = 0;
};

// What the answers so far promise, and the one request each row may have in flight.
struct Promises {
  std::map<std::string, std::string> tokens;  // account key -> access token
  std::map<std::string, Balance> balances;
  std::map<std::string, std::int32_t> pending_coins;
  std::map<std::string, std::string> entities;  // entity store key -> value
  std::map<std::string, std::string> pending_entities;

  void read(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string stage, what, key;
      words >> stage >> what >> key;
      if (stage == "req" && what == "coins") {
        words >> pending_coins[key];
      } else if (stage == "req" && what == "entity") {
        std::string name, value;
        words >> name >> value;
        pending_entities[user_entity_key(key, name)] = value;
      } else if (stage == "ans" && what == "account") {
        Balance b;
        words >> tokens[key] >> b.coins >> b.age;
        balances[key] = b;
      } else if (stage == "ans" && what == "coins") {
        words >> balances[key].coins >> balances[key].age;
        pending_coins.erase(key);
      } else if (stage == "ans" && what == "entity") {
        std::string name, value;
        words >> name >> value;
        entities[user_entity_key(key, name)] = value;
        pending_entities.erase(user_entity_key(key, name));
      }
    }
  }
};

std::string decode_stored_key(const std::string& stored) {
  std::string bytes(stored.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), stored.data(), stored.size(),
                        nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0) {
    return {};
  }
  bytes.resize(length);
  return bytes;
}

// The file as the kill left it, read with SQLite alone: the integrity check
// and every row's stored key and sealed bytes.
std::string read_raw_rows(const fs::path& file, std::map<std::string, std::string>& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    const std::string error = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close_v2(db);
    return error;
  }
  std::string integrity;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    integrity += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  rows.clear();
  sqlite3_prepare_v2(db, "SELECT key, value FROM keyvalue_crypt", -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const auto* value = static_cast<const char*>(sqlite3_column_blob(statement, 1));
    rows[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
        std::string(value ? value : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
  }
  sqlite3_finalize(statement);
  sqlite3_close_v2(db);
  return integrity;
}

class StoreAfterKill {
 public:
  explicit StoreAfterKill(fs::path dir) : dir_(std::move(dir)) {}

  // Checks the store and takes what it holds as the promises' new base.
  void check(Promises& promises, int kill) {
    SCOPED_TRACE("after kill " + std::to_string(kill));
    std::map<std::string, std::string> rows;
    ASSERT_EQ(read_raw_rows(dir_ / "data.sqlite", rows), "ok");

    auto options = testing::store_options(dir_, "http://127.0.0.1:9");
    auto client = backend::open_local_store(options);
    ASSERT_TRUE(client.has_value()) << client.error();
    // Unsealing derives a key per run that sealed; bytes already seen to open
    // open the same way again, so only new or changed rows are unsealed.
    std::map<std::string, std::string> plain;  // logical key -> plaintext
    for (const auto& [stored, sealed] : rows) {
      const std::string key = decode_stored_key(stored);
      ASSERT_FALSE(key.empty()) << stored;
      auto seen = opened_.find(stored);
      if (seen != opened_.end() && seen->second.first == sealed) {
        plain[key] = seen->second.second;
        continue;
      }
      auto value = backend::local_store_get(**client, key);
      ASSERT_TRUE(value.has_value()) << key << ": " << value.error().message;
      opened_[stored] = {sealed, *value};
      plain[key] = *value;
    }
    for (auto it = opened_.begin(); it != opened_.end();) {
      it = rows.count(it->first) ? std::next(it) : opened_.erase(it);
    }

    // Every account record has its token row, and the row names it.
    std::map<std::string, backend::UserData> accounts;
    for (const auto& [key, text] : plain) {
      if (key == "secret_key" || key.rfind("token:", 0) == 0 || key.rfind("entity:", 0) == 0) continue;
      auto record = backend::UserData::from_json(text);
      ASSERT_TRUE(record.has_value()) << key;
      EXPECT_EQ(record->id, key);
      auto token_row = plain.find(backend::access_token_store_key(record->access_token));
      ASSERT_NE(token_row, plain.end()) << key << " has no token row";
      EXPECT_EQ(token_row->second, key);
      accounts.emplace(key, std::move(*record));
    }

    for (const auto& [key, token] : promises.tokens) {
      auto account = accounts.find(key);
      ASSERT_NE(account, accounts.end()) << "answered account " << key << " is gone";
      EXPECT_EQ(account->second.access_token, token) << key;
    }
    for (auto& [key, promised] : promises.balances) {
      const auto& record = accounts.at(key);
      const auto pending = promises.pending_coins.find(key);
      const bool as_answered = record.coins == promised.coins && record.coins_age == promised.age;
      const bool one_more = pending != promises.pending_coins.end() && record.coins == promised.coins + pending->second &&
                            record.coins_age == promised.age + 1;
      EXPECT_TRUE(as_answered || one_more) << key << ": stored " << record.coins << " age " << record.coins_age
                                           << ", answered " << promised.coins << " age " << promised.age;
      promised = {record.coins, record.coins_age};
    }
    for (auto& [key, promised] : promises.entities) {
      const auto stored = plain.find(key);
      ASSERT_NE(stored, plain.end()) << "answered entity " << key << " is gone";
      std::string expected;
      backend::append_json_string(expected, promised);
      const auto pending = promises.pending_entities.find(key);
      std::string in_flight;
      if (pending != promises.pending_entities.end()) backend::append_json_string(in_flight, pending->second);
      EXPECT_TRUE(stored->second == expected || (!in_flight.empty() && stored->second == in_flight))
          << key << ": " << stored->second;
      if (!in_flight.empty() && stored->second == in_flight) promised = pending->second;
    }
    promises.pending_coins.clear();
    promises.pending_entities.clear();
  }

 private:
  fs::path dir_;
  std::map<std::string, std::pair<std::string, std::string>> opened_;  // stored key -> sealed, plaintext
};

// Reads the child's lines up to and including "ready", byte by byte so
// nothing after it is taken; nothing when the pipe ends first.
std::optional<std::string> read_until_ready(int fd) {
  std::string text;
  std::size_t line_start = 0;
  char c = 0;
  while (::read(fd, &c, 1) == 1) {
    text += c;
    if (c != '\n') continue;
    if (text.compare(line_start, std::string::npos, "ready\n") == 0) return text;
    line_start = text.size();
  }
  return std::nullopt;
}

std::string read_all(int fd, std::string text = {}) {
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

TEST(RepositoryCrash, EveryAnsweredWriteSurvivesAKillAndTheStoreStaysWhole) {
  const fs::path dir = testing::fresh_temp_dir("velmoran_crash_");
  std::mt19937 random(kSeed);
  Promises promises;
  StoreAfterKill store(dir);
  int answered_writes = 0;

  for (int kill = 0; kill < kKills && !::testing::Test::HasFatalFailure(); ++kill) {
    // One kill in five counts from the start, before the store has opened
    // or during the first rewrite; the rest from the moment the writes begin.
    const bool from_start = kill != 0 && random() % 5 == 0;
    const auto delay = std::chrono::milliseconds(3 + random() % 148);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_ends[0]);
      run_child(dir, kill, pipe_ends[1]);
    }
    ::close(pipe_ends[1]);
    std::optional<std::string> head = std::string();
    if (!from_start) head = read_until_ready(pipe_ends[0]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string journal = read_all(pipe_ends[0], head.value_or(""));
    ::close(pipe_ends[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself with code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n"
        << journal;
    ASSERT_TRUE(head.has_value()) << "kill " << kill << ": the child never began its writes";

    promises.read(journal);
    for (std::size_t at = journal.find("ans "); at != std::string::npos; at = journal.find("ans ", at + 1)) {
      ++answered_writes;
    }
    store.check(promises, kill);
  }
  // Some kills landed after writes had been answered, not all before them.
  EXPECT_GT(promises.tokens.size(), 1u) << "no account was created before a kill";
  std::cout << "[ crash  ] " << kKills << " kills, " << answered_writes << " answered writes, "
            << promises.tokens.size() << " accounts\n";
  fs::remove_all(dir);
}

// A coin addition and a prestige committed by a worker process that is
// killed before it can answer; the game sends both again (the same operation
// ids) to the worker of the restarted server: the answers are the first
// ones and nothing is applied twice.
TEST(RepositoryCrash, AChangeCommittedBeforeAKillIsNotAppliedAgainWhenResent) {
  const fs::path dir = testing::fresh_temp_dir("velmoran_resend_");
  backend::testing::FakeBackend fake({200, backend::signed_answer("{}", testing::kDataSecret), false});
  const std::string uid = std::string(kProvider) + ":resend";
  {
    auto client = backend::open_local_store(testing::store_options(dir, fake.base_address()));
    ASSERT_TRUE(client.has_value()) << client.error();
    ASSERT_TRUE(backend::get_or_create_user_data(**client, kProvider, "resend", "R", "srv").has_value());
    auto record = backend::load_user_data(**client, uid);
    ASSERT_TRUE(record.has_value());
    record->coins = 10;
    record->level = 60;
    ASSERT_TRUE(backend::store_user_data(**client, *record).has_value());
  }
  const Entity entity{4, 2};
  const request::ChangeCoins coins{uid, "s", entity, 86, false, 0x86};
  const request::IncreasePrestige prestige{uid, "s", {3}, {5}, entity, 0x7};

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto client = backend::open_local_store(testing::store_options(dir, fake.base_address()));
    if (!client) ::_exit(20);
    // The worker's step: the change commits and the answer is made...
    (void)handle_repository_request(**client, coins, true);
    (void)handle_repository_request(**client, prestige, true);
    // ...and the process dies before the answer leaves.
    ::kill(::getpid(), SIGKILL);
    ::_exit(21);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  RepositoryWorkerOptions options;
  options.store = testing::store_options(dir, fake.base_address());
  auto worker = RepositoryWorker::start(std::move(options));
  ASSERT_TRUE(worker.has_value()) << worker.error();
  auto ask = [&](RepositoryRequest request) -> RepositoryResponse {
    EXPECT_EQ((*worker)->sender().send(std::move(request)), SendStatus::sent);
    for (int i = 0; i < 20'000; ++i) {
      auto received = (*worker)->answers().try_recv();
      if (received.has_item()) return std::move(*received.item);
      std::this_thread::sleep_for(500us);
    }
    ADD_FAILURE() << "no answer";
    return response::Pong{};
  };
  for (int resend = 0; resend < 2; ++resend) {
    const auto changed = std::get<response::CoinsChanged>(ask(coins));
    ASSERT_TRUE(changed.coins.is_done()) << resend;
    EXPECT_EQ(changed.coins.value.coins, 96) << resend;
    const auto increased = std::get<response::PrestigeIncreased>(ask(prestige));
    EXPECT_EQ(prestige_result_code(increased.result), 0) << resend;
  }
  worker->reset();
  auto client = backend::open_local_store(testing::store_options(dir, fake.base_address()));
  ASSERT_TRUE(client.has_value());
  const auto record = backend::load_user_data(**client, uid);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->coins, 96);
  EXPECT_EQ(record->prestige, 1);
  EXPECT_EQ(record->level, 0);
  EXPECT_EQ(record->unlocked_item_skins.at(5), (std::vector<std::int32_t>{3}));
  client->reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace velmoran::modules::authentication
