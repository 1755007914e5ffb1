// Starts the built server binary in a scratch working folder and checks what
// it prints, logs and exits with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "support/fake_http_service.h"
#include "support/loopback.h"
#include "support/server_folder.h"

namespace {

// How long a server started by a test runs before it is stopped: long enough
// for start-up and a few ticks on a busy machine.
constexpr int kRunWindow = 8;

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

constexpr int kStoppedByTimeout = 124;

class ServerBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velmoran::testing::make_server_folder("velmoran_server_e2e_");
    // A free HTTP port of its own, so the tests neither meet a running server nor each other.
    ping_port_ = velmoran::testing::server_port_for_test();
    std::string server = read(dir_ / "settings/server.json");
    const std::string bundled = "\"ping_port\": 8081";
    server.replace(server.find(bundled), bundled.size(), "\"ping_port\": " + std::to_string(ping_port_));
    // The announcement goes to a server list of the test's own: a clean run logs no failed post.
    for (const std::string key : {"\"announcement_url\": ", "\"announcement_url_mirror\": "}) {
      const std::size_t at = server.find(key) + key.size();
      server.replace(at, server.find(',', at) - at, "\"" + server_list_.url("/announce") + "\"");
    }
    std::ofstream(dir_ / "settings/server.json") << server;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `env` is a shell prefix such as "VELMORAN_MAP=x ". A server that starts
  // runs until it is stopped, so every run is ended after `seconds`; a run cut
  // short that way reports the status 124.
  RunResult run(const std::string& args, const std::string& env = "", int seconds = 20) {
    const std::string command = "cd '" + dir_.string() + "' && env -u VELMORAN_OVERRIDE " + env + "timeout " +
                                std::to_string(seconds) + " '" + VELMORAN_SERVER_BINARY + "' " + args +
                                " >out.txt 2>err.txt";
    RunResult r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read(dir_ / "out.txt");
    r.err = read(dir_ / "err.txt");
    return r;
  }
  std::string log() const { return read(dir_ / "logs/server.log"); }
  int ping_port_ = 0;

  // Runs the server with its standard output a pipe whose reader has already
  // gone (as behind `| head -n 1` once head has its line) and the default
  // action for SIGPIPE, whatever the test runner set. A server still running
  // after `seconds` is stopped and reported as kStoppedByTimeout; one ended by
  // a signal reports 128 + the signal, as a shell would.
  RunResult run_with_closed_stdout(const std::vector<std::string>& args, const std::string& env_name,
                                   const std::string& env_value, int seconds) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    ::close(pipe_ends[0]);
    const std::string err_path = (dir_ / "err.txt").string();
    std::vector<std::string> argv_text{VELMORAN_SERVER_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::unsetenv("VELMORAN_OVERRIDE");
      ::setenv(env_name.c_str(), env_value.c_str(), 1);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(pipe_ends[1], 1);
      ::dup2(err, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    RunResult r;
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      if (::waitpid(child, &raw, WNOHANG) == child) {
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &raw, 0);
        r.status = kStoppedByTimeout;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.err = read(err_path);
    return r;
  }

  fs::path dir_;
  velmoran::testing::FakeHttpService server_list_;
};

TEST_F(ServerBinaryTest, HelpVersionAndArgumentErrors) {
  const RunResult version = run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "velmoran-server 1.2.6\n");

  const RunResult help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--map <MAP,>"), std::string::npos) << help.out;

  const RunResult unknown = run("--bogus");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("Found argument '--bogus'"), std::string::npos) << unknown.err;
  EXPECT_EQ(unknown.out, "");

  const RunResult missing_value = run("--debug");
  EXPECT_EQ(missing_value.status, 1);
  // Nothing ran past the command line.
  EXPECT_FALSE(fs::exists(dir_ / "logs"));
}

