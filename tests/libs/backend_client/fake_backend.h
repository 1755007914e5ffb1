#pragma once
// A one-thread HTTP server on 127.0.0.1 (ephemeral port) that answers every
// request with one configured reply, or holds the connection without a reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback.h"

namespace velmoran::backend::testing {

class FakeBackend {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    bool stall = false;  // read the request, never answer
    // When not empty, only requests whose first line holds this text stall.
    std::string stall_only_for;
  };

  FakeBackend() : FakeBackend(Reply{200, "", false, {}}) {}
  explicit FakeBackend(Reply reply) : reply_(std::move(reply)) {
    const auto socket = ::velmoran::testing::listen_on_loopback(8);
    listener_ = socket.fd;
    port_ = socket.port;
    thread_ = std::thread([this] { serve(); });
  }

  ~FakeBackend() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::string base_address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void set_reply(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
  }

  // The first line of the last request ("GET /path?query HTTP/1.1").
  std::string last_request_line() {
    std::lock_guard lock(mutex_);
    return last_request_line_;
  }

 private:
  // Waits for `fd` to be readable, giving up when the server stops.
  bool wait_readable(int fd) {
    while (!stop_) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 20) > 0) return true;
    }
    return false;
  }

  void serve() {
    while (wait_readable(listener_)) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      handle(connection);
      ::close(connection);
    }
  }

  void handle(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      if (!wait_readable(connection)) return;
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    Reply reply;
    bool stall = false;
    {
      std::lock_guard lock(mutex_);
      last_request_line_ = request.substr(0, request.find("\r\n"));
      reply = reply_;
      stall = reply.stall &&
              (reply.stall_only_for.empty() || last_request_line_.find(reply.stall_only_for) != std::string::npos);
    }
    if (stall) {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nContent-Length: " +
                             std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    const std::string whole = head + reply.body;
    std::size_t sent = 0;
    while (sent < whole.size()) {
      const ssize_t n = ::send(connection, whole.data() + sent, whole.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Reply reply_;
  std::string last_request_line_;
  std::thread thread_;
};

}  // namespace velmoran::backend::testing
