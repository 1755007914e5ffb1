// Loads "/net" and "/perf" of the built server binary in headless Chromium:
// every chart of both pages draws, nothing reaches the console, a request
// path sent from outside shows on the page as text, never as markup, and a
// system that takes well under a millisecond a tick adds up to a non-zero
// time in a frame of "/perf".
// A template that cannot be read ends its request unanswered and is logged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "crypto/packet.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/main.msg.h"
#include "support/loopback.h"
#include "support/server_folder.h"
#include "support/test_ticket.h"
#include "support/ws_game_client.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kSharedSecret = "velmoran-dev-secret-0024";
constexpr std::uint8_t kFrameMask = 90;
// The path segment a visitor chose; the requests chart counts it as a key.
constexpr const char* kHostileKey = "<img%20src=x%20onerror=alert(1)>";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One HTTP/1.1 exchange on loopback: everything the server sent before it
// closed ("" when it closed without a byte or nobody listens).
std::string http_exchange(std::uint16_t port, const std::string& target) {
  return velmoran::testing::exchange_on_loopback(
      port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

struct BrowserRun {
  std::string dom;
  std::string log;  // Chromium's standard error: console messages are "CONSOLE" lines
};

class StatusPagesInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = velmoran::testing::make_server_folder("velmoran_status_pages_");
    port_ = velmoran::testing::server_port_for_test();
  }
  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Starts the server with request statistics on (the requests chart is fed
  // only while the rate limit is configured) and no ban service to ask;
  // true once it answers on its port.
  bool start_server() {
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"VELMORAN__SERVER__PING_PORT", std::to_string(port_)},
        {"VELMORAN__SERVER__IP", "127.0.0.1"},
        {"VELMORAN__SERVER__WEB_RATE_LIMIT_SECONDS", "1"},
        {"VELMORAN__SERVER__WEB_RATE_LIMIT_BURST", "1000"},
        {"VELMORAN__SERVER__NO_BAN_CHECK", "true"},
    };
    server_ = ::fork();
    if (server_ == 0) {
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::unsetenv("VELMORAN_OVERRIDE");
      for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr)) ::_exit(127);
      ::execl(VELMORAN_SERVER_BINARY, VELMORAN_SERVER_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (http_exchange(port_, "/").find("PING") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // Gives every chart of "/net" a value: a game client's frame (counts,
  // sizes, players), the hostile path (requests); the account service's
  // pings fill the auth chart by themselves. True once the page shows no
  // chart that holds only an empty open frame.
  bool feed_network_charts() {
    velmoran::testing::GameClient client(port_, velmoran::testing::issue_test_ticket(kSharedSecret, 7), kSharedSecret,
                                         velmoran::crypto::make_crypto_settings(kSharedSecret, kFrameMask).value());
    velmoran::protos::Ping ping;
    ping.time = 1;
    client.send_frame(velmoran::protos::FrameCodec(kFrameMask).encode_frame(ping));
    http_exchange(port_, std::string("/") + kHostileKey);
    const std::regex empty_chart(R"(\[\{"frame":\{"data":\{\}\},"timestamp":\d+\}\]</script>)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string page = http_exchange(port_, "/net");
      if (page.starts_with("HTTP/1.1 200") && !std::regex_search(page, empty_chart)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  BrowserRun load(const std::string& path) {
    const fs::path profile = dir_ / ("chromium-profile" + std::to_string(loads_++));
    const fs::path dom = dir_ / "dom.html";
    const fs::path log = dir_ / "chromium.log";
    const std::string command =
        std::string("timeout 120 ") + kChromium +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking"
        " --disable-component-update --disable-sync --user-data-dir='" + profile.string() +
        "' --enable-logging=stderr --v=0 --virtual-time-budget=5000 --dump-dom 'http://127.0.0.1:" +
        std::to_string(port_) + path + "' >'" + dom.string() + "' 2>'" + log.string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command << "\n" << read(log);
    return {read(dom), read(log)};
  }

  std::string server_log() const { return read(dir_ / "logs/server.log"); }

  fs::path dir_;
  std::uint16_t port_ = 0;
  pid_t server_ = -1;
  int loads_ = 0;
};

// The number of points the page drew for the chart, or nothing when the
// chart's section carries no count.
std::optional<int> points_drawn(const std::string& dom, const std::string& chart) {
  std::smatch match;
  const std::regex count("data-chart=\"" + chart + "\"[^>]*data-points=\"(\\d+)\"");
  if (!std::regex_search(dom, match, count)) return std::nullopt;
  return std::stoi(match[1]);
}

// The newest closed frame's and the open frame's values of `key` in the
// table the page wrote (as numbers; -1 for a frame without the key), or
// nothing when the table has no row for it. Only the chart tables have
// "key" cells followed by number cells.
std::optional<std::pair<long, long>> table_values(const std::string& dom, const std::string& key) {
  std::smatch match;
  const std::regex row("<td class=\"key\">" + key + "</td><td class=\"num\">([^<]*)</td><td class=\"num\">([^<]*)</td>");
  if (!std::regex_search(dom, match, row)) return std::nullopt;
  const auto value = [](std::string text) {
    std::erase(text, ',');
    return text.empty() || text.find_first_not_of("0123456789") != std::string::npos ? -1L : std::stol(text);
  };
  return std::pair(value(match[1]), value(match[2]));
}

// The number of frames, closed and open, in the "/perf" performance chart's JSON.
std::size_t performance_frames(const std::string& page) {
  const auto block = page.find("data-chart=\"performance\"");
  const auto end = page.find("</script>", block);
  if (block == std::string::npos || end == std::string::npos) return 0;
  const std::string json = page.substr(block, end - block);
  std::size_t frames = 0;
  for (auto at = json.find("\"timestamp\":"); at != std::string::npos; at = json.find("\"timestamp\":", at + 1)) {
    ++frames;
  }
  return frames;
}

std::vector<std::string> console_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < log.size()) {
    const auto end = std::min(log.find('\n', at), log.size());
    const std::string line = log.substr(at, end - at);
    if (line.find("CONSOLE") != std::string::npos || line.find("Uncaught") != std::string::npos) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

TEST_F(StatusPagesInBrowser, EveryChartDrawsAndOutsideKeysStayText) {
  ASSERT_EQ(::access(kChromium, X_OK), 0)
      << kChromium << " is missing: the browser test needs Debian's chromium package (scripts/install-deps, "
      << "run by `make test`, installs it)";
  ASSERT_TRUE(start_server()) << read(dir_ / "err.txt") << server_log();
  ASSERT_TRUE(feed_network_charts()) << http_exchange(port_, "/net");

  struct Page {
    std::string path;
    std::vector<std::string> charts;
  };
  for (const Page& page : {Page{"/net", {"counts", "sizes", "players", "requests", "auth"}},
                           Page{"/perf", {"performance", "memory"}}}) {
    SCOPED_TRACE(page.path);
    if (page.path == "/perf") {
      // Past the first frame, which holds the start-up's ticks: the open
      // frame then holds steady ticks only.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (performance_frames(http_exchange(port_, "/perf")) < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
      ASSERT_GE(performance_frames(http_exchange(port_, "/perf")), 2u);
    }
    BrowserRun run = load(page.path);
    EXPECT_EQ(console_lines(run.log), std::vector<std::string>{}) << run.log;
    for (const std::string& chart : page.charts) {
      const auto points = points_drawn(run.dom, chart);
      ASSERT_TRUE(points.has_value()) << chart << "\n" << run.dom;
      EXPECT_GE(*points, 1) << chart;
    }
    if (page.path == "/perf") {
      // The physics steps the map's world every tick, in far less than a
      // millisecond on an idle server: its time shows only when the frame
      // sums the ticks before converting. A load just after a roll may come
      // before the new frame has gathered a millisecond, so it is tried again.
      std::optional<std::pair<long, long>> physics = table_values(run.dom, "PhysicsSystem");
      for (int retry = 0; retry < 3 && physics && physics->second <= 0; ++retry) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run = load(page.path);
        physics = table_values(run.dom, "PhysicsSystem");
      }
      ASSERT_TRUE(physics.has_value()) << run.dom;
      EXPECT_GT(physics->second, 0) << "PhysicsSystem in the open frame\n" << run.dom;
    }
    if (page.path == "/net") {
      // Shown in the legend and the table, as text.
      EXPECT_NE(run.dom.find("&lt;img%20src=x%20onerror=alert(1)&gt;"), std::string::npos) << run.dom;
      EXPECT_EQ(run.dom.find("<img"), std::string::npos) << "an element was injected:\n" << run.dom;
    }
  }
}

TEST_F(StatusPagesInBrowser, AMissingTemplateEndsItsRequestsAndIsLogged) {
  fs::remove(dir_ / "html/perf_status.html.template");
  ASSERT_TRUE(start_server()) << read(dir_ / "err.txt") << server_log();
  EXPECT_EQ(http_exchange(port_, "/perf"), "") << "no answer at all";
  EXPECT_NE(http_exchange(port_, "/net").find("HTTP/1.1 200 OK"), std::string::npos);
  const std::string log = server_log();
  EXPECT_NE(log.find("panicked at 'Expected Result to be Ok: can't open the template file "
                     "\"html/perf_status.html.template\"'"),
            std::string::npos)
      << log;
}

}  // namespace
