#pragma once
// The end-to-end fixture: the world set up as the server sets it up (bundled
// settings and map), the game loop ticked by the test, and game clients that
// connect over loopback WebSocket with a ticket.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "async_runtime/runtime.h"
#include "core/argconfig/config_loader.h"
#include "core/gameworld/game_loop.h"
#include "core/gameworld/instant_clock.h"
#include "crypto/shared_secret.h"
#include "modules/authentication/components.h"
#include "modules/authentication/repository_worker.h"
#include "modules/authentication/user_cache.h"
#include "modules/buff/components.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/id/components.h"
#include "modules/damage/damage_event.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/inventory/saved_inventory.h"
#include "modules/health/components.h"
#include "modules/transform/components.h"
#include "backend_client/json_value.h"
#include "backend_client/local_store.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/network/protos/settings.h"
#include "server/create_game_world.h"
#include "server/map_load.h"
#include "sharedio/test_http.h"
#include "support/loopback.h"
#include "modules/admin/components.h"
#include "modules/serverstate/components.h"
#include "support/test_ticket.h"
#include "support/ws_game_client.h"

namespace velmoran::server {

using modules::network::NetworkComponent;
using protos::AnyMessage;
using protos::MessageType;
using velmoran::testing::GameClient;
using velmoran::testing::WireBytes;

// The process-wide item records (read by the chest, pick-up, craft, start
// pack and reward steps) come from the settings folder the process is started
// with, as in the server: here the bundled one, like the world's. Set before
// any test runs.
inline const bool kItemsFromBundledSettings = [] {
  ::setenv("VELMORAN_CONFIG_DIR", "../settings", 1);
  return true;
}();

inline RuntimeThread& test_runtime() {
  // Never stopped: the world's web server lives until the process ends.
  static RuntimeThread& runtime = *new RuntimeThread(start_async_runtime());
  return runtime;
}

class ConnectionFlow : public ::testing::Test {
 public:
  void tick_once() { loop_->tick(); }

 protected:
  // What a test's server gets beyond the bundled settings: command-line
  // options, and the repository requests' execution (the local store's).
  virtual void add_options(CommandLine&) {}
  virtual modules::authentication::RepositoryHandler repository_handler() {
    return modules::authentication::handle_repository_request;
  }

  void SetUp() override {
    port_ = velmoran::testing::server_port_for_test();
    ASSERT_NE(port_, 0) << "no free port for the server";
    start_world(false);
  }

  // Ends the world (its worker closes the store) and starts a new one on a
  // new port over the same local store, as a restarted server would.
  void restart_world() {
    loop_.reset();
    game_.reset();
    port_ = velmoran::testing::server_port_for_test();
    ASSERT_NE(port_, 0) << "no free port for the server";
    start_world(true);
  }

  void start_world(bool keep_store) {
    CommandLine cmd;
    cmd.add("config_dir", {"../settings"});
    if (game_mode_) cmd.add("gamemode", {*game_mode_});
    add_options(cmd);
    auto config = load_config_for_test();
    ASSERT_TRUE(config.has_value()) << config.error();
    secret_ = config->get_string("network.shared_secret").value();
    mask_ = protos::read_frame_mask(*config).value();
    GameWorldOptions options;
    options.public_ip_lookup = [] { return std::optional<std::string>(); };
    options.group_directory = "../maps/groups/";
    store_secret_ = config->get_string("server.store_secret").value();
    if (!keep_store) {
      store_path_ = (std::filesystem::temp_directory_path() /
                     ("velmoran_flow_" + std::to_string(::getpid()) + "_" + std::to_string(port_) + ".sqlite"))
                        .string();
      chat_logs_ = std::filesystem::temp_directory_path() /
                   ("velmoran_flow_chat_" + std::to_string(::getpid()) + "_" + std::to_string(port_));
    }
    options.store_path = store_path_;
    options.chat_log_folder = chat_logs_.string();
    options.repository_handler = repository_handler();
    auto game = test_runtime().handle.block_on(
        [&] { return try_create_game_world(std::move(*config), "standard", cmd, options); });
    ASSERT_TRUE(game.has_value()) << game.error();
    game_.emplace(std::move(game).value());
    // The web server binds its port on the runtime thread, after the set-up returned.
    ASSERT_TRUE(velmoran::testing::wait_until_listening(port_)) << "nothing listens on port " << port_;
    load_map(*game_, "../maps/standard/map.tmx", true);
    loop_.emplace(*game_, clock_);
  }

  // The world goes first (its store worker closes the store file), then the
  // test's scratch files: the chat logs and the store with its journals.
  void TearDown() override {
    loop_.reset();
    game_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(chat_logs_, ignored);
    if (store_path_.empty()) return;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(store_path_ + suffix, ignored);
  }

