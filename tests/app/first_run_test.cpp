// A newcomer's first run through the Makefile: `make run` in a folder that
// holds the bundled settings, maps and pages and no store, then `make bots`
// beside it, then Ctrl-C. The targets run with NO_BUILD=1 over the build
// this test belongs to, so nothing is built here. The ports are drawn free
// and given through the settings' environment overrides.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace first_run_cases {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The value after "NAME: " on a line of the bots' summary.
std::optional<std::string> summary_value(const std::string& summary, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(summary, match, std::regex("(^|\n)" + name + ": ([^\n]*)"))) return std::nullopt;
  return match[2].str();
}

// The processes whose working folder is `dir` (make, the run script, the
// server and the backend run there) and whose name starts with `prefix`.
std::vector<pid_t> processes_in(const fs::path& dir, const std::string& prefix = "") {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
    if (ec || cwd != dir) continue;
    if (read(entry.path() / "comm").rfind(prefix, 0) == 0) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// The exit status of `pid` once it ends within `limit`; nothing otherwise.
std::optional<int> wait_for(pid_t pid, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(100ms);
  }
  return std::nullopt;
}

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("velmoran_first_run_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* folder : {"settings", "maps", "html"}) {
      fs::copy(fs::path(VELMORAN_SOURCE_DIR) / folder, dir_ / folder, fs::copy_options::recursive);
    }
    dir_ = fs::canonical(dir_);
    ping_port_ = velmoran::testing::server_port_for_test();
    do {
      backend_port_ = velmoran::testing::server_port_for_test();
    } while (backend_port_ == ping_port_);
  }
  void TearDown() override {
    if (run_ > 0 && !wait_for(run_, 0s)) {
      ::kill(-run_, SIGKILL);
      ::waitpid(run_, nullptr, 0);
    }
    for (const pid_t left : processes_in(dir_)) ::kill(left, SIGKILL);
    if (terminal_ >= 0) ::close(terminal_);
    fs::remove_all(dir_);
  }

  // Where a started program runs: in the group of whatever runs the test, in
  // a process group of its own, or as the foreground job of a new terminal
  // (whose Ctrl-C `type_ctrl_c` types).
  enum class Group { inherited, own, terminal };

  // `make -f <source>/Makefile TARGET NO_BUILD=1 BUILD_DIR=<build> ARGS...`
  // in the test's folder, its output into `out`.
  pid_t make(const std::string& target, const std::vector<std::string>& args, const std::string& out, Group group) {
    std::vector<std::string> words = {"make",     "--no-print-directory",     "-f",
                                      std::string(VELMORAN_SOURCE_DIR) + "/Makefile", target, "NO_BUILD=1",
                                      std::string("BUILD_DIR=") + VELMORAN_BUILD_DIR};
    words.insert(words.end(), args.begin(), args.end());
    return launch(std::move(words), out, group);
  }

  // Ctrl-C on the terminal of the program started with Group::terminal.
  bool type_ctrl_c() const { return terminal_ >= 0 && ::write(terminal_, "\x03", 1) == 1; }

  // The program `words` in the test's folder with the test's ports, its
  // output (and errors) into `out`.
  pid_t launch(std::vector<std::string> words, const std::string& out, Group group) {
    const std::string url = backend_url_.empty() ? "http://127.0.0.1:" + std::to_string(backend_port_) : backend_url_;
    // On a terminal the program is the leader of a new session, the
    // terminal's foreground job; its input stays the terminal.
    const pid_t pid = group == Group::terminal ? ::forkpty(&terminal_, nullptr, nullptr, nullptr) : ::fork();
    if (pid == 0) {
      if (group == Group::own) ::setpgid(0, 0);
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      // Not a sub-make of whatever runs the tests.
      for (const char* name : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "VELMORAN_OVERRIDE", "VELMORAN_CONFIG_DIR"}) {
        ::unsetenv(name);
      }
      ::setenv("VELMORAN__SERVER__PING_PORT", std::to_string(ping_port_).c_str(), 1);
      ::setenv("VELMORAN__SERVER__BACKEND_URL", url.c_str(), 1);
      if (!std::freopen(out.c_str(), "w", stdout) || ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ::_exit(127);
      std::vector<char*> argv;
      for (auto& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // The server answers HTTP on its ping port once its world is set up.
  bool server_ready() const {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
      if (wait_for(run_, 0s)) return false;
      const std::string answer = velmoran::testing::exchange_on_loopback(
          ping_port_, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 2);
      if (answer.rfind("HTTP/1.1 200", 0) == 0) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  fs::path dir_;
  std::uint16_t ping_port_ = 0;
  std::uint16_t backend_port_ = 0;
  std::string backend_url_;  // empty: http://127.0.0.1:<backend_port_>
  pid_t run_ = -1;
  int terminal_ = -1;  // the master side of the terminal of Group::terminal
};

TEST_F(FirstRun, MakeRunStartsTheBackendBesideTheServerTenBotsPlayAndCtrlCStopsBoth) {
  ASSERT_FALSE(fs::exists(dir_ / "data.sqlite"));
  run_ = make("run", {}, (dir_ / "run.out").string(), Group::terminal);
  ASSERT_TRUE(server_ready()) << read(dir_ / "run.out");
  const std::string started = read(dir_ / "run.out");
  EXPECT_EQ(started.rfind("Development backend started on 127.0.0.1:" + std::to_string(backend_port_) +
                              " (stand-in for the backend service; set server.backend_url to use a real one)\n",
                          0),
            0u)
      << started.substr(0, 400);

  const pid_t bots = make("bots", {"BOTS=10", "DURATION=15"}, (dir_ / "bots.out").string(), Group::inherited);
  const auto bots_status = wait_for(bots, 120s);
  const std::string summary = read(dir_ / "bots.out");
  ASSERT_TRUE(bots_status.has_value()) << summary;
  EXPECT_TRUE(WIFEXITED(*bots_status) && WEXITSTATUS(*bots_status) == 0) << summary;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"bots", "10 for 15 s against 127.0.0.1:" + std::to_string(ping_port_)},
           {"connected", "10"},
           {"signed in", "10"},
           {"spawned", "10"},
           {"errors", "0"}}) {
    EXPECT_EQ(summary_value(summary, name), value) << name << " in\n" << summary;
  }
  EXPECT_GT(std::stod(summary_value(summary, "bytes per bot per second").value_or("0")), 0.0) << summary;
  const auto types = summary.substr(summary.find("most frequent message types:\n"));
  EXPECT_EQ(std::count(types.begin(), types.end(), '\n'), 1 + 10 + 1) << "ten types, then the report's name\n"
                                                                       << summary;
  EXPECT_TRUE(fs::exists(dir_ / "bot-accounts/bot-9.key"));
  EXPECT_TRUE(fs::exists(dir_ / "data.sqlite")) << "the store is made where make run was started";

  // Ctrl-C on the terminal: a clean stop, so make ends with status 0.
  ASSERT_EQ(processes_in(dir_, "velmoran-").size(), 2u) << "the server and the backend";
  ASSERT_TRUE(type_ctrl_c());
  const auto run_status = wait_for(run_, 60s);
  ASSERT_TRUE(run_status.has_value()) << read(dir_ / "run.out");
  run_ = -1;
  EXPECT_TRUE(WIFEXITED(*run_status) && WEXITSTATUS(*run_status) == 0) << *run_status << "\n" << read(dir_ / "run.out");
  EXPECT_EQ(read(dir_ / "run.out").find("make: ***"), std::string::npos) << read(dir_ / "run.out");
  EXPECT_TRUE(processes_in(dir_).empty()) << "a server, backend or script left behind";
  EXPECT_NE(read(dir_ / "logs/server.log").find("Received SIGINT, stopping the server"), std::string::npos);
  EXPECT_EQ(read(dir_ / "logs/server.log").find("Received SIGINT again"), std::string::npos) << "signalled once";
  EXPECT_EQ(velmoran::testing::exchange_on_loopback(backend_port_, "GET / HTTP/1.1\r\n\r\n", 1), "")
      << "the backend no longer answers";

  // The start-up line names each system left out (the log is complete once
  // the server has stopped).
  std::smatch line;
  const std::string log = read(dir_ / "logs/server.log");
  ASSERT_TRUE(std::regex_search(log, line, std::regex(R"(\[STARTUP\] (\d+) of 232 scheduled systems are built; )"
                                                      R"((\d+) are not part of this build yet(: ([a-z0-9_, ]+))?\n)")))
      << log.substr(0, 2000);
  const int left_out = std::stoi(line[2].str());
  EXPECT_EQ(std::stoi(line[1].str()) + left_out, 232);
  if (left_out > 0) {
    const std::string names = line[4].str();
    EXPECT_EQ(static_cast<int>(std::count(names.begin(), names.end(), ',')) + 1, left_out) << names;
  }
}

