#include "server/create_game_world.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/gameworld/create_dispatcher.h"
#include "core/gameworld/log_capture.h"
#include "core/gameworld/game_loop.h"
#include "core/gameworld/instant_clock.h"
#include "core/scripts/calls.h"
#include "core/scripts/context.h"
#include "core/scripts/store.h"
#include "modules/grouploader/group_loader.h"
#include "modules/guid/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/tiled/components.h"
#include "modules/transform/components.h"
#include "async_runtime/runtime.h"
#include "modules/network/client_connection.h"
#include "modules/network/server_info.h"
#include "server/world_modules.h"

namespace velmoran::server {
namespace {

using namespace core::gameworld;

constexpr std::string_view kBase = R"({
  "server": {"backend_url": "http://backend", "auth_secret": "", "announcement_url": "http://ann",
             "backend_namespace": "test", "auth_url": "http://auth", "store_secret": "store",
             "private_data_secret": "private", "ip": "127.0.0.1", "ping_port": 0 %s},
  "viewport": {"width_limit": %s, "height_limit": 40},
  "network": {"frame_mask": 90, "shared_secret": "test-secret-of-24-chars!"},
  "skins": {}, "weapon-skins": {}, "unlocked": {}, "bundles": %s,
  "build": {}, "craft": {}, "shop": {}, "skilltree": {"sets": []}
})";

Config config_with(std::string server_extra = "", std::string width = "60", std::string bundles = "{}") {
  std::string text(kBase);
  text.replace(text.find("%s"), 2, server_extra);
  text.replace(text.find("%s"), 2, width);
  text.replace(text.find("%s"), 2, bundles);
  return Config::from_json_text(text).value();
}

// The base settings with `section` as the section "unlocked".
Config with_unlocked(const std::string& section) {
  std::string text(kBase);
  text.replace(text.find("%s"), 2, "");
  text.replace(text.find("%s"), 2, "60");
  text.replace(text.find("%s"), 2, "{}");
  const std::string empty = R"("unlocked": {})";
  text.replace(text.find(empty), empty.size(), R"("unlocked": )" + section);
  return Config::from_json_text(text).value();
}

// The base settings with a `daytime` section.
Config with_daytime(const std::string& section) {
  std::string text(kBase);
  text.replace(text.find("%s"), 2, "");
  text.replace(text.find("%s"), 2, "60");
  text.replace(text.find("%s"), 2, "{}");
  text.replace(text.rfind('}'), 1, R"(, "daytime": )" + section + "}");
  return Config::from_json_text(text).value();
}

