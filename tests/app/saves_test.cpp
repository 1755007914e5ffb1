// What a player earned survives the end of the server process, read back
// through a restarted server binary: experience gained just before a stop,
// what a player carried and earned when the process is killed (the periodic
// save), unlocks kept in the store when the backend's list lacks them; and a
// store sealed with another secret stops the start-up and stays untouched.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crypto/packet.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "support/loopback.h"
#include "support/server_folder.h"
#include "support/test_ticket.h"
#include "support/ws_game_client.h"
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"

namespace {

namespace fs = std::filesystem;
using velmoran::protos::AnyMessage;
using velmoran::protos::MessageType;
using velmoran::testing::GameClient;
using velmoran::testing::WireBytes;
using namespace std::chrono_literals;

constexpr const char* kSharedSecret = "velmoran-dev-secret-0024";
constexpr std::uint8_t kFrameMask = 90;
constexpr const char* kPrivateDataSecret = "saves-test-private-data";
constexpr const char* kVkAppId = "4242";
constexpr const char* kVkSecret = "saves-test-vk";
constexpr const char* kStoreSecret = "saves-test-store";
constexpr const char* kViewer = "7001";
constexpr const char* kUser = "vkontakte:vkontakte:7001";
// Item kind codes as clients know them.
constexpr std::int32_t kLog = 2;
constexpr std::int32_t kPolarBow = 218;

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

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A client of the administrator's account, and what the server told it.
class Player {
 public:
  Player(std::uint16_t port, long long salt)
      : codec_(kFrameMask),
        client_(port, velmoran::testing::issue_test_ticket(kSharedSecret, salt), kSharedSecret,
                velmoran::crypto::make_crypto_settings(kSharedSecret, kFrameMask).value()) {
    client_.set_read_limit(5);
  }

  template <class T>
  void send(const T& message) {
    client_.send_frame(codec_.encode_frame(message));
  }

  void sign_in() {
    velmoran::protos::VKIFrameAuthentication vk;
    vk.auth_key = md5_hex(std::string(kVkAppId) + "_" + kViewer + "_" + kVkSecret);
    vk.viewer_id = kViewer;
    vk.display_name = "viewer";
    send(vk);
  }
  void spawn() {
    velmoran::protos::Spawn request;
    request.nickname = "Saver";
    request.spawn_code = velmoran::testing::test_spawn_code(kSharedSecret, challenge_);
    send(request);
  }
  void command(const std::string& text) {
    velmoran::protos::InputCheatMessage cheat;
    cheat.command = text;
    send(cheat);
  }

  // Reads what the server sends until `done` holds, for at most `limit`: a
  // Ping goes out and everything up to its echo is read, again and again, so
  // no read waits in vain (a read that times out ends the stream).
  bool read_until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      send(velmoran::protos::Ping{});
      for (;;) {
        const auto frame = client_.try_read_frame(5s);
        if (!frame) return false;
        if (!take(*frame)) break;
      }
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  bool authorized = false;
  bool spawned = false;
  std::optional<std::vector<std::int32_t>> unlocked_items;  // the first UnlockItems
  std::optional<velmoran::protos::RankUpdated> rank;       // the latest
  std::optional<std::int32_t> level, exp;                   // the player's own, latest
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> grid;  // slot: kind, count

  std::int32_t held(std::int32_t kind) const {
    std::int32_t total = 0;
    for (const auto& [slot, content] : grid) {
      if (content.first == kind) total += content.second;
    }
    return total;
  }

 private:
  // Notes the frame's messages; false once the Ping's echo is among them.
  bool take(const WireBytes& frame) {
    AnyMessage message = codec_.decode_message(frame);
    std::vector<AnyMessage> parts;
    if (const auto* packed = message.as<velmoran::protos::PackedMessage>()) {
      std::size_t at = 0;
      for (std::uint32_t size : packed->sizes) {
        parts.push_back(codec_.decode_message(WireBytes(packed->message.begin() + at, packed->message.begin() + at + size)));
        at += size;
      }
    } else {
      parts.push_back(std::move(message));
    }
    bool more = true;
    for (const AnyMessage& m : parts) {
      if (m.type == MessageType::Ping) more = false;
      if (const auto* check = m.as<velmoran::protos::IntegrityCheckRequest>()) challenge_ = check->request;
      if (m.as<velmoran::protos::Authorized>()) authorized = true;
      if (m.as<velmoran::protos::PlayerSpawn>()) spawned = true;
      if (const auto* items = m.as<velmoran::protos::UnlockItems>(); items && !unlocked_items) {
        unlocked_items = items->items;
      }
      if (const auto* updated = m.as<velmoran::protos::RankUpdated>()) rank = *updated;
      if (const auto* own = m.as<velmoran::protos::ReplicateLocalLevel>()) level = own->level;
      if (const auto* own = m.as<velmoran::protos::ReplicateLocalExp>()) exp = own->current_exp;
      if (const auto* inventory = m.as<velmoran::protos::ReplicateInventory>()) {
        for (std::size_t i = 0; i < inventory->index.size(); ++i) {
          grid[inventory->index[i]] = {inventory->type[i], inventory->count[i]};
        }
      }
    }
    return more;
  }

