/*
 * Runs the relay probe against real sockets on the loopback interface and checks which relays
 * yield a result. LoopbackRelay plays the relay: a background thread answers requests with a fixed
 * status and counts them, and a silent one starts no thread. Tests pass its relay() description to
 * a single probe or to a whole set, with short timeouts so that the silent case ends soon.
 */
#include "modules/network/server_info/relay_probe.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "support/loopback.h"

namespace velmoran::modules::network {
namespace relay_probe_cases {

// A loopback HTTP server on an ephemeral port that answers every request
// with one fixed status line, or, when silent, accepts connections (the
// kernel's backlog does) and never answers.
class LoopbackRelay {
 public:
  explicit LoopbackRelay(int status, bool silent = false) : status_(status) {
    const auto socket = ::velmoran::testing::listen_on_loopback(16);
    fd_ = socket.fd;
    port_ = socket.port;
    // Started only after fd_ and port_ are set, because serve() reads fd_ from the new thread.
    if (!silent) thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the thread is told to stop and joined before the socket is closed, or
  // serve() could poll a descriptor that is closed or already reused.
  ~LoopbackRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(fd_);
  }

  std::uint16_t port() const { return port_; }
  int requests() const { return requests_; }

  AnnouncementRelayServer relay(const char* domain) const {
    return {7000, port_, 8443, "127.0.0.1", domain, 0, 100};
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 20 ms limit lets the loop look at stop_ again when no client comes, which bounds the
      // wait in the destructor.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      std::string request;
      char buffer[1024];
      // A request may arrive in pieces, so reading goes on until the blank line that ends the
      // headers.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // Counted before the answer is sent, so a client that has its reply can rely on the count
      // including its request.
      ++requests_;
      const std::string body = "relay";
      // With `Connection: close` the two requests of a probe arrive on two connections, each
      // accepted by its own turn of the loop.
      const std::string answer = "HTTP/1.1 " + std::to_string(status_) + " Status\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }

  int status_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

RelayProbeLimits short_limits() {
  RelayProbeLimits limits;
  limits.connect_timeout = std::chrono::milliseconds(500);
  limits.request_timeout = std::chrono::milliseconds(500);
  return limits;
}

TEST(RelayProbe, TwoRequestsAndOnly200Counts) {
  struct Case { const char* name; int status; bool answered; };
  // 204 shows that a success status other than 200 is refused too. Both requests are expected even
  // when the status is not accepted.
  const Case cases[] = {{"status 200", 200, true}, {"status 503", 503, false}, {"status 204", 204, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackRelay server(c.status);
    const auto result = server_info_probe_task(server.relay("r.example.com"), short_limits());
    EXPECT_EQ(server.requests(), 2);  // the warm-up request, then the timed one
    ASSERT_EQ(result.has_value(), c.answered);
    if (result) {
      EXPECT_EQ(result->relay, server.relay("r.example.com"));
      EXPECT_LT(result->response_ms, 500u);
    }
  }
}

TEST(RelayProbe, ARelayThatNeverAnswersOrIsClosedYieldsNothing) {
  LoopbackRelay silent(200, /*silent=*/true);
  EXPECT_FALSE(server_info_probe_task(silent.relay("silent.example.com"), short_limits()).has_value());

  // Taken from a relay whose destructor closes its socket at the end of the block, which leaves a
  // port that was just in use and now has no listener from this test.
  std::uint16_t closed_port;
  {
    LoopbackRelay gone(200, true);
    closed_port = gone.port();
  }
  AnnouncementRelayServer closed{7000, closed_port, 8443, "127.0.0.1", "closed.example.com", 0, 100};
  EXPECT_FALSE(server_info_probe_task(closed, short_limits()).has_value());
}

TEST(RelayProbe, ASetRunsTogetherAndKeepsOnlyTheAnsweringRelays) {
  LoopbackRelay good(200), busy(503), silent(200, true), other(200);
  RelayProbeSet set{{good.relay("good"), busy.relay("busy"), silent.relay("silent"), other.relay("other")}};
  const auto results = collect_relay_probes(set, short_limits());
  ASSERT_EQ(results.size(), 2u);
  // Sorted before comparing, because the order of the results depends on which probe finishes
  // first.
  std::vector<std::string> domains{results[0].relay.domain, results[1].relay.domain};
  std::sort(domains.begin(), domains.end());
  EXPECT_EQ(domains, (std::vector<std::string>{"good", "other"}));
  EXPECT_EQ(busy.requests(), 2);
}

}  // namespace relay_probe_cases
}  // namespace velmoran::modules::network