  // The bundled settings, with the test's port, without the web rate limit and
  // with room for the tests' many connections from one address.
  Expected<Config> load_config_for_test() {
    EnvironmentVariables environment = {{"VELMORAN__SERVER__PING_PORT", std::to_string(port_)},
                                        {"VELMORAN__SERVER__IP", "127.0.0.1"},
                                        {"VELMORAN__SERVER__WEB_RATE_LIMIT_SECONDS", "0"},
                                        {"VELMORAN__IP_FILTER__RECENT_CONNECTIONS_PER_ADDR_LIMIT", "1000"},
                                        {"VELMORAN__IP_FILTER__ACTIVE_CONNECTIONS_PER_ADDR_LIMIT", "100"}};
    environment.insert(environment.end(), extra_environment_.begin(), extra_environment_.end());
    const auto overrides =
        override_files_.empty() ? std::nullopt : std::optional<std::vector<std::string>>(override_files_);
    return load_configuration_from("../settings", overrides, std::nullopt, environment);
  }

  // What a fixture sets before SetUp: the --gamemode value and settings
  // overrides ("VELMORAN__<KEY>" variables) over the bundled settings.
  std::optional<std::string> game_mode_;
  EnvironmentVariables extra_environment_;
  // Settings files merged over the bundled ones, in order (for what an
  // environment variable can't carry: lists and tables).
  std::vector<std::string> override_files_;

  std::unique_ptr<GameClient> connect() {
    const auto crypto = crypto::make_crypto_settings(secret_, mask_).value();
    // Tickets are remembered process-wide once used: every test's must differ.
    static long long salt = 1;
    return std::make_unique<GameClient>(port_, velmoran::testing::issue_test_ticket(secret_, salt++), secret_,
                                        crypto);
  }


 public:
  AnyMessage decode(const WireBytes& frame) const { return protos::FrameCodec(mask_).decode_message(frame); }

  // The messages of a frame (a batch unpacked) other than those that run
  // alongside everything a client receives: the replication of its view, the
  // leaderboard sent to every connection once a second, the minimap and the
  // movement modes of the creatures in its view.
  std::vector<AnyMessage> without_replication(const WireBytes& frame) const {
    AnyMessage m = decode(frame);
    std::vector<AnyMessage> all;
    if (m.type == MessageType::PackedMessage) {
      all = unpack(frame);
    } else {
      all.push_back(std::move(m));
    }
    std::erase_if(all, [](const AnyMessage& part) {
      return part.type == MessageType::ReplicateAdd || part.type == MessageType::ReplicateUpdate ||
             part.type == MessageType::ReplicateRemove || part.type == MessageType::Leaderboard ||
             part.type == MessageType::ReplicateMinimap || part.type == MessageType::RPCSwitchMovementState;
    });
    return all;
  }
  // The next frame's messages that are not such messages, skipping frames
  // that hold nothing else.
  std::vector<AnyMessage> next_non_replication(GameClient& client) const {
    while (true) {
      auto messages = without_replication(client.read_frame());
      if (!messages.empty()) return messages;
    }
  }

  // The client's next frame, passing over the leaderboard that goes to every
  // connection once a second of game time, whatever the client is doing.
  WireBytes next_frame(GameClient& client) const {
    for (;;) {
      WireBytes frame = client.read_frame();
      if (decode(frame).type != MessageType::Leaderboard) return frame;
    }
  }

  // The frames of a PackedMessage batch, in order.
  std::vector<AnyMessage> unpack(const WireBytes& frame) const {
    std::vector<AnyMessage> out;
    AnyMessage batch = decode(frame);
    const auto* packed = batch.as<protos::PackedMessage>();
    if (packed == nullptr) return out;
    std::size_t at = 0;
    for (std::uint32_t size : packed->sizes) {
      out.push_back(decode(WireBytes(packed->message.begin() + at, packed->message.begin() + at + size)));
      at += size;
    }
    return out;
  }

 protected:
  // Connects, reads the start-up frames and waits for the spectator; gives
  // the spectator and the integrity challenge.
  std::pair<ecs::Entity, std::string> join(GameClient& client) {
    std::optional<ecs::Entity> spectator;
    std::string challenge;
    EXPECT_TRUE(tick_until([&](ecs::World& w) {
      for (ecs::Entity e : connected(w)) {
        const auto* type = w.read<entities::EntityTypeComponent>().get(e);
        const auto* network = w.read<NetworkComponent>().get(e);
        if (type && type->kind == entities::EntityType::Spectator && w.read<modules::id::IdComponent>().get(e) &&
            !network->retired) {
          spectator = e;
        }
      }
      return spectator.has_value();
    }));
    // The start-up frames end with MapDataPatch; running game events add
    // one EventStarted each.
    for (;;) {
      const AnyMessage m = decode(next_frame(client));
      if (const auto* check = m.as<protos::IntegrityCheckRequest>()) challenge = check->request;
      if (m.type == MessageType::MapDataPatch) break;
    }
    std::lock_guard lock(game_->world->lock);
    EXPECT_EQ(game_->world->world.read<NetworkComponent>().get(*spectator)->integrity_request, challenge);
    return std::pair{spectator.value_or(ecs::Entity{}), challenge};
  }

