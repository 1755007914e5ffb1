// Guessing the administrator secrets of the built server binary with real
// clients on loopback: signed-in game clients that send wrong "auth <code>"
// texts over several connections and reconnects, and HTTP clients that post
// wrong `/cmd` secrets. Loopback is a trusted proxy here, so each client
// names its own address; the guesser keeps one address throughout.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "support/loopback.h"
#include "support/server_folder.h"
#include "support/test_ticket.h"
#include "support/ws_game_client.h"

namespace {

namespace fs = std::filesystem;
using velmoran::protos::AnyMessage;
using velmoran::testing::GameClient;
using velmoran::testing::WireBytes;

constexpr const char* kSharedSecret = "velmoran-dev-secret-0024";
constexpr std::uint8_t kFrameMask = 90;
constexpr const char* kPrivateDataSecret = "lockout-test-private-data";
constexpr const char* kVkAppId = "4343";
constexpr const char* kVkSecret = "lockout-test-vk";
constexpr const char* kPassword = "Adm1n-pass";
constexpr const char* kWebSecret = "lockout-web-secret";
constexpr const char* kGuesser = "203.0.113.7";
constexpr const char* kHonest = "203.0.113.8";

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

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A game client from `address` that signs in by VK and types commands.
class Player {
 public:
  Player(std::uint16_t port, long long salt, const std::string& address)
      : codec_(kFrameMask),
        client_(port, velmoran::testing::issue_test_ticket(kSharedSecret, salt), kSharedSecret,
                velmoran::crypto::make_crypto_settings(kSharedSecret, kFrameMask).value(), "/ws/",
                {{"v3lm0rn-x-forwarded-for", address}}) {
    client_.set_read_limit(2);
  }

  // Signs in as VK viewer `viewer_id`; true once `Authorized` came within 20 s.
  bool sign_in(const std::string& viewer_id) {
    velmoran::protos::VKIFrameAuthentication vk;
    vk.auth_key = md5_hex(std::string(kVkAppId) + "_" + viewer_id + "_" + kVkSecret);
    vk.viewer_id = viewer_id;
    vk.display_name = "viewer " + viewer_id;
    vk.email = viewer_id + "@example.org";
    client_.send_frame(codec_.encode_frame(vk));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
      auto frame = client_.try_read_frame(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
      if (!frame) return false;
      if (holds_authorized(*frame)) return true;
    }
    return false;
  }

  // Types `text`, paced within the frame limiter's rate.
  void type(const std::string& text) {
    velmoran::protos::InputCheatMessage message;
    message.command = text;
    client_.send_frame(codec_.encode_frame(message));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }

  // Closes the connection once the server has read everything sent before.
  void close() { client_.close(); }

 private:
  bool holds_authorized(const WireBytes& frame) const {
    AnyMessage message = codec_.decode_message(frame);
    if (message.as<velmoran::protos::Authorized>() != nullptr) return true;
    const auto* packed = message.as<velmoran::protos::PackedMessage>();
    if (packed == nullptr) return false;
    std::size_t at = 0;
    for (std::uint32_t size : packed->sizes) {
      const WireBytes part(packed->message.begin() + at, packed->message.begin() + at + size);
      at += size;
      if (codec_.decode_message(part).as<velmoran::protos::Authorized>() != nullptr) return true;
    }
    return false;
  }