struct ScratchFolder {
  std::filesystem::path path;
  explicit ScratchFolder(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {}
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

GameWorldOptions test_options() {
  GameWorldOptions o;
  o.public_ip_lookup = [] { return std::optional<std::string>(); };
  o.worker_threads = 1;
  o.group_directory = "../maps/groups/";  // tests run in tests/
  // A store file of each world's own: the worlds of one process live on together.
  static int worlds = 0;
  o.store_path = (std::filesystem::temp_directory_path() /
                  fmt::format("velmoran_world_{}_{}.sqlite", ::getpid(), ++worlds))
                     .string();
  // Chat logs of the process's worlds in one scratch folder, gone when the tests end.
  static const ScratchFolder chat_logs(fmt::format("velmoran_world_chat_{}", ::getpid()));
  o.chat_log_folder = chat_logs.path.string();
  return o;
}

// The world set-up starts the web server, which needs the runtime on the calling thread.
Expected<GameWorld> create_in_runtime(Config config, const std::string& map_name, const CommandLine& cmd,
                                      const GameWorldOptions& options) {
  // Never stopped: a dropped runtime counts as a fault, and the tests' servers live until the process ends.
  static RuntimeThread& runtime = *new RuntimeThread(start_async_runtime());
  return runtime.handle.block_on(
      [&] { return server::try_create_game_world(std::move(config), map_name, cmd, options); });
}

TEST(CreateGameWorld, BuildsTheWorldTheDispatcherAndTheCharts) {
  auto game = create_in_runtime(config_with(), "standard", CommandLine{}, test_options());
  ASSERT_TRUE(game.has_value()) << game.error();
  ecs::World& w = game->world->world;
  EXPECT_FLOAT_EQ(w.fetch<TimeStep>().period, 0.05f);
  EXPECT_FLOAT_EQ(w.fetch<TimeStep>().fixed_step, 0.05f);
  EXPECT_EQ(w.fetch<ConfigDir>().path, "settings");
  EXPECT_EQ(w.fetch<BackendConnection>().backend_namespace, "test");
  EXPECT_EQ(w.fetch<NetworkConfig>().ip, "127.0.0.1");
  EXPECT_TRUE(w.has_resource<PerfChart>());
  EXPECT_TRUE(w.has_storage<modules::id::IdComponent>());
  EXPECT_TRUE(w.has_storage<modules::hierarchy::ChildComponent>());
  EXPECT_TRUE(w.has_storage<modules::guid::GUIDComponent>());
  EXPECT_TRUE(w.has_storage<InitialPositionComponent>());
  EXPECT_TRUE(w.has_storage<tiled::TiledObjectComponent>());
  EXPECT_TRUE(w.has_storage<tiled::TileImageComponent>());
  EXPECT_TRUE(w.has_resource<velmoran::GroupLoader>());
  EXPECT_FALSE(game->multithreaded);
  for (const char* name : {"update_entity_table", "hierachy", "guid_track", "physics", "sensors", "spatial_hash",
                           "daytime", "day_damage", "darksword"}) {
    EXPECT_LT(game->dispatcher.find(name), game->dispatcher.system_count()) << name;
  }
  EXPECT_EQ(game->charts.performance->chart.interval, std::chrono::seconds(10));
  EXPECT_EQ(game->charts.counts->chart.interval, std::chrono::seconds(30));
  EXPECT_EQ(game->charts.memory->chart.max_frames, 240u);
  // Host mode: the web server's channel, server information and state are the world's.
  EXPECT_TRUE(w.has_resource<modules::network::NewConnectionChannel>());
  EXPECT_EQ(w.fetch<modules::network::SharedServerInfo>().info->connections_limit, 25u);
}

TEST(CreateGameWorld, StartUpFailures) {
  struct Case { const char* name; Config config; std::string fragment; };
  const Case cases[] = {
      {"fps zero", config_with(R"(, "fps": 0)"), "server.fps"},
      {"fps negative", config_with(R"(, "fps": -20)"), "server.fps"},
      {"width does not fit 32 bits", config_with("", "3000000000"), "viewport.width_limit"},
      {"width missing", config_with("", R"("x")"), "viewport.width_limit"},
      {"no auth url", Config::from_json_text(R"({"server": {"backend_url": "b", "auth_secret": "", "announcement_url": "a",
          "backend_namespace": "n", "store_secret": "s", "private_data_secret": "p"}, "viewport": {"width_limit": 1, "height_limit": 1},
          "network": {"frame_mask": 90, "shared_secret": "test-secret-of-24-chars!"}, "skins": {}, "weapon-skins": {},
          "unlocked": {}, "build": {}, "craft": {}, "shop": {}, "bundles": {}})").value(),
       "server.auth_url"},
      {"backend before viewport", Config::from_json_text(R"({"server": {}})").value(), "server.backend_url"},
      {"shared secret too short", Config::from_json_text(R"({"server": {"backend_url": "b", "auth_secret": "",
          "announcement_url": "a", "backend_namespace": "n", "auth_url": "u"}, "viewport": {"width_limit": 1,
          "height_limit": 1}, "network": {"frame_mask": 90, "shared_secret": "short"}})").value(),
       "network.shared_secret"},
      {"no store secret", config_with(R"(, "store_secret": "")"), "server.store_secret"},
      {"no private data secret", config_with(R"(, "private_data_secret": "")"), "server.private_data_secret"},
      {"bundles not a table", config_with("", "60", "[]"), "bundles"},
      {"bundle naming no item", config_with("", "60", R"({"startpack": [{"item": "swrod", "count": 1}]})"),
       "bundles.startpack"},
      {"daily reward naming no item", with_daytime(R"({"score_rewards": [{"swrod": 1}]})"), "daytime.score_rewards"},
      {"daily rewards not a list", with_daytime(R"({"score_rewards": {"coin": 1}})"), "daytime.score_rewards"},
      {"unlocked entry naming no item",
       with_unlocked(R"({"first": {"ty": 1, "craft": ["swrod"], "buildings": []}})"), "unlocked.first.craft"},
      {"unlocked entry without ty", with_unlocked(R"({"first": {"craft": [], "buildings": []}})"),
       "unlocked.first.ty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto game = create_in_runtime(c.config, "standard", CommandLine{}, test_options());
    ASSERT_FALSE(game.has_value());
    EXPECT_NE(game.error().find(c.fragment), std::string::npos) << game.error();
  }
  GameWorldOptions no_groups = test_options();
  no_groups.group_directory = "missing/groups/";
  auto missing = create_in_runtime(config_with(), "standard", CommandLine{}, no_groups);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "assertion failed: directory.is_dir()");

  auto fps30 = create_in_runtime(config_with(R"(, "fps": 30)"), "standard", CommandLine{}, test_options());
  EXPECT_FLOAT_EQ(fps30->world->world.fetch<TimeStep>().period, 1.0f / 30.0f);
  auto fps_text = create_in_runtime(config_with(R"(, "fps": "fast")"), "standard", CommandLine{}, test_options());
  EXPECT_FLOAT_EQ(fps_text->world->world.fetch<TimeStep>().period, 0.05f);
}

