// Signs players in against the built server binary, whose account store is a
// file in its working folder: a VK sign-in is answered with the account and
// the unlock lists and survives a restart, a server killed with SIGKILL
// while players sign in keeps every account it confirmed, and a server
// stopped with SIGTERM keeps the inventory of every player still online.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crypto/packet.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "support/loopback.h"
#include "support/server_folder.h"
#include "support/test_ticket.h"
#include "support/ws_game_client.h"
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"
#include "backend_client/local_store.h"

namespace {

namespace fs = std::filesystem;
using velmoran::protos::AnyMessage;
using velmoran::protos::MessageType;
using velmoran::testing::GameClient;
using velmoran::testing::WireBytes;

constexpr const char* kSharedSecret = "velmoran-dev-secret-0024";
constexpr std::uint8_t kFrameMask = 90;
constexpr const char* kPrivateDataSecret = "sign-in-test-private-data";
constexpr const char* kVkAppId = "4242";
constexpr const char* kVkSecret = "sign-in-test-vk";
constexpr const char* kStoreSecret = "sign-in-test-store";

std::string md5_hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// The account of a confirmed sign-in, as the client keeps it.
struct SignedIn {
  std::string uid;
  std::string access_token;
};

// One player's client: connects with a ticket, signs in, and reads what the
// server sends until the account and the four unlock lists are in.
class Player {
 public:
  Player(std::uint16_t port, long long salt)
      : codec_(kFrameMask),
        client_(port, velmoran::testing::issue_test_ticket(kSharedSecret, salt), kSharedSecret,
                velmoran::crypto::make_crypto_settings(kSharedSecret, kFrameMask).value()) {
    client_.set_read_limit(2);
  }

  void sign_in_by_vk(const std::string& viewer_id) {
    velmoran::protos::VKIFrameAuthentication vk;
    vk.auth_key = md5_hex(std::string(kVkAppId) + "_" + viewer_id + "_" + kVkSecret);
    vk.viewer_id = viewer_id;
    vk.display_name = "viewer " + viewer_id;
    vk.email = viewer_id + "@example.org";
    client_.send_frame(codec_.encode_frame(vk));
  }

  void sign_in_by_key(const std::string& qkey) {
    velmoran::protos::RequestKeyAuthentication quick;
    quick.qkey = qkey;
    client_.send_frame(codec_.encode_frame(quick));
  }

  // Reads until `Authorized` and the four unlock lists after it have come,
  // in that order, or `limit` has passed. The account, when they came.
  std::optional<SignedIn> await_account(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<SignedIn> account;
    std::vector<MessageType> after;
    // A read that times out leaves the WebSocket unusable, so each read
    // waits for the rest of the limit and a timeout ends the wait.
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
      auto frame = client_.try_read_frame(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
      if (!frame) break;
      for (const AnyMessage& m : messages(*frame)) {
        note_statistics(m);
        if (const auto* check = m.as<velmoran::protos::IntegrityCheckRequest>()) challenge_ = check->request;
        if (const auto* authorized = m.as<velmoran::protos::Authorized>()) {
          const auto data = nlohmann::json::parse(authorized->data);
          account = SignedIn{authorized->uid, data.at("access_token").get<std::string>()};
          EXPECT_EQ(data.at("id").get<std::string>(), authorized->uid);
        } else if (account && m.type != MessageType::ReplicateAdd && m.type != MessageType::ReplicateUpdate &&
                   m.type != MessageType::ReplicateRemove && m.type != MessageType::Leaderboard &&
                   m.type != MessageType::ReplicateMinimap) {
          // The replication of the client's view, the leaderboard and the
          // minimap run alongside.
          after.push_back(m.type);
        }
      }
      if (account && after.size() >= 4) break;
    }
    if (!account) return std::nullopt;
    // The account's rank and coins follow in the same tick, by the rank and
    // coins systems.
    std::vector<MessageType> lists(after.begin(), after.begin() + std::min<std::size_t>(after.size(), 4));
    EXPECT_EQ(lists, (std::vector<MessageType>{MessageType::UnlockItems, MessageType::UnlockBuildings,
                                               MessageType::UnlockSkins, MessageType::UnlockItemSkins}));
    for (std::size_t i = lists.size(); i < after.size(); ++i) {
      EXPECT_TRUE(after[i] == MessageType::RankUpdated || after[i] == MessageType::CoinsUpdated)
          << static_cast<int>(after[i]);
    }
    return account;
  }

