// Wrong connection tickets: counted per client address, enough of them in a
// window ban the address's attempts for a while (answered without a ticket
// check and without a log line each), and the "Wrong ticket" line is
// written now and then with the count since the last one. The address
// filter's clock is the test's.
#include <utility>

#include <atomic>

#include "core/gameworld/log_capture.h"
#include "web_server/web_fixture.h"

namespace velmoran::web_server {
namespace ws_tickets_test_cases {

using testing::ServerOptions;
using testing::WebServerFixture;
using testing::make_ticket;
using testing::upgrade_request;
using velmoran::testing::RawHttpClient;

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kAddressA = "203.0.113.7";
constexpr std::string_view kAddressB = "203.0.113.8";
const std::string kWrongTicket = "1-2-abcd";

// Loopback is a trusted proxy here, so each attempt names its client address.
class TicketServer {
 public:
  TicketServer() : server_(options()) {}

  // The status and body of one upgrade attempt from `address`.
  std::pair<unsigned, std::string> attempt(std::string_view address, const std::string& ticket) {
    RawHttpClient client(server_.port);
    auto answer = client.request(
        upgrade_request("/ws/" + ticket, "v3lm0rn-x-forwarded-for: " + std::string(address) + "\r\n"));
    return {answer.result_int(), answer.body()};
  }

  void advance(std::chrono::seconds by) { now_ = now_.load() + by; }

 private:
  ServerOptions options() {
    ServerOptions o;
    o.filter.reverse_proxies_allow.push_back(*parse_ip_network("127.0.0.0/8"));
    o.filter_clock = [this] { return now_.load(); };
    return o;
  }

  std::atomic<SteadyClock::time_point> now_{SteadyClock::time_point(std::chrono::hours(1000))};
  WebServerFixture server_;
};

struct Step {
  enum Kind { Wrong, Right, Wait } kind;
  int amount = 1;  // attempts, or seconds to wait
  std::string_view address = kAddressA;
  unsigned status = 0;  // Right: the answer expected
};

Step wrong(int n, std::string_view address = kAddressA) { return {Step::Wrong, n, address, 0}; }
Step right(unsigned status, std::string_view address = kAddressA) { return {Step::Right, 1, address, status}; }
Step wait(int seconds) { return {Step::Wait, seconds, kAddressA, 0}; }

TEST(WsTicketsTest, WrongTicketsBanTheirAddressForAWhile) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"nine wrong tickets, then a right one", {wrong(9), right(101)}},
      {"the tenth wrong ticket bans for ten minutes",
       {wrong(10), right(403), wait(599), right(403), wait(2), right(101)}},
      {"ten within the minute", {wrong(9), wait(50), wrong(1), right(403)}},
      {"a new minute counts anew", {wrong(9), wait(61), wrong(1), right(101)}},
      {"the ban is the address's own", {wrong(10), right(101, kAddressB), right(403)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TicketServer server;
    // One ticket for the case: a banned attempt does not use it up.
    const std::string ticket = make_ticket();
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Wrong:
          for (int i = 0; i < step.amount; ++i) {
            EXPECT_EQ(server.attempt(step.address, kWrongTicket), std::pair(403u, std::string("Banned")));
          }
          break;
        case Step::Right: {
          const auto [status, body] = server.attempt(step.address, ticket);
          EXPECT_EQ(status, step.status);
          if (status == 403) { EXPECT_EQ(body, "Banned"); }
          break;
        }
        case Step::Wait: server.advance(std::chrono::seconds(step.amount)); break;
      }
    }
  }
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(WsTicketsTest, WrongTicketLinesAreRateLimitedAndBannedAttemptsWriteNone) {
  TicketServer server;
  // At the bundled level: the server's own per-request lines are debug ones.
  velmoran::testing::LogCapture capture(log::Level::info);
  for (int i = 0; i < 5; ++i) server.attempt(kAddressA, kWrongTicket);
  server.advance(std::chrono::seconds(11));
  server.attempt(kAddressA, kWrongTicket);  // the 6th: a line for the five since the first
  for (int i = 0; i < 4; ++i) server.attempt(kAddressA, kWrongTicket);  // the 10th bans
  const std::string before_ban = capture.text();
  for (int i = 0; i < 50; ++i) server.attempt(kAddressA, make_ticket());
  const std::string text = capture.text();

  const std::string line = "info|velmoran::web_server::router|Wrong ticket: addr=127.0.0.1, real_ip=Ok(203.0.113.7), count=";
  EXPECT_EQ(count_of(text, line), 2u) << text;
  EXPECT_NE(text.find(line + "1\n"), std::string::npos) << text;
  EXPECT_NE(text.find(line + "5\n"), std::string::npos) << text;
  EXPECT_EQ(count_of(text, "warning|velmoran::modules::network::ip_filter|IP banned for wrong tickets: 203.0.113.7\n"), 1u);
  // Banned attempts add nothing to the log, not even their request lines.
  EXPECT_EQ(text.size(), before_ban.size()) << text.substr(before_ban.size());
}

// Behind a trusted proxy, a client that writes somebody else's address into
// its forwarded headers gets only its own address banned: the proxy appends
// the address it saw to the forwarded-for list, or sets the one header the
// settings name, and that is the address charged.
TEST(WsTicketsTest, AForgedForwardedAddressBansOnlyTheSender) {
  constexpr std::string_view kProxy = "127.0.0.50";
  constexpr std::string_view kAttacker = "127.0.0.66";
  constexpr std::string_view kVictim = "198.51.100.7";
  const std::string xff(kForwardedForHeader);
  const std::string cf(kCloudflareConnectingIpHeader);
  struct Case {
    const char* name;
    std::string header_setting;
    // The headers as they leave the proxy: what the client wrote, and what the proxy adds.
    std::string attacker_headers;
    std::string victim_headers;
  };
  const std::vector<Case> cases = {
      {"a proxy appending to the forwarded-for list", "",
       xff + ": " + std::string(kVictim) + ", " + std::string(kAttacker) + "\r\n", xff + ": " + std::string(kVictim) + "\r\n"},
      {"a proxy setting only CF-Connecting-IP, named in the settings", cf,
       xff + ": " + std::string(kVictim) + "\r\n" + cf + ": " + std::string(kAttacker) + "\r\n",
       cf + ": " + std::string(kVictim) + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerOptions options;
    options.filter.reverse_proxies_ensure.push_back(*parse_ip_network(std::string(kProxy) + "/32"));
    options.filter.reverse_proxies_header = c.header_setting;
    WebServerFixture server(options);
    const auto attempt = [&](const std::string& headers, const std::string& ticket) {
      RawHttpClient through_proxy(server.port, std::string(kProxy).c_str());
      return through_proxy.request(upgrade_request("/ws/" + ticket, headers)).result_int();
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(attempt(c.attacker_headers, kWrongTicket), 403);
    EXPECT_EQ(attempt(c.victim_headers, make_ticket()), 101) << "the victim is not banned";
    EXPECT_EQ(attempt(c.attacker_headers, make_ticket()), 403) << "the sender is";
  }
}

}  // namespace ws_tickets_test_cases
}  // namespace velmoran::web_server