TEST(CreateGameWorld, HostModeFillsTheServerInformationAndLogsTheDirectLinks) {
  struct Case { const char* name; std::string server_extra; std::vector<std::string> lines; };
  const Case cases[] = {
      {"no secure front", "",
       {">>>>> DIRECT LINKS TO PLAY <<<<<", "Stable client: http://velmoran.io/?direct=127.0.0.1:8080"}},
      {"secure front and own site", R"(, "ssl_host": "play.example.com", "ssl_port": 8443, "port": 9000,
                                        "client_site": "games.example.org")",
       {">>>>> DIRECT LINKS TO PLAY <<<<<", "Stable client: http://games.example.org/?direct=127.0.0.1:9000",
        "Secure stable: https://games.example.org/?direct=play.example.com:8443"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    {
      velmoran::testing::LogCapture log;
      auto game = create_in_runtime(config_with(c.server_extra), "standard", CommandLine{}, test_options());
      ASSERT_TRUE(game.has_value()) << game.error();
      text = log.text();
      const auto& info = *game->world->world.fetch<modules::network::SharedServerInfo>().info;
      const auto& network = game->world->world.fetch<NetworkConfig>();
      EXPECT_EQ(info.ip, "127.0.0.1");
      EXPECT_EQ(info.secure_host, network.ssl_host);
      EXPECT_EQ(info.kind, "private");
      EXPECT_EQ(info.instance_label, network.label);
      EXPECT_FALSE(info.peer_key.has_value());
      EXPECT_EQ(info.relay_port, 0u);
      EXPECT_EQ(info.port, network.port);
      EXPECT_EQ(info.ssl_port, network.ssl_port);
      EXPECT_EQ(info.ssl_ping_port, 8092);
      EXPECT_EQ(info.client_count.load() + info.player_count.load() + info.open_connection_count.load(), 0u);
    }
    std::string expected;
    for (const auto& line : c.lines) expected += "warning|velmoran::core::gameworld|" + line + "\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(text.find("Secure stable") != std::string::npos, c.lines.size() == 3);
  }
}

TEST(CreateGameWorld, ATickRegistersIdsAndFeedsTheMemoryChart) {
  auto game = create_in_runtime(config_with(), "standard", CommandLine{}, test_options());
  ASSERT_TRUE(game.has_value()) << game.error();
  ecs::World& w = game->world->world;
  const ecs::Entity e = w.create_entity();
  w.insert(e, modules::id::IdComponent{42});

  velmoran::testing::InstantClock clock;
  GameLoop loop(*game, clock);
  loop.tick();
  EXPECT_EQ(w.fetch<modules::id::EntityTable>().entity_of(42), e);
  EXPECT_EQ(game->charts.memory->chart.current.at("entity_table:count"), 1);
  EXPECT_EQ(game->charts.memory->chart.current.at("entity_table:rev_count"), 1);
  // The spatial hash's sizes: its fixed 50 x 50 chunks, nothing registered
  // (the entity has no transform).
  EXPECT_EQ(game->charts.memory->chart.current.at("spatial_hash:map"), 2500);
  EXPECT_EQ(game->charts.memory->chart.current.at("spatial_hash:entity_to_chunk"), 0);
  EXPECT_EQ(game->charts.memory->chart.current.at("spatial_hash:all_sets"), 0);
  EXPECT_TRUE(game->charts.performance->chart.current.contains("UpdateEntityTableSystem"));
  EXPECT_TRUE(game->charts.performance->chart.current.contains("HierarchySystem"));
  EXPECT_TRUE(game->charts.performance->chart.current.contains("GUIDTrackSystem"));
}

TEST(CreateGameWorld, ScriptsReachTheBuiltWorldAndTheTickRunsTheirQueuedCalls) {
  auto game = create_in_runtime(config_with(), "standard", CommandLine{}, test_options());
  ASSERT_TRUE(game.has_value()) << game.error();
  ASSERT_NE(game->script_calls, nullptr);
  core::scripts::ScriptContextCell& scripts = core::scripts::shared_script_context();
  core::scripts::ScriptId id = 0;
  {
    std::lock_guard guard(scripts.lock);
    ASSERT_EQ(scripts.context.world, game->world);
    auto compiled = core::scripts::compile_script(scripts.context, "fn poke(n) { this.poked = n; }");
    ASSERT_TRUE(compiled.has_value()) << compiled.error();
    id = *compiled;
  }
  ecs::World& w = game->world->world;
  w.fetch_mut<core::scripts::ImmediateScriptCalls>().messages.push_back({"poke", {rhai::Value(7)}, id});
  w.fetch_mut<core::scripts::TimedScriptCalls>().push(1e9, {"poke", {rhai::Value(8)}, id});

  velmoran::testing::InstantClock clock;
  GameLoop loop(*game, clock);
  loop.tick();
  std::lock_guard guard(scripts.lock);
  EXPECT_EQ(scripts.context.states.at(id).as_map().at("poked").as_int(), 7);
  EXPECT_TRUE(w.fetch<core::scripts::ImmediateScriptCalls>().messages.empty());
  EXPECT_EQ(w.fetch<core::scripts::TimedScriptCalls>().entries.size(), 1u) << "not due for a long time";
  core::scripts::unregister_entity_script(scripts.context, id);
}

TEST(RunGameLoop, ShutdownNoticeEndsTheProcessWithExitCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto game = create_in_runtime(config_with(), "standard", CommandLine{}, test_options());
        if (!game) std::exit(3);
        game->shutdown.send();
        run_game_loop(*game);
      },
      ::testing::ExitedWithCode(1), "");
}

