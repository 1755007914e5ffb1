#pragma once
// The end-to-end fixtures: the built server started in a folder of its own
// over the bundled map and settings (with settings a fixture adds over them),
// and bots that play it over loopback WebSocket as game clients do.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bot/bot_runner.h"
#include "bot/client_codes.h"
#include "core/argconfig/config_loader.h"
#include "core/gameworld/system_registry.h"
#include "crypto/settings.h"
#include "backend_client/local_store.h"
#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"
#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/build.msg.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/network/protos/settings.h"
#include "modules/network/protos/shop.msg.h"
#include "support/loopback.h"
#include "server/world_modules.h"
#include "support/server_folder.h"

namespace velmoran::bot::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using protos::AnyMessage;
using protos::MessageType;
namespace inventory = modules::inventory;

constexpr const char* kPrivateDataSecret = "bot-end-to-end-private-data";


// One HTTP/1.1 exchange on loopback: the answer's head and body as far as
// they came before the server closed, the body's length was reached or the
// server went quiet for two seconds; only the head of a WebSocket upgrade
// (101), after which the connection closes.
inline std::string http_exchange(std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
      answer.append(buffer, static_cast<std::size_t>(n));
      const auto head_end = answer.find("\r\n\r\n");
      if (head_end == std::string::npos) continue;
      if (answer.rfind("HTTP/1.1 101", 0) == 0) {
        answer.resize(head_end + 4);
        break;
      }
      // A kept-alive connection stays open: the body ends at its length.
      std::string head = answer.substr(0, head_end);
      std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
      const auto length_at = head.find("content-length: ");
      if (length_at != std::string::npos &&
          answer.size() >= head_end + 4 + std::stoul(head.substr(length_at + 16))) {
        break;
      }
    }
  }
  ::close(fd);
  return answer;
}

class BotEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velmoran::testing::make_server_folder("velmoran_bot_e2e_");
    accounts_ = dir_ / "bot-accounts";
    port_ = velmoran::testing::server_port_for_test();
    backend_.set_reply({200,
                        velmoran::backend::signed_answer(R"({"premium_expire_date":"2099-01-01T00:00:00Z"})",
                                                         kPrivateDataSecret),
                        false,
                        {}});
    auto config = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
    ASSERT_TRUE(config.has_value()) << config.error();
    settings_.shared_secret = crypto::read_shared_secret(*config).value();
    settings_.frame_mask = protos::read_frame_mask(*config).value();
    settings_.vk_api_id = config->get_string("server.vk_api_id").value_or("");
    settings_.vk_api_secret = config->get_string("server.vk_api_secret").value_or("");
    store_secret_ = config->get_string("server.store_secret").value_or("");
    ASSERT_FALSE(settings_.vk_api_secret.empty()) << "the bundled settings allow the bots' VK sign-in";
    if (const std::string extra = override_settings(); !extra.empty()) {
      override_file_ = dir_ / "test-override.json";
      std::ofstream(override_file_) << extra;
    }
    prepare_folder();
    start_server();
    ASSERT_TRUE(server_ready()) << log();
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
        {"VELMORAN__SERVER__PING_PORT", std::to_string(port_)},
        {"VELMORAN__SERVER__IP", "127.0.0.1"},
        {"VELMORAN__SERVER__WEB_RATE_LIMIT_SECONDS", "0"},
        {"VELMORAN__SERVER__BACKEND_URL", backend_.base_address()},
        {"VELMORAN__SERVER__PRIVATE_DATA_SECRET", kPrivateDataSecret},
    };
    server_ = ::fork();
    if (server_ == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::unsetenv("VELMORAN_OVERRIDE");
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr)) ::_exit(127);
      if (override_file_.empty()) {
        ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, static_cast<char*>(nullptr));
      } else {
        ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, "--override", override_file_.c_str(),
                static_cast<char*>(nullptr));
      }
      ::_exit(127);
    }
  }

  // The server answers HTTP once its world is set up.
  bool server_ready() const {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (http_exchange(port_, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").rfind("HTTP/1.1 200", 0) == 0) {
        return true;
      }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  std::string log() const {
    std::ifstream in(dir_ / "logs/server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  BotFleet fleet() const {
    std::string error;
    auto fleet = BotFleet::open("127.0.0.1", port_, settings_, &error);
    EXPECT_TRUE(fleet.has_value()) << error;
    return std::move(*fleet);
  }
  BotIdentity identity(int n) const {
    return {"e2e-" + std::to_string(n), "bot" + std::to_string(n), (accounts_ / ("bot-" + std::to_string(n) + ".key")).string()};
  }

  // Settings the server reads over the bundled ones (a JSON text); none by default.
  virtual std::string override_settings() const { return {}; }
  // Changes to the server's folder before it starts; none by default.
  virtual void prepare_folder() {}

  fs::path dir_;
  fs::path accounts_;
  fs::path override_file_;
  std::uint16_t port_ = 0;
  pid_t server_ = -1;
  velmoran::backend::testing::FakeBackend backend_;
  BotSettings settings_;
  std::string store_secret_;
};

// The bundled map with a single spawn point, and players placed exactly on
// it rather than at a free spot nearby, so that the bots' players start
// together.
class BotEndToEndOneSpawnPoint : public BotEndToEnd {
 protected:
  std::string override_settings() const override { return R"({"spawning": {"search_free_position": false}})"; }
  void prepare_folder() override {
    std::string text = read_map();
    // Every spawn point but the first goes.
    const std::regex others(R"re(<object id="\d+" name="spawn [2-9]" class="spawnpoint"[^>]*>\s*<point/>\s*</object>\s*)re");
    text = std::regex_replace(text, others, "");
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n') > 0, true);
    write_map(text);
  }

  // The test folder's map text, and writing it back.
  std::string read_map() const {
    std::ifstream in(dir_ / "maps/standard/map.tmx");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write_map(const std::string& text) const {
    std::ofstream(dir_ / "maps/standard/map.tmx", std::ios::trunc) << text;
  }
  // Puts the map objects `objects` (one or more <object> elements) into the
  // test folder's map, beside the one spawn point.
  void add_map_objects(const std::string& objects) const {
    std::string text = read_map();
    const auto at = text.find(R"(<object id="15" name="spawn 1" class="spawnpoint" x="8704" y="9216">)");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, objects + "\n  ");
    write_map(text);
  }
};

// Where replication puts entities, as one bot sees them, and the health and
// stamina values it is told of.
struct SeenWorld {
  std::map<std::uint64_t, std::pair<float, float>> at;
  std::map<std::uint64_t, float> health;
  std::vector<float> own_stamina;
  std::vector<protos::RPCPlayerAttack> attacks;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->position.size() == 2) {
          at[id] = {t->position[0], t->position[1]};
        }
        if (const auto* h = component.as<protos::HealthComponentRepl>(); h && h->health) health[id] = h->health->value;
      }
    };
    // A new id (the spectator's, then the player's) starts a new view.
    if (m.as<protos::AssignId>() != nullptr) {
      at.clear();
      health.clear();
    }
    if (const auto* add = m.as<protos::ReplicateAdd>()) components(add->id, add->messages);
    if (const auto* remove = m.as<protos::ReplicateRemove>()) {
      at.erase(remove->id);
      health.erase(remove->id);
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
    if (const auto* stamina = m.as<protos::StaminaComponentRepl>(); stamina && stamina->stamina) {
      own_stamina.push_back(stamina->stamina->value);
    }
    if (const auto* attack = m.as<protos::RPCPlayerAttack>()) attacks.push_back(*attack);

  }
};

// Steers bot `bot` (its player `me`) up to arm's length of the entity
// `target`, both as `seen` shows them, looking at it, and holds the primary
// action once there, until `done` holds or `limit` passes. True when `done`
// held; `pressed` tells whether it got close enough to press. The last
// steering stays on.
inline bool walk_up_and_punch(BotFleet& bots, int bot, const SeenWorld& seen, std::uint64_t me, std::uint64_t target,
                              const std::function<bool()>& done, std::chrono::milliseconds limit,
                              bool* pressed = nullptr) {
  bool pressing = false;
  const bool reached = bots.run_until([&] {
    if (!seen.at.contains(me) || !seen.at.contains(target)) return done();
    const auto [x, y] = seen.at.at(me);
    const auto [tx, ty] = seen.at.at(target);
    // The point on its side of the target at arm's length.
    const float apart = std::max(std::hypot(x - tx, y - ty), 0.01f);
    const float gx = tx + (x - tx) * 0.9f / apart - x;
    const float gy = ty + (y - ty) * 0.9f / apart - y;
    const float gap = std::hypot(gx, gy);
    BotSteering steering;
    steering.look = {tx - x, ty - y};
    if (gap > 0.15f) steering.move = {gx / gap, gy / gap};
    pressing = pressing || gap <= 0.3f;
    steering.primary_action = pressing;
    bots.session(bot).steer(steering);
    return done();
  }, limit);
  if (pressed != nullptr) *pressed = pressing;
  return reached;
}

}  // namespace velmoran::bot::e2e