TEST_F(ServerBinaryTest, MissingLoggingSettingsStopBeforeTheConfiguration) {
  const RunResult r = run("--log_config missing.yaml", "VELMORAN__DEBUG__PRINT_SETTINGS=server ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.yaml"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("server:"), std::string::npos) << r.out;
}

TEST_F(ServerBinaryTest, PrintsTheSettingsNamedInTheEnvironment) {
  const RunResult r = run("--stdout", "VELMORAN__DEBUG__PRINT_SETTINGS='server, viewport' ", kRunWindow);
  EXPECT_EQ(r.status, kStoppedByTimeout) << r.err;
  EXPECT_NE(r.out.find("server: {\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    fps: Integer(20),"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    auth_secret: <redacted>,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("viewport: {\n    height_limit: Integer(40),\n    width_limit: Integer(60),\n}"), std::string::npos)
      << r.out;
  // --stdout installs no logger at all (the folder holds the chat log alone).
  EXPECT_FALSE(fs::exists(dir_ / "logs/server.log"));

  // Neither a key nor a name without a table is a section.
  const RunResult not_table = run("--stdout", "VELMORAN__DEBUG__PRINT_SETTINGS='server.fps, world' ", kRunWindow);
  EXPECT_EQ(not_table.out, "server.fps: ERROR\nworld: ERROR\n");
}

TEST_F(ServerBinaryTest, StartsOnTheBundledMapAndTicksUntilStopped) {
  const RunResult r = run("", "", kRunWindow);
  EXPECT_EQ(r.status, kStoppedByTimeout) << r.err;
  const std::string text = log();
  EXPECT_NE(text.find("info|velmoran|[STARTUP] Server started, load configuration.."), std::string::npos) << text;
  const auto hash_at = text.find("[STARTUP] Map standard (maps/standard/map.tmx), hash ");
  ASSERT_NE(hash_at, std::string::npos) << text;
  const std::string hash = text.substr(hash_at + 53, 32);
  EXPECT_TRUE(fs::exists(dir_ / "archives" / (hash + ".zip"))) << hash;
  EXPECT_NE(text.find("info|velmoran::core::gameworld|Game loop started\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("error|"), std::string::npos) << text;
}

// The server started as `make run` starts it (the same binary, no arguments,
// the bundled settings and map; the test folder only moves the HTTP port, the
// server list and the log file) makes every object of the map's entity layers.
TEST_F(ServerBinaryTest, MakeRunSpawnsEveryEntityObjectOfTheBundledMap) {
  pugi::xml_document map;
  ASSERT_TRUE(map.load_file((dir_ / "maps/standard/map.tmx").c_str()));
  const std::size_t entity_objects = map.select_nodes("/map/group[@name='entities']//object").size();
  ASSERT_GT(entity_objects, 100u) << "the bundled map's entity layers";

  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir_.c_str()) != 0) ::_exit(127);
    ::unsetenv("VELMORAN_OVERRIDE");
    const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  // The spawned count comes at the end of the map's load; the loop's first
  // line after it, so that what the first ticks log about the new entities is
  // read too. A start-up that fails ends the process instead.
  const std::string spawned_line = "info|velmoran::modules::tiled|Map entity objects spawned: ";
  bool ended = false;
  int raw = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    const std::string text = log();
    if (text.find(spawned_line) != std::string::npos &&
        text.find("Game loop started") != std::string::npos) {
      break;
    }
    ended = ::waitpid(child, &raw, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &raw, 0);
  }
  const std::string text = log();
  ASSERT_FALSE(ended) << "the server stopped: " << read(dir_ / "out.txt") << text;

  const auto spawned_at = text.find(spawned_line);
  ASSERT_NE(spawned_at, std::string::npos) << text;
  const std::size_t count_at = spawned_at + spawned_line.size();
  EXPECT_EQ(text.substr(count_at, text.find('\n', count_at) - count_at), std::to_string(entity_objects)) << text;
  for (const char* missing : {"no prefab", "without a prefab"}) {
    EXPECT_EQ(text.find(missing), std::string::npos) << missing << "\n" << text;
  }
  // Nothing to warn of from the start-up checks of the settings, the
  // prefabs and the factory, or the map's load; no error at all.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("error|", 0) == 0) ADD_FAILURE() << line;
    if (line.rfind("warning|", 0) != 0) continue;
    const std::string target = line.substr(8, line.find('|', 8) - 8);
    for (const char* checked : {"velmoran", "velmoran::entities", "velmoran::modules::tiled"}) {
      EXPECT_NE(target, checked) << line;
    }
  }
}