// `make bots` with no server to play: the run fails and says what to do.
TEST_F(FirstRun, MakeBotsWithoutAServerFailsAndSaysToStartOne) {
  // The ping port bound and not listened on: connections to it are refused,
  // and no server of a test running beside this one can take it meanwhile.
  const int held = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(ping_port_);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const pid_t bots = make("bots", {"BOTS=2", "DURATION=5"}, (dir_ / "bots.out").string(), Group::inherited);
  const auto status = wait_for(bots, 60s);
  const std::string out = read(dir_ / "bots.out");
  ASSERT_TRUE(status.has_value()) << out;
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << out;
  EXPECT_NE(out.find("velmoran-bot: 2 of 2 bots could not connect to 127.0.0.1:" + std::to_string(ping_port_) +
                     " (connect 2): nothing listens there. Is the server running? (`make run`)\n"),
            std::string::npos)
      << out;
  ::close(held);
}

// The run script on its own, started as `make run` starts it, and stopped by
// a signal to it alone or by the server's own exit.
TEST_F(FirstRun, TheRunScriptStartsTheBackendOnlyWhereNeededAndLeavesNothingBehind) {
  const std::string backend_line = "Development backend started on 127.0.0.1:";
  const std::string taken_line = "Something already listens on 127.0.0.1:";
  const struct {
    const char* what;
    std::vector<std::string> server_args;
    bool port_taken;          // something listens on the backend's port already
    const char* url;          // server.backend_url; empty: the free loopback port
    int signal;               // sent to the script once the server answers; 0: the server exits by itself
    const std::string* line;  // the script's first line, if any
  } cases[] = {
      {"SIGTERM to the script", {}, false, "", SIGTERM, &backend_line},
      {"SIGINT to the script alone", {}, false, "", SIGINT, &backend_line},
      {"a server refusing its arguments", {"--no-such-option"}, false, "", 0, &backend_line},
      {"a backend port in use", {"--no-such-option"}, true, "", 0, &taken_line},
      {"a backend elsewhere", {"--no-such-option"}, false, "http://192.0.2.1:8000", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    backend_url_ = c.url;
    const velmoran::testing::LoopbackSocket taken =
        c.port_taken ? velmoran::testing::listen_on_loopback(4) : velmoran::testing::LoopbackSocket{};
    if (c.port_taken) backend_port_ = taken.port;
    const fs::path out = dir_ / "script.out";
    std::vector<std::string> words = {std::string(VELMORAN_SOURCE_DIR) + "/scripts/run-server", VELMORAN_BUILD_DIR};
    words.insert(words.end(), c.server_args.begin(), c.server_args.end());
    run_ = launch(words, out.string(), Group::own);
    if (c.signal != 0) {
      ASSERT_TRUE(server_ready()) << read(out);
      ASSERT_EQ(processes_in(dir_, "velmoran-").size(), 2u) << "the server and the backend";
      ASSERT_EQ(::kill(run_, c.signal), 0);
    }
    const auto status = wait_for(run_, 60s);
    ASSERT_TRUE(status.has_value()) << read(out);
    run_ = -1;
    if (taken.fd >= 0) ::close(taken.fd);
    const std::string text = read(out);
    if (c.line) {
      EXPECT_EQ(text.rfind(*c.line + std::to_string(backend_port_) + " ", 0), 0u) << text;
    } else {
      EXPECT_EQ(text.find("backend"), std::string::npos) << text;
    }
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "the server's status\n" << text;
      EXPECT_NE(text.find("--no-such-option"), std::string::npos) << text;
    } else {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "a stop as asked\n" << text;
      const std::string log = read(dir_ / "logs/server.log");
      EXPECT_NE(log.find(std::string("Received ") + (c.signal == SIGTERM ? "SIGTERM" : "SIGINT") + ", stopping"),
                std::string::npos);
      EXPECT_EQ(log.find("again, stopping at once"), std::string::npos) << "passed on once";
    }
    EXPECT_TRUE(processes_in(dir_).empty()) << "a server or backend left behind";
    fs::remove_all(dir_ / "logs");
  }
}

}  // namespace
}  // namespace first_run_cases
