// The server binary in relay mode against a fake relay service on loopback:
// it takes the relay from the list, connects, gets its peer key, uploads the
// map archive and serves a relayed client end to end; without a relay that
// answers it ends with exit code 1.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/relay.msg.h"
#include "support/fake_relay.h"
#include "support/server_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velmoran::protos::AnyMessage;
using velmoran::testing::FakeRelayHttp;
using velmoran::testing::FakeRelayLink;

constexpr std::uint8_t kFrameMask = 90;  // the bundled settings' mask
constexpr std::uint32_t kPeerKey = 31337;

std::string relay_list(std::uint16_t link_port, std::uint16_t http_port) {
  return R"({"servers":[{"port":)" + std::to_string(link_port) + R"(,"external_http_port":)" +
         std::to_string(http_port) + R"(,"external_https_port":)" + std::to_string(http_port) +
         R"(,"ip":"127.0.0.1","domain":"relay.test","client_count":0,"client_count_max":10}]})";
}

std::string read(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RelayModeTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = velmoran::testing::make_server_folder("velmoran_relay_e2e_"); }
  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  void start_server(const std::string& relay_list_url) {
    server_ = ::fork();
    if (server_ == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::unsetenv("VELMORAN_OVERRIDE");
      ::setenv("VELMORAN__SERVER__ANNOUNCEMENT_URL_RELAY", relay_list_url.c_str(), 1);
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr)) ::_exit(127);
      ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, "--networkmode", "relay", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  // The exit status once the server ended within `limit`; -1 when it still ran.
  int wait_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(server_, &status, WNOHANG) == server_) {
        server_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  fs::path dir_;
  pid_t server_ = -1;
};

// Every game message in the frames the relay carries for `token`, until
// `wanted` arrives or the limit passes.
template <class T>
std::optional<T> await_client_message(FakeRelayLink& relay, std::uint32_t token, std::chrono::milliseconds limit,
                                      std::vector<std::uint32_t>* dropped = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    auto m = relay.read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
    if (!m) return std::nullopt;
    if (const auto* drop = m->as<velmoran::protos::ForceDisconnectClient>(); drop && dropped) {
      dropped->push_back(drop->token);
    }
    const auto* data = m->as<velmoran::protos::SendDataToClient>();
    if (!data || data->token != token) continue;
    AnyMessage inner = relay.codec().decode_message(data->data);
    std::vector<AnyMessage> messages;
    if (const auto* packed = inner.as<velmoran::protos::PackedMessage>()) {
      std::size_t at = 0;
      for (const std::uint32_t size : packed->sizes) {
        if (at + size > packed->message.size()) break;
        messages.push_back(
            relay.codec().decode_message(std::span<const std::uint8_t>(packed->message.data() + at, size)));
        at += size;
      }
    } else {
      messages.push_back(std::move(inner));
    }
    for (const AnyMessage& message : messages) {
      if (const T* typed = message.as<T>()) return *typed;
    }
  }
  return std::nullopt;
}

