// The ban query's HTTP client against small HTTP services on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web_server/guards/ban_list.h"
#include "support/loopback.h"

namespace velmoran::web_server {
namespace curl_ban_query_cases {

using namespace std::chrono_literals;

// A listening socket on 127.0.0.1 with an ephemeral port.
class LoopbackListener {
 public:
  LoopbackListener() {
    const auto socket = ::velmoran::testing::listen_on_loopback(16);
    if (socket.fd < 0) {
      ADD_FAILURE() << "cannot listen on loopback";
      return;
    }
    fd_ = socket.fd;
    port_ = socket.port;
  }
  ~LoopbackListener() { close(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  unsigned port_ = 0;
};

std::string http_response(std::string_view status_line, std::string_view body,
                          std::string_view extra_headers = "") {
  return std::string("HTTP/1.1 ") + std::string(status_line) + "\r\nContent-Type: text/plain\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + std::string(extra_headers) + "Connection: close\r\n\r\n" +
         std::string(body);
}

// Answers each connection's request with what the handler makes of its head,
// one connection at a time, on a thread of its own.
class LoopbackHttpService {
 public:
  using Handler = std::function<std::string(const std::string& request_line)>;

  explicit LoopbackHttpService(Handler handler) : handler_(std::move(handler)), thread_([this] { serve(); }) {}
  ~LoopbackHttpService() {
    stop_ = true;
    thread_.join();
  }

  std::string base_url() const { return listener_.base_url(); }
  std::vector<std::string> request_lines() {
    std::lock_guard lock(mutex_);
    return request_lines_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd ready{listener_.fd(), POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      const int client = ::accept(listener_.fd(), nullptr, nullptr);
      if (client < 0) continue;
      timeval limit{2, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const auto got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      const std::string request_line = head.substr(0, head.find("\r\n"));
      {
        std::lock_guard lock(mutex_);
        request_lines_.push_back(request_line);
      }
      const std::string response = handler_(request_line);
      for (std::size_t sent = 0; sent < response.size();) {
        const auto n = ::send(client, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  LoopbackListener listener_;
  Handler handler_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> request_lines_;
  std::thread thread_;
};

std::string route(const std::string& request_line) {
  const auto path_start = request_line.find(' ') + 1;
  const std::string path = request_line.substr(path_start, request_line.find(' ', path_start) - path_start);
  if (path == "/ok") return http_response("200 OK", R"({"error":false,"code":0,"data":true})");
  if (path == "/fail") return http_response("500 Internal Server Error", "database down");
  if (path == "/moved") return http_response("302 Found", "", "Location: /ok\r\n");
  if (path == "/loop") return http_response("302 Found", "", "Location: /loop\r\n");
  if (path.starts_with("/content/public/get_address_banned?address=")) {
    const bool banned = path.ends_with("=203.0.113.7");
    return http_response("200 OK", banned ? R"({"error":false,"code":0,"data":true})"
                                          : R"({"error":false,"code":0,"data":false})");
  }
  return http_response("404 Not Found", "");
}

TEST(CurlBanQuery, ReturnsTheBodyWhateverTheStatus) {
  LoopbackHttpService service(route);
  const auto query = curl_ban_query();
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/ok", R"({"error":false,"code":0,"data":true})"},
      {"/fail", "database down"},
      {"/moved", R"({"error":false,"code":0,"data":true})"},  // a redirect is followed
      {"/loop", std::nullopt},                                 // but only a few
  };
  for (const auto& [path, body] : cases) EXPECT_EQ(query(service.base_url() + path), body) << path;

  const auto lines = service.request_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "GET /ok HTTP/1.1");
  EXPECT_EQ(lines[1], "GET /fail HTTP/1.1");
  EXPECT_EQ(lines[2], "GET /moved HTTP/1.1");
  EXPECT_EQ(lines[3], "GET /ok HTTP/1.1");
  // The loop: the first request and three redirects, then curl gives up.
  EXPECT_EQ(lines.size(), 4u + 1u + BanQueryLimits{}.max_redirects);
}

TEST(CurlBanQuery, FailsWithoutAResponse) {
  // Nothing listens on a port that was just released.
  std::string closed_url;
  {
    LoopbackListener listener;
    closed_url = listener.base_url() + "/ok";
  }
  const auto query = curl_ban_query();
  EXPECT_EQ(query(closed_url), std::nullopt);
  EXPECT_EQ(query("file:///etc/hostname"), std::nullopt);  // HTTP and HTTPS only
  EXPECT_EQ(query("not a url"), std::nullopt);
}

TEST(CurlBanQuery, GivesUpOnAServiceThatNeverAnswers) {
  // The connection is accepted by the kernel but never answered.
  LoopbackListener silent;
  BanQueryLimits limits;
  limits.total_timeout = 300ms;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(curl_ban_query(limits)(silent.base_url() + "/ok"), std::nullopt);
  // Well under the default limit of 10 s: the given limit was applied.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(CurlBanQuery, AddressBanListAsksTheServiceOverHttp) {
  LoopbackHttpService service(route);
  AddressBanList list(service.base_url());
  EXPECT_EQ(list.is_address_banned("203.0.113.7"), BanOutcome::Banned);
  EXPECT_EQ(list.is_address_banned("2001:db8::1"), BanOutcome::NotBanned);
  EXPECT_EQ(list.is_address_banned("203.0.113.7"), BanOutcome::Banned);  // from the cache
  const auto lines = service.request_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "GET /content/public/get_address_banned?address=203.0.113.7 HTTP/1.1");
  EXPECT_EQ(lines[1], "GET /content/public/get_address_banned?address=2001:db8::1 HTTP/1.1");
}

}  // namespace curl_ban_query_cases
}  // namespace velmoran::web_server