  // Asks to spawn, answering the integrity challenge of the start-up frames,
  // and reads until `PlayerSpawn`; false when it did not come within `limit`.
  bool spawn(std::chrono::seconds limit) {
    velmoran::protos::Spawn request;
    request.nickname = "Player";
    request.spawn_code = velmoran::testing::test_spawn_code(kSharedSecret, challenge_);
    client_.send_frame(codec_.encode_frame(request));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
      auto frame = client_.try_read_frame(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
      if (!frame) return false;
      bool spawned = false;
      for (const AnyMessage& m : messages(*frame)) {
        note_statistics(m);
        spawned = spawned || m.type == MessageType::PlayerSpawn;
      }
      if (spawned) return true;
    }
    return false;
  }

  // The lifetime statistics the server showed, waiting up to `limit` for them.
  std::optional<std::string> await_statistics(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto now = std::chrono::steady_clock::now(); !statistics_ && now < deadline;
         now = std::chrono::steady_clock::now()) {
      auto frame = client_.try_read_frame(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
      if (!frame) break;
      for (const AnyMessage& m : messages(*frame)) note_statistics(m);
    }
    return statistics_;
  }

 private:
  // A frame's messages: one, or the members of a packed batch.
  std::vector<AnyMessage> messages(const WireBytes& frame) const {
    AnyMessage message = codec_.decode_message(frame);
    const auto* packed = message.as<velmoran::protos::PackedMessage>();
    std::vector<AnyMessage> out;
    if (packed == nullptr) {
      out.push_back(std::move(message));
      return out;
    }
    std::size_t at = 0;
    for (std::uint32_t size : packed->sizes) {
      out.push_back(codec_.decode_message(WireBytes(packed->message.begin() + at, packed->message.begin() + at + size)));
      at += size;
    }
    return out;
  }

  void note_statistics(const AnyMessage& m) {
    if (const auto* shown = m.as<velmoran::protos::GlobalStatistics>()) statistics_ = shown->json;
  }