  velmoran::protos::FrameCodec codec_;
  GameClient client_;
  std::string challenge_;
};

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velmoran::testing::make_server_folder("velmoran_saves_");
    port_ = velmoran::testing::server_port_for_test();
    // The backend's private data names recipe 3 as unlocked.
    const std::string data = R"({"premium_expire_date":"2099-01-01T00:00:00Z","unlocked_recipes":[3]})";
    backend_.set_reply({200, velmoran::backend::signed_answer(data, kPrivateDataSecret), false, {}});
  }
  void TearDown() override {
    stop(SIGKILL);
    fs::remove_all(dir_);
  }

  // Starts the server binary with the test's settings and these (NAME, value) beside them.
  void start(const std::vector<std::pair<std::string, std::string>>& extra = {},
             const std::string& store_secret = kStoreSecret) {
    std::vector<std::pair<std::string, std::string>> environment = {
        {"VELMORAN__SERVER__PING_PORT", std::to_string(port_)},
        {"VELMORAN__SERVER__IP", "127.0.0.1"},
        {"VELMORAN__SERVER__WEB_RATE_LIMIT_SECONDS", "0"},
        {"VELMORAN__IP_FILTER__RECENT_CONNECTIONS_PER_ADDR_LIMIT", "1000"},
        {"VELMORAN__IP_FILTER__ACTIVE_CONNECTIONS_PER_ADDR_LIMIT", "100"},
        {"VELMORAN__SERVER__BACKEND_URL", backend_.base_address()},
        {"VELMORAN__SERVER__PRIVATE_DATA_SECRET", kPrivateDataSecret},
        {"VELMORAN__SERVER__STORE_SECRET", store_secret},
        {"VELMORAN__SERVER__VK_API_ID", kVkAppId},
        {"VELMORAN__SERVER__VK_API_SECRET", kVkSecret},
        // No periodic rank report: what reaches the store is what the stop or the save sends.
        {"VELMORAN__SERVER__RANK_SYNC_TIMEOUT", "100000"},
    };
    environment.insert(environment.end(), extra.begin(), extra.end());
    server_ = ::fork();
    if (server_ == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::unsetenv("VELMORAN_OVERRIDE");
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr)) ::_exit(127);
      ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, "--admin", kUser, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // Stops the server with `signal`; its wait status.
  int stop(int signal) {
    if (server_ <= 0) return 0;
    ::kill(server_, signal);
    int status = 0;
    ::waitpid(server_, &status, 0);
    server_ = -1;
    return status;
  }

  // The wait status of a server that ends by itself within `limit`; none when it runs on.
  std::optional<int> ended_within(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(server_, &status, WNOHANG) == server_) {
        server_ = -1;
        return status;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  // A client connected once the server takes connections; none after 30 seconds.
  std::unique_ptr<Player> connect() {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      try {
        return std::make_unique<Player>(static_cast<std::uint16_t>(port_), salt_++);
      } catch (const std::exception&) {
        std::this_thread::sleep_for(100ms);
      }
    }
    return nullptr;
  }

  // The administrator signed in and spawned, its rank and inventory told.
  std::unique_ptr<Player> spawned_player() {
    auto player = connect();
    if (player == nullptr) return nullptr;
    player->sign_in();
    if (!player->read_until([&] { return player->authorized && player->rank.has_value(); })) return nullptr;
    player->spawn();
    if (!player->read_until([&] { return player->spawned && !player->grid.empty() && player->level; })) return nullptr;
    return player;
  }

  std::string log() const { return file_text(dir_ / "logs/server.log"); }

  fs::path dir_;
  int port_ = 0;
  long long salt_ = 1;
  pid_t server_ = -1;
  velmoran::backend::testing::FakeBackend backend_;
};