  // Signs the spectator in as the authentication does on a granted login.
  void sign_in(ecs::Entity spectator, const std::string& user_id = "flow-user") {
    std::lock_guard lock(game_->world->lock);
    ecs::World& w = game_->world->world;
    backend::UserData user;
    user.id = user_id;
    user.premium_expire_date = backend::UtcTime{4'000'000'000, 0};
    modules::authentication::auth_cache_insert(w.fetch_mut<modules::authentication::AuthCache>(), user, spectator);
    (void)w.write<modules::authentication::AuthenticationComponent>().insert(spectator, {user_id});
  }

  // Sends the spectator's spawn request and waits for a player with the spectator's id.
  std::optional<ecs::Entity> spawn(GameClient& client, ecs::Entity spectator, const std::string& challenge,
                                   std::string session = {}) {
    std::uint64_t id = 0;
    {
      std::lock_guard lock(game_->world->lock);
      id = game_->world->world.read<modules::id::IdComponent>().get(spectator)->id;
    }
    protos::Spawn request;
    request.nickname = "Alice";
    request.session = std::move(session);
    request.spawn_code = velmoran::testing::test_spawn_code(secret_, challenge);
    client.send_frame(protos::FrameCodec(mask_).encode_frame(request));
    std::optional<ecs::Entity> player;
    EXPECT_TRUE(tick_until([&](ecs::World& w) {
      for (ecs::Entity e : connected(w)) {
        const auto* type = w.read<entities::EntityTypeComponent>().get(e);
        const auto* eid = w.read<modules::id::IdComponent>().get(e);
        if (type && type->kind == entities::EntityType::Player && eid && eid->id == id) player = e;
      }
      return player.has_value();
    }));
    return player;
  }

  // The world's local store, opened beside it as a reader.
  Expected<std::unique_ptr<backend::SqliteLocalClient>> open_store() const {
    backend::LocalStoreOptions options;
    options.path = store_path_;
    options.store_secret = store_secret_;
    options.private_data_secret = "unused by this reader";
    return backend::open_local_store(options);
  }

  // Ticks until `done` holds (checked under the world lock after each tick):
  // at least `ticks` ticks and, on a loaded machine, for up to 10 seconds,
  // as sign-in and spawning wait on the store's worker thread.
  template <class F>
  bool tick_until(F&& done, int ticks = 200) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < ticks || std::chrono::steady_clock::now() < deadline; ++i) {
      loop_->tick();
      std::lock_guard lock(game_->world->lock);
      if (done(game_->world->world)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The component messages of type C inside the adds and updates about `id`.
  template <class C>
  std::vector<C> component_about(const std::vector<AnyMessage>& heard, std::uint64_t id) const {
    std::vector<C> found;
    const protos::FrameCodec codec(mask_);
    auto scan = [&](const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const C* c = component.as<C>()) found.push_back(*c);
      }
    };
    for (const AnyMessage& m : heard) {
      if (const auto* add = m.as<protos::ReplicateAdd>(); add && add->id == id) scan(add->messages);
      if (const auto* update = m.as<protos::ReplicateUpdate>(); update && update->id == id) scan(update->messages);
    }
    return found;
  }

  // The client entities with a connection, in entity order.
  std::vector<ecs::Entity> connected(ecs::World& w) {
    std::vector<ecs::Entity> out;
    ecs::join(w.entities(), std::as_const(w.read<NetworkComponent>())).each([&](ecs::Entity e, const NetworkComponent& n) {
      if (n.connection) out.push_back(e);
    });
    return out;
  }

  std::uint16_t port_ = 0;
  std::string secret_;
  std::string store_path_;
  std::filesystem::path chat_logs_;
  std::string store_secret_;
  std::uint8_t mask_ = 0;
  velmoran::testing::InstantClock clock_;
  std::optional<core::gameworld::GameWorld> game_;
  std::optional<core::gameworld::GameLoop> loop_;
};

// Sends a Ping, ticks once and reads up to the Ping's echo, batches unpacked.
// The echo is sure to come, so no read waits in vain (a read that times out
// ends the stream); a batch that comes behind the echo is read next time.
inline std::vector<AnyMessage> tick_and_read(ConnectionFlow& flow, GameClient& client, const protos::FrameCodec& codec) {
  client.send_frame(codec.encode_frame(protos::Ping{}));
  flow.tick_once();
  std::vector<AnyMessage> parts;
  while (true) {
    const WireBytes frame = client.read_frame();
    AnyMessage m = flow.decode(frame);
    if (m.type == MessageType::Ping) return parts;
    if (m.type == MessageType::PackedMessage) {
      for (AnyMessage& part : flow.unpack(frame)) parts.push_back(std::move(part));
    } else {
      parts.push_back(std::move(m));
    }
  }
}

// Reads until a message of type T about entity `id` arrives; the messages read on the way are dropped.
template <class T>
std::optional<T> read_about(ConnectionFlow& flow, GameClient& client, const protos::FrameCodec& codec,
                            std::uint64_t id, int limit = 60) {
  for (int i = 0; i < limit; ++i) {
    for (AnyMessage& m : tick_and_read(flow, client, codec)) {
      if (const T* typed = m.as<T>(); typed && typed->id == id) return *typed;
    }
  }
  return std::nullopt;
}

}  // namespace velmoran::server