  velmoran::protos::FrameCodec codec_;
  GameClient client_;
  std::string challenge_;  // the integrity challenge of the start-up frames
  std::optional<std::string> statistics_;  // the latest lifetime statistics shown
};

class SignInRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velmoran::testing::make_server_folder("velmoran_sign_in_");
    port_ = velmoran::testing::server_port_for_test();
    // Every account's private data, signed as the backend signs it.
    const std::string data = R"({"premium_expire_date":"2099-01-01T00:00:00Z","unlocked_recipes":[3]})";
    backend_.set_reply({200, velmoran::backend::signed_answer(data, kPrivateDataSecret), false, {}});
  }
  void TearDown() override {
    stop_server(SIGKILL);
    fs::remove_all(dir_);
  }

  void start_server() {
    const std::string err_path = (dir_ / "err.txt").string();
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"VELMORAN__SERVER__PING_PORT", std::to_string(port_)},
        {"VELMORAN__SERVER__IP", "127.0.0.1"},
        {"VELMORAN__SERVER__WEB_RATE_LIMIT_SECONDS", "0"},
        // Every player connects from 127.0.0.1.
        {"VELMORAN__IP_FILTER__RECENT_CONNECTIONS_PER_ADDR_LIMIT", "1000"},
        {"VELMORAN__IP_FILTER__ACTIVE_CONNECTIONS_PER_ADDR_LIMIT", "100"},
        {"VELMORAN__SERVER__BACKEND_URL", backend_.base_address()},
        {"VELMORAN__SERVER__PRIVATE_DATA_SECRET", kPrivateDataSecret},
        {"VELMORAN__SERVER__STORE_SECRET", kStoreSecret},
        {"VELMORAN__SERVER__VK_API_ID", kVkAppId},
        {"VELMORAN__SERVER__VK_API_SECRET", kVkSecret},
    };
    server_ = ::fork();
    if (server_ == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::unsetenv("VELMORAN_OVERRIDE");
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen(err_path.c_str(), "w", stderr)) ::_exit(127);
      ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // The server's wait status.
  int stop_server(int signal) {
    if (server_ <= 0) return 0;
    ::kill(server_, signal);
    int status = 0;
    ::waitpid(server_, &status, 0);
    server_ = -1;
    return status;
  }

  // A connected player, once the server takes connections (it may still be
  // starting); none when it did not within 30 seconds.
  std::unique_ptr<Player> connect() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      try {
        return std::make_unique<Player>(static_cast<std::uint16_t>(port_), salt_++);
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return nullptr;
  }

  // A player signed in by VK and spawned; none when either failed.
  std::unique_ptr<Player> spawned_player(const std::string& viewer_id) {
    auto player = connect();
    if (player == nullptr) return nullptr;
    player->sign_in_by_vk(viewer_id);
    if (!player->await_account(std::chrono::seconds(20)) || !player->spawn(std::chrono::seconds(20))) return nullptr;
    return player;
  }

  // The server's store, opened once the server has ended.
  std::unique_ptr<velmoran::backend::SqliteLocalClient> open_store() const {
    velmoran::backend::LocalStoreOptions options;
    options.path = (dir_ / "data.sqlite").string();
    options.store_secret = kStoreSecret;
    options.private_data_secret = kPrivateDataSecret;
    auto store = velmoran::backend::open_local_store(options);
    EXPECT_TRUE(store.has_value()) << (store ? "" : store.error());
    return store ? std::move(*store) : nullptr;
  }

  std::string log() const {
    std::ifstream in(dir_ / "logs/server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path dir_;
  int port_ = 0;
  long long salt_ = 1;
  pid_t server_ = -1;
  velmoran::backend::testing::FakeBackend backend_;
};

TEST_F(SignInRestart, AVkAccountIsKeptAcrossARestartAndReachedByItsAccessToken) {
  start_server();
  auto player = connect();
  ASSERT_NE(player, nullptr);
  player->sign_in_by_vk("1001");
  const auto first = player->await_account(std::chrono::seconds(20));
  ASSERT_TRUE(first.has_value()) << log();
  // The account key is the provider, ":" and the provider's user id.
  EXPECT_EQ(first->uid, "vkontakte:vkontakte:1001");
  EXPECT_EQ(first->access_token.size(), 30u);
  player.reset();

  stop_server(SIGTERM);
  start_server();
  auto again = connect();
  ASSERT_NE(again, nullptr);
  again->sign_in_by_key(first->access_token);
  const auto second = again->await_account(std::chrono::seconds(20));
  ASSERT_TRUE(second.has_value()) << log();
  EXPECT_EQ(second->uid, first->uid);
  EXPECT_EQ(second->access_token, first->access_token);
  // The log never carries the key with which the account is reached.
  EXPECT_EQ(log().find(first->access_token), std::string::npos);
}

TEST_F(SignInRestart, EveryAccountConfirmedBeforeAKillSignsInAgain) {
  start_server();
  constexpr int kPlayers = 8;
  std::vector<std::unique_ptr<Player>> players;
  for (int i = 0; i < kPlayers; ++i) {
    players.push_back(connect());
    ASSERT_NE(players.back(), nullptr) << log();
  }
  for (int i = 0; i < kPlayers; ++i) players[i]->sign_in_by_vk(std::to_string(2000 + i));
  // The kill lands as soon as the first player's confirmation is in, while
  // the other sign-ins may still be on their way through the store; what
  // the server sent the others before it died is still read.
  std::vector<SignedIn> confirmed;
  if (auto account = players[0]->await_account(std::chrono::seconds(20))) confirmed.push_back(*account);
  stop_server(SIGKILL);
  for (int i = 1; i < kPlayers; ++i) {
    if (auto account = players[i]->await_account(std::chrono::seconds(2))) confirmed.push_back(*account);
  }
  players.clear();
  ASSERT_FALSE(confirmed.empty());

  start_server();
  for (const SignedIn& account : confirmed) {
    auto player = connect();
    ASSERT_NE(player, nullptr);
    player->sign_in_by_key(account.access_token);
    const auto again = player->await_account(std::chrono::seconds(20));
    ASSERT_TRUE(again.has_value()) << account.uid << "\n" << log();
    EXPECT_EQ(again->uid, account.uid);
  }
}

TEST_F(SignInRestart, AStopSavesTheInventoryOfEveryPlayerStillOnline) {
  start_server();
  const std::vector<std::string> viewers = {"5001", "5002"};
  std::vector<std::unique_ptr<Player>> players;
  for (const std::string& viewer : viewers) {
    players.push_back(spawned_player(viewer));
    ASSERT_NE(players.back(), nullptr) << log();
  }

  const int status = stop_server(SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_NE(log().find("2 clients quit, the inventories of 2 players saved"), std::string::npos) << log();
  const auto store = open_store();
  ASSERT_NE(store, nullptr);
  for (const std::string& viewer : viewers) {
    const std::string key = "entity:vkontakte:vkontakte:" + viewer + ":serialized_player_inventory";
    const auto value = velmoran::backend::local_store_get(*store, key);
    ASSERT_TRUE(value.has_value()) << key << "\n" << log();
    // A JSON string holding the saved record.
    EXPECT_NE(value->find("disconnect"), std::string::npos) << *value;
  }
}

TEST_F(SignInRestart, ASecondSignalDuringTheStoreDrainEndsTheServerAtOnce) {
  start_server();
  auto player = spawned_player("3001");
  ASSERT_NE(player, nullptr) << log();
  // Another writer holds the store, so the stop's save of the player online
  // keeps the store's worker waiting (for the drain time at most).
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "data.sqlite").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  ::kill(server_, SIGTERM);
  // Well inside the drain time: the stop has begun and is waiting.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const int status = stop_server(SIGTERM);
  sqlite3_close(holder);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  const std::string text = log();
  const auto running = text.find("|velmoran::core::gameworld|Running 4 termination steps");
  const auto again = text.find("warning|velmoran::core::gameworld|Received SIGTERM again, stopping at once");
  ASSERT_NE(running, std::string::npos) << text;
  ASSERT_NE(again, std::string::npos) << text;
  EXPECT_LT(running, again);
}

// A new account's lifetime statistics are shown empty at sign-in, and a stop
// saves them for the player still online; the next sign-in shows what the
// store holds (here a record put there while the server was down).
TEST_F(SignInRestart, AStopSavesTheLifetimeStatisticsOfThePlayersStillOnline) {
  constexpr const char* kEmpty =
      R"({"kill":{},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})";
  start_server();
  auto player = spawned_player("6001");
  ASSERT_NE(player, nullptr) << log();
  EXPECT_EQ(player->await_statistics(std::chrono::seconds(10)), std::optional<std::string>(kEmpty)) << log();

  stop_server(SIGTERM);
  player.reset();
  {
    const auto store = open_store();
    ASSERT_NE(store, nullptr);
    const auto value = velmoran::backend::local_store_get(*store, "entity:vkontakte:vkontakte:6001:stat");
    ASSERT_TRUE(value.has_value()) << log();
    EXPECT_EQ(nlohmann::json::parse(*value).get<std::string>(), kEmpty);
    ASSERT_TRUE(velmoran::backend::local_store_set(*store, "entity:vkontakte:vkontakte:6001:stat",
                                                   nlohmann::json(R"({"kill":{"3":2},"suicide":1})").dump())
                    .has_value());
  }

  start_server();
  auto again = connect();
  ASSERT_NE(again, nullptr);
  again->sign_in_by_vk("6001");
  ASSERT_TRUE(again->await_account(std::chrono::seconds(20)).has_value()) << log();
  EXPECT_EQ(again->await_statistics(std::chrono::seconds(10)),
            std::optional<std::string>(
                R"({"kill":{"3":2},"build":{},"gather":{},"death":{},"suicide":1,"craft":{},"days_survived":0,"shop":{}})"))
      << log();
}

}  // namespace
