// The public-address lookup against loopback peers that answer, refuse, stall
// or never let the connection through: a lookup always ends, within its time
// limits, and any failure gives no address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/argconfig/server_settings.h"
#include "support/loopback.h"

namespace velmoran {
namespace public_address_cases {

using namespace std::chrono_literals;

// A listener on 127.0.0.1 (ephemeral port) with the shortest queue. Each
// accepted connection gets `reply` written once and is then held open,
// silent, until the peer closes.
class LoopbackPeer {
 public:
  LoopbackPeer(std::string reply, bool accept_connections)
      : reply_(std::move(reply)), accept_(accept_connections) {
    const auto socket = ::velmoran::testing::listen_on_loopback(0);
    fd_ = socket.fd;
    port_ = socket.port;
    if (accept_) thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackPeer() {
    ::shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // Fills the listener's queue with connections it never accepts, so that
  // further attempts to connect get no answer at all.
  void fill_queue() {
    for (int i = 0; i < 8; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      addr.sin_port = htons(port_);
      ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      held_.push_back(c);
    }
    std::this_thread::sleep_for(100ms);
  }

 private:
  void serve() {
    for (;;) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      if (!reply_.empty()) (void)!::write(c, reply_.data(), reply_.size());
      held_.push_back(c);
    }
  }

  std::string reply_;
  bool accept_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::vector<int> held_;
};

// The lookup runs on a thread of its own, so that a lookup that never ends
// fails the test instead of hanging it (the thread is then left behind).
std::optional<std::optional<std::string>> lookup_within(const PublicIpQuery& query, std::chrono::seconds guard) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::optional<std::string>> result;
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, query] {
    auto result = query_public_ip(query);
    std::lock_guard lock(shared->mutex);
    shared->result = std::move(result);
    shared->done.notify_all();
  }).detach();
  std::unique_lock lock(shared->mutex);
  shared->done.wait_for(lock, guard, [&] { return shared->result.has_value(); });
  return shared->result;
}

TEST(PublicAddressLookup, DefaultTimeLimits) {
  const PublicIpQuery query;
  EXPECT_EQ(query.connect_timeout, 5s);
  EXPECT_EQ(query.total_timeout, 10s);
}

TEST(PublicAddressLookup, EveryPeerGetsAnAnswerOrNothingInTime) {
  const std::string page = "<html><body>Current IP Address: 203.0.113.7</body></html>";
  const struct {
    const char* name;
    std::string reply;
    bool accept;
    bool fill_queue;
    std::optional<std::string> expected;
  } cases[] = {
      {"answering peer",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page,
       true, false, "203.0.113.7"},
      {"error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", true, false, std::nullopt},
      {"silent peer", "", true, false, std::nullopt},
      {"peer that stops mid-answer", "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\nCurrent IP Address: ", true, false,
       std::nullopt},
      {"peer that never lets the connection through", "", false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackPeer peer(c.reply, c.accept);
    if (c.fill_queue) peer.fill_queue();
    PublicIpQuery query;
    query.url = peer.url();
    query.connect_timeout = 200ms;
    query.total_timeout = c.fill_queue ? 120s : 300ms;  // the connect limit alone must end that case
    const auto result = lookup_within(query, 20s);
    ASSERT_TRUE(result.has_value()) << "the lookup did not end";
    EXPECT_EQ(*result, c.expected);
  }
}

}  // namespace public_address_cases
}  // namespace velmoran