TEST_F(RelayModeTest, ConnectsGetsThePeerKeyAndRelaysAClientEndToEnd) {
  FakeRelayLink relay(kFrameMask);
  FakeRelayHttp http;
  http.set_relay_list(relay_list(relay.port(), http.port()));
  start_server("http://127.0.0.1:" + std::to_string(http.port()) + "/relay");

  ASSERT_TRUE(relay.accept_link(30s)) << read(dir_ / "out.txt") << read(dir_ / "err.txt");
  velmoran::protos::RelayStarted started;
  started.peer_key = kPeerKey;
  ASSERT_TRUE(relay.send(started));

  // A client joins through the relay: the game greets it with its start-up data.
  velmoran::protos::ClientConnected joined;
  joined.token = 12;
  joined.addr = "127.0.0.1";
  ASSERT_TRUE(relay.send(joined));
  ASSERT_TRUE(await_client_message<velmoran::protos::ConfigurationFile>(relay, 12, 30s).has_value())
      << read(dir_ / "logs/server.log");

  // A frame from the client reaches the game: a craft request for nothing is
  // the cheat check's kick, which comes back to this client, then its drop.
  velmoran::protos::InputCraftRequest craft;
  craft.count = 0;
  velmoran::protos::ClientDataReceived sent;
  sent.token = 12;
  sent.data = relay.codec().encode_frame(craft);
  ASSERT_TRUE(relay.send(sent));
  std::vector<std::uint32_t> dropped;
  const auto kicked = await_client_message<velmoran::protos::ServerKicked>(relay, 12, 10s, &dropped);
  ASSERT_TRUE(kicked.has_value()) << read(dir_ / "logs/server.log");
  EXPECT_EQ(kicked->reason, "ERR_AC_1");
  for (auto m = relay.read(2s); m && dropped.empty(); m = relay.read(2s)) {
    if (const auto* drop = m->as<velmoran::protos::ForceDisconnectClient>()) dropped.push_back(drop->token);
  }
  EXPECT_EQ(dropped, std::vector<std::uint32_t>{12});

  const std::string out = read(dir_ / "out.txt");
  EXPECT_NE(out.find("Relay server connected."), std::string::npos) << out;
  EXPECT_NE(out.find("Map available on: http://127.0.0.1:" + std::to_string(http.port()) + "/by-key/31337/archives/"),
            std::string::npos)
      << out;
  EXPECT_EQ(http.uploads(), 1);
  const std::string log = read(dir_ / "logs/server.log");
  EXPECT_NE(log.find("Stable client: "), std::string::npos) << log;
  EXPECT_NE(log.find("31337"), std::string::npos) << log;

  // The relay goes away: the server ends with exit code 1.
  relay.close_link();
  EXPECT_EQ(wait_exit(15s), 1);
  EXPECT_NE(read(dir_ / "logs/server.log").find("Can't connect to the relay servers, try again later."),
            std::string::npos);
}

// Without a relay that answers, start-up gives up with exit code 1: at once
// when the link is refused, after the 10-second wait when the relay accepts
// the link and never sends its key, and when no relay answers its probe.
TEST_F(RelayModeTest, NoRelayAnsweringEndsWithExitCodeOne) {
  struct Case {
    const char* name;
    bool relay_listens;  // the link port accepts, but the relay stays silent
    bool probe_answers;
    const char* expected_out;
    const char* expected_log;
    std::chrono::seconds limit;
  };
  const std::vector<Case> cases = {
      {"link refused", false, true, "Relay haven't sent peer_key within 10 seconds after connection.",
       "[RELAY] Relay server error: ", 8s},
      {"silent relay", true, true, "Relay haven't sent peer_key within 10 seconds after connection.", "", 20s},
      {"no probe answers", false, false, "", "No aviable relay servers founded. Try again later.", 15s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FakeRelayLink> relay;
    relay.emplace(kFrameMask);
    const std::uint16_t link_port = relay->port();
    if (!c.relay_listens) relay.reset();  // the port is closed again
    FakeRelayHttp http;
    // A probe port nobody answers on: an HTTP listener started and stopped.
    const std::uint16_t probe_port = c.probe_answers ? http.port() : [] {
      FakeRelayHttp gone;
      return gone.port();
    }();
    http.set_relay_list(relay_list(link_port, probe_port));
    const auto started = std::chrono::steady_clock::now();
    start_server("http://127.0.0.1:" + std::to_string(http.port()) + "/relay");
    if (c.relay_listens) {
      ASSERT_TRUE(relay->accept_link(30s));
    }
    EXPECT_EQ(wait_exit(c.limit), 1);
    const auto took = std::chrono::steady_clock::now() - started;
    if (c.relay_listens) {
      EXPECT_GE(took, 10s);  // the key was waited for, not given up early
    }
    EXPECT_NE(read(dir_ / "out.txt").find(c.expected_out), std::string::npos) << read(dir_ / "out.txt");
    EXPECT_NE(read(dir_ / "logs/server.log").find(c.expected_log), std::string::npos);
    EXPECT_EQ(read(dir_ / "out.txt").find("Relay server connected."), std::string::npos);
  }
}

}  // namespace