// Standard output gone (the reader of a pipe has closed it) loses the console
// lines and the printed settings only: the server runs on and logs everything
// to its file.
TEST_F(ServerBinaryTest, RunsOnWhenStandardOutputIsClosed) {
  std::ofstream(dir_ / "settings/logging_console.yaml")
      << "outputs:\n  - kind: console\n  - kind: file\n    path: logs/server.log\nlevel: info\npattern: \"%l|%n|%v\"\n";
  const RunResult r = run_with_closed_stdout({"--log_config", "settings/logging_console.yaml"},
                                             "VELMORAN__DEBUG__PRINT_SETTINGS", "server", 3);
  EXPECT_EQ(r.status, kStoppedByTimeout) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string text = log();
  EXPECT_NE(text.find("[STARTUP] Map standard (maps/standard/map.tmx), hash "), std::string::npos) << text;
  EXPECT_NE(text.find("Game loop started"), std::string::npos) << text;
  EXPECT_EQ(text.find("error|"), std::string::npos) << text;
}

// The started server answers on its HTTP port: "PING" on "/", the WebSocket
// endpoint refuses a ticket that does not verify.
TEST_F(ServerBinaryTest, AnswersOnItsHttpPortWhileItRuns) {
  std::thread server([&] { run("", "", kRunWindow + 4); });
  std::string ping;
  for (int i = 0; i < 200 && ping.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ping = velmoran::testing::exchange_on_loopback(ping_port_, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  }
  const std::string refused = velmoran::testing::exchange_on_loopback(
      ping_port_,
      "GET /ws/1-2-abcd HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nConnection: close\r\n\r\n");
  server.join();
  EXPECT_EQ(ping.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << ping;
  EXPECT_EQ(ping.substr(ping.size() - 4), "PING");
  EXPECT_EQ(refused.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << refused;
  EXPECT_EQ(refused.substr(refused.size() - 6), "Banned");
  const std::string text = log();
  EXPECT_NE(text.find("[WebServer] Starting HTTP server, port " + std::to_string(ping_port_)), std::string::npos)
      << text;
  EXPECT_NE(text.find("Wrong ticket: addr=127.0.0.1"), std::string::npos) << text;
  EXPECT_EQ(text.find("1-2-abcd"), std::string::npos) << "the ticket text is never logged";
}

// The operator's stop: the server logs the signal, runs its termination steps
// after the tick and still ends killed by that same signal.
TEST_F(ServerBinaryTest, StopsOnSigtermOrSigintEndingByThatSignal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove(dir_ / "logs/server.log");
    const std::string out_path = (dir_ / "out.txt").string();
    const pid_t child = ::fork();
    if (child == 0) {
      // The defaults an operator's shell gives, whatever the test runner set.
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::unsetenv("VELMORAN_OVERRIDE");
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Stopped once the game loop runs.
    bool looping = false;
    for (int i = 0; i < 400 && !looping; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      looping = log().find("Game loop started") != std::string::npos;
    }
    ::kill(child, signal);
    int raw = 0;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
      ended = ::waitpid(child, &raw, WNOHANG) == child;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
    }
    ASSERT_TRUE(looping) << read(dir_ / "out.txt") << log();
    ASSERT_TRUE(ended) << "still running 20 s after the signal";
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << "status " << raw;
    const std::string text = log();
    const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    const auto received = text.find("info|velmoran::core::gameworld|Received " + name + ", stopping the server\n");
    const auto steps = text.find("|velmoran::core::gameworld|Running ");
    ASSERT_NE(received, std::string::npos) << text;
    ASSERT_NE(steps, std::string::npos) << text;
    EXPECT_LT(received, steps);
    EXPECT_EQ(text.find("error|"), std::string::npos) << text;
  }
}

TEST_F(ServerBinaryTest, RejectsANonPositiveTickRate) {
  const RunResult r = run("", "VELMORAN__SERVER__FPS=0 ");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(log().find("server.fps must be a positive number"), std::string::npos) << log();
}

TEST_F(ServerBinaryTest, StartUpFailuresAreLoggedThroughThePanicHook) {
  const RunResult other_map = run("--map other");
  EXPECT_EQ(other_map.status, 1);
  EXPECT_NE(log().find("error|panic|thread 'main' panicked at 'Can't find a map file.'"), std::string::npos) << log();

  fs::remove(dir_ / "logs/server.log");
  fs::remove(dir_ / "settings/items.json");
  const RunResult no_items = run("");
  EXPECT_EQ(no_items.status, 1);
  EXPECT_NE(log().find("configuration file \"settings/items\" not found"), std::string::npos) << log();

  const RunResult bad_override = run("--stdout -o nope.json");
  EXPECT_EQ(bad_override.status, 1);
  EXPECT_NE(bad_override.err.find("thread 'main' panicked at"), std::string::npos) << bad_override.err;
}

TEST_F(ServerBinaryTest, EntitySettingsNoBuilderCouldUseStopStartUpNamingTheKey) {
  std::ofstream(dir_ / "bad_shape.json")
      << R"({"entities": {"tree": {"physics": {"shape": {"shape": "Circle", "radius": 1}}}}})";
  const RunResult bad_shape = run("-o bad_shape.json");
  EXPECT_EQ(bad_shape.status, 1);
  EXPECT_NE(log().find("entities.tree.physics.shape.shape"), std::string::npos) << log();

  fs::remove(dir_ / "logs/server.log");
  std::ofstream(dir_ / "bad_tag.json") << R"({"entities": {"stone": {"tags": ["nature", "rocks"]}}})";
  const RunResult bad_tag = run("-o bad_tag.json");
  EXPECT_EQ(bad_tag.status, 1);
  EXPECT_NE(log().find("entities.stone.tags"), std::string::npos) << log();

  // The player is checked too: a start health that is no number would have
  // every player die on its first tick.
  fs::remove(dir_ / "logs/server.log");
  const RunResult bad_player = run("", "VELMORAN__ENTITIES__PLAYER__HEALTH__START_HEALTH=abc ");
  EXPECT_EQ(bad_player.status, 1);
  EXPECT_NE(log().find("Bad setting entities.player.health.start_health: string \"abc\" in the environment is not a "
                       "number"),
            std::string::npos)
      << log();
}

TEST_F(ServerBinaryTest, AMissingGroupsFolderIsNamedBeforeThePanic) {
  // As when the server starts from a folder without the bundled maps.
  fs::remove_all(dir_ / "maps/groups");
  const RunResult r = run("");
  EXPECT_EQ(r.status, 1);
  const std::string text = log();
  const auto named = text.find("error|velmoran::modules::grouploader|Map groups folder not found: ./maps/groups/ "
                               "(relative to the working folder " + fs::canonical(dir_).string() + ")\n");
  const auto panicked = text.find("error|panic|thread 'main' panicked at 'assertion failed: directory.is_dir()'");
  ASSERT_NE(named, std::string::npos) << text;
  ASSERT_NE(panicked, std::string::npos) << text;
  EXPECT_LT(named, panicked) << text;
}

}  // namespace