// Experience gained half a second before a stop, with no periodic report
// due, is the account's rank after the restart: the stop sends it.
TEST_F(Saves, ExperienceGainedJustBeforeAStopIsTheRankAfterTheRestart) {
  start();
  auto player = spawned_player();
  ASSERT_NE(player, nullptr) << log();
  const std::int32_t level_before = *player->level;
  player->command("exp 777");
  ASSERT_TRUE(player->read_until([&] { return player->level && *player->level > level_before && player->exp; }))
      << log();
  const std::int32_t seen_level = *player->level;
  const std::int32_t seen_exp = *player->exp;
  std::this_thread::sleep_for(500ms);
  const int status = stop(SIGTERM);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  player.reset();

  start();
  auto again = connect();
  ASSERT_NE(again, nullptr);
  again->sign_in();
  ASSERT_TRUE(again->read_until([&] { return again->rank.has_value(); })) << log();
  EXPECT_EQ(again->rank->level, seen_level);
  EXPECT_EQ(again->rank->exp, seen_exp);
}

// A process killed without a stop loses at most what the last period of the
// periodic save covered: the items a player got and its experience are there
// after the restart once a save has run; with the periodic save off, the
// player's whole stay is gone.
TEST_F(Saves, AKilledServerLosesAtMostTheLastAutosavePeriod) {
  struct Case {
    const char* autosave_seconds;
    bool kept;
  };
  for (const Case c : {Case{"1", true}, Case{"0", false}}) {
    SCOPED_TRACE(std::string("autosave ") + c.autosave_seconds);
    fs::remove(dir_ / "data.sqlite");
    fs::remove(dir_ / "data.sqlite-wal");
    fs::remove(dir_ / "data.sqlite-shm");
    start({{"VELMORAN__SERVER__AUTOSAVE_SECONDS", c.autosave_seconds}});
    auto player = spawned_player();
    ASSERT_NE(player, nullptr) << log();
    const std::int32_t level_before = *player->level;
    player->command("item log 7");
    player->command("exp 300");
    ASSERT_TRUE(player->read_until([&] { return player->held(kLog) == 7 && *player->level > level_before; })) << log();
    const std::int32_t seen_level = *player->level;
    const std::int32_t seen_exp = *player->exp;
    // Two periods and a little more: the player is saved at least once after its gains.
    std::this_thread::sleep_for(2500ms);
    stop(SIGKILL);
    player.reset();

    start({{"VELMORAN__SERVER__AUTOSAVE_SECONDS", "0"}});
    auto again = spawned_player();
    ASSERT_NE(again, nullptr) << log();
    // The saved inventory comes from the store a moment after the spawn.
    const bool logs_back = again->read_until([&] { return again->held(kLog) == 7; }, c.kept ? 20s : 3s);
    EXPECT_EQ(logs_back, c.kept);
    ASSERT_TRUE(again->rank.has_value());
    if (c.kept) {
      EXPECT_EQ(again->rank->level, seen_level);
      EXPECT_EQ(again->rank->exp, seen_exp);
    } else {
      EXPECT_LT(std::make_pair(again->rank->level, again->rank->exp), std::make_pair(seen_level, seen_exp));
    }
    again.reset();
    stop(SIGKILL);
  }
}

// An unlock earned in play is kept by the store alone (the backend knows
// nothing of it); the next sign-in lists it beside the backend's own.
TEST_F(Saves, ASignInKeepsEveryUnlockTheStoreHolds) {
  start();
  auto player = spawned_player();
  ASSERT_NE(player, nullptr) << log();
  EXPECT_EQ(player->unlocked_items, std::optional(std::vector<std::int32_t>{3}));
  player->command("unlock polarbow");
  std::this_thread::sleep_for(500ms);
  stop(SIGTERM);
  player.reset();

  start();
  auto again = connect();
  ASSERT_NE(again, nullptr);
  again->sign_in();
  ASSERT_TRUE(again->read_until([&] { return again->unlocked_items.has_value(); })) << log();
  auto listed = *again->unlocked_items;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::int32_t>{3, kPolarBow}));
}

// A store sealed with one secret, opened with another: the start-up stops
// with the text that says what to do, and the file is as it was; the old
// secret opens it again with its accounts.
TEST_F(Saves, AStoreSealedWithAnotherSecretStopsTheStartUpUntouched) {
  start();
  auto player = spawned_player();
  ASSERT_NE(player, nullptr) << log();
  stop(SIGTERM);
  player.reset();
  const std::string before = file_text(dir_ / "data.sqlite");

  start({}, "a-new-store-secret");
  const auto status = ended_within(30s);
  ASSERT_TRUE(status.has_value()) << "the server runs on";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  EXPECT_NE(log().find("data.sqlite was sealed with another server.store_secret: restore the old secret or move the "
                       "file away"),
            std::string::npos)
      << log();
  EXPECT_EQ(file_text(dir_ / "data.sqlite"), before) << "nothing written";

  start();
  auto again = connect();
  ASSERT_NE(again, nullptr);
  again->sign_in();
  EXPECT_TRUE(again->read_until([&] { return again->authorized; })) << log();
}

}  // namespace