  velmoran::protos::FrameCodec codec_;
  GameClient client_;
};

class AdminLockout : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velmoran::testing::make_server_folder("velmoran_admin_lockout_");
    port_ = velmoran::testing::server_port_for_test();
    const std::string data = R"({"premium_expire_date":"2099-01-01T00:00:00Z"})";
    backend_.set_reply({200, velmoran::backend::signed_answer(data, kPrivateDataSecret), false, {}});
    std::ofstream(dir_ / "override.json") << R"({"reverse_proxies": {"allow": ["127.0.0.0/8"]}})";
    start_server();
  }
  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  void start_server() {
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"VELMORAN_OVERRIDE", (dir_ / "override.json").string()},
        {"VELMORAN__SERVER__PING_PORT", std::to_string(port_)},
        {"VELMORAN__SERVER__IP", "127.0.0.1"},
        {"VELMORAN__SERVER__WEB_RATE_LIMIT_SECONDS", "0"},
        {"VELMORAN__SERVER__BACKEND_URL", backend_.base_address()},
        {"VELMORAN__SERVER__PRIVATE_DATA_SECRET", kPrivateDataSecret},
        {"VELMORAN__SERVER__STORE_SECRET", "lockout-test-store"},
        {"VELMORAN__SERVER__VK_API_ID", kVkAppId},
        {"VELMORAN__SERVER__VK_API_SECRET", kVkSecret},
        {"VELMORAN__SERVER__PASSWORD", kPassword},
        {"VELMORAN__SERVER__AUTH_SECRET", kWebSecret},
    };
    server_ = ::fork();
    if (server_ == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr)) ::_exit(127);
      ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // A signed-in player from `address`, once the server takes connections;
  // none when it did not within 30 seconds.
  std::unique_ptr<Player> signed_in(const std::string& viewer_id, const std::string& address) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      try {
        auto player = std::make_unique<Player>(static_cast<std::uint16_t>(port_), salt_++, address);
        return player->sign_in(viewer_id) ? std::move(player) : nullptr;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return nullptr;
  }

  // The status of a `/cmd` post from `address`.
  int post_command(const std::string& address, const std::string& command, const std::string& secret) {
    const std::string body = "command=" + command + "&secret=" + secret;
    const std::string request = "POST /cmd HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nv3lm0rn-x-forwarded-for: " +
                                address + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string answer =
        velmoran::testing::exchange_on_loopback(static_cast<std::uint16_t>(port_), request);
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::stoi(answer.substr(9, 3));
  }

  std::string log() const {
    std::ifstream in(dir_ / "logs/server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits up to 20 s for `line` in the log.
  bool logged(const std::string& line) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (log().find(line) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  fs::path dir_;
  int port_ = 0;
  long long salt_ = 1;
  pid_t server_ = -1;
  velmoran::backend::testing::FakeBackend backend_;
};

// 1,000 wrong codes from one address, over four connections and two
// accounts, each connection ending with the right password: none of them
// switches, and the run of refusals is logged once. Another address's
// player switches with the same password.
TEST_F(AdminLockout, AThousandWrongAuthCodesFromOneAddressAdmitNothing) {
  const char* viewers[] = {"7001", "7001", "7002", "7002"};
  int guess = 0;
  for (const char* viewer : viewers) {
    auto player = signed_in(viewer, kGuesser);
    ASSERT_NE(player, nullptr) << log();
    for (int i = 0; i < 250; ++i) player->type("auth guess" + std::to_string(guess++));
    player->type(std::string("auth ") + kPassword);
    player->close();
  }
  auto honest = signed_in("7003", kHonest);
  ASSERT_NE(honest, nullptr) << log();
  honest->type(std::string("auth ") + kPassword);
  ASSERT_TRUE(logged("[USER][CHEAT] \"vkontakte:vkontakte:7003\" switched to admin mode")) << log();

  const std::string text = log();
  EXPECT_EQ(count_of(text, "switched to admin mode"), 1u) << text;
  EXPECT_EQ(count_of(text, "admin switch attempts of"), 1u) << text;
  EXPECT_NE(text.find("admin switch attempts of \"vkontakte:vkontakte:7001\" from 203.0.113.7 are refused: 5 failed "
                      "within a minute"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("guess"), std::string::npos) << "no code reaches the log";
  EXPECT_EQ(text.find(kPassword), std::string::npos);
}

// 1,000 wrong `/cmd` secrets from one address: ten are checked, the rest
// (and the right secret among them) are answered 403 unread; another
// address's command with the right secret runs and logs its answer.
TEST_F(AdminLockout, AThousandWrongCommandSecretsFromOneAddressAdmitNothing) {
  ASSERT_TRUE(logged("Game loop started")) << log();
  int answered_200 = 0, answered_403 = 0;
  for (int i = 0; i < 1000; ++i) {
    const int status = post_command(kGuesser, "kick+nobody", "guess" + std::to_string(i));
    answered_200 += status == 200;
    answered_403 += status == 403;
    if (i == 500) {
      EXPECT_EQ(post_command(kGuesser, "kick+somebody", kWebSecret), 403);
    }
  }
  EXPECT_EQ(answered_200, 10);
  EXPECT_EQ(answered_403, 990);
  EXPECT_EQ(post_command(kHonest, "kick+anybody", kWebSecret), 200);
  ASSERT_TRUE(logged("[WEB][CHEAT] kick anybody -> Can't find player anybody")) << log();

  const std::string text = log();
  EXPECT_EQ(count_of(text, "[WEB][CHEAT]"), 1u) << "only the honest command ran";
  EXPECT_EQ(count_of(text, "IP banned for wrong secrets: 203.0.113.7"), 1u) << text;
  EXPECT_GE(count_of(text, "Post with wrong secret: path=/cmd"), 1u);
  EXPECT_LE(count_of(text, "Post with wrong secret: path=/cmd"), 2u) << "at most once in ten seconds";
  EXPECT_EQ(text.find("guess"), std::string::npos) << "no secret reaches the log";
  EXPECT_EQ(text.find(kWebSecret), std::string::npos);
}

}  // namespace