// A TCP port held by a listener of the test, so the web server can't bind it.
struct HeldPort {
  int fd = -1;
  std::uint16_t port = 0;
  HeldPort() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 1) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~HeldPort() { ::close(fd); }
};

// The new-connection channel has one sender, the web server's: when the web
// server ends (here it can't bind its port) the game shuts down.
TEST(RunGameLoop, AWebServerThatEndsShutsTheGameDown) {
  HeldPort held;
  ASSERT_NE(held.port, 0);
  std::string text(kBase);
  text.replace(text.find(R"("ping_port": 0 %s)"), 17, fmt::format(R"("ping_port": {})", held.port));
  text.replace(text.find("%s"), 2, "60");
  text.replace(text.find("%s"), 2, "{}");
  auto game = create_in_runtime(Config::from_json_text(text).value(), "standard", CommandLine{}, test_options());
  ASSERT_TRUE(game.has_value()) << game.error();
  velmoran::testing::InstantClock clock;
  GameLoop loop(*game, clock);
  bool shut_down = false;
  for (int i = 0; i < 500 && !shut_down; ++i) {
    shut_down = loop.tick() == TickOutcome::shutdown;
    if (!shut_down) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(shut_down);
}

TEST(CreateDispatcher, LeftOutRowsAreListedInScheduleOrder) {
  SystemRegistry registry;
  register_module_systems(registry);
  auto built = create_dispatcher(config_with(), registry, system_schedule(), 1);
  ASSERT_TRUE(built.has_value()) << built.error();
  // Every row is either built or listed as left out, never both.
  EXPECT_GE(built->built, 3u);
  EXPECT_EQ(built->built + built->left_out.size(), system_schedule().size());
  EXPECT_EQ(built->left_out.front(), "zone_dependency_system");
  std::size_t next_row = 0;
  for (const std::string& name : built->left_out) {
    while (next_row < system_schedule().size() && system_schedule()[next_row].dispatcher_name != name) ++next_row;
    ASSERT_LT(next_row, system_schedule().size()) << name << " is out of schedule order";
    ++next_row;
  }
  // The last row of the schedule is built, so it is not listed.
  EXPECT_NE(built->left_out.back(), system_schedule().back().dispatcher_name);
}

}  // namespace
}  // namespace velmoran::server
