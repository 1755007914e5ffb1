#pragma once
// A relay service of our own for tests, on loopback only: the link side
// accepts the server's one TCP connection and speaks the relay messages
// (4-byte big-endian length, then one codec frame); the HTTP side answers the
// relay list, the probes and the map upload as the announcement service and
// the relay's web port would. Blocking sockets with time limits, driven by
// the test's own thread (the HTTP side runs on a thread of its own).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "modules/network/protos/codec.h"
#include "support/loopback.h"

namespace velmoran::testing {

class FakeRelayLink {
 public:
  explicit FakeRelayLink(std::uint8_t frame_mask) : codec_(frame_mask), listener_(listen_on_loopback(4)) {}
  ~FakeRelayLink() {
    close_link();
    if (listener_.fd >= 0) ::close(listener_.fd);
  }
  FakeRelayLink(const FakeRelayLink&) = delete;
  FakeRelayLink& operator=(const FakeRelayLink&) = delete;

  std::uint16_t port() const { return listener_.port; }
  const protos::FrameCodec& codec() const { return codec_; }

  // Waits for the server to connect.
  bool accept_link(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    pollfd p{listener_.fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return false;
    link_ = ::accept(listener_.fd, nullptr, nullptr);
    if (link_ < 0) return false;
    // Small writes leave as segments of their own, as the tests cut them.
    const int on = 1;
    ::setsockopt(link_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
  }

  // The length-prefixed bytes of one relay message.
  template <class T>
  std::vector<std::uint8_t> framed(const T& message) const {
    return with_prefix(codec_.encode_frame(message));
  }
  static std::vector<std::uint8_t> with_prefix(const std::vector<std::uint8_t>& frame) {
    const auto n = static_cast<std::uint32_t>(frame.size());
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                                  static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
  }

  bool send_raw(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(link_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
  }
  template <class T>
  bool send(const T& message) {
    const auto bytes = framed(message);
    return send_raw(bytes);
  }

  // The next message the server sent, or nothing when none came in time or
  // the link closed.
  std::optional<protos::AnyMessage> read(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t head[4];
    if (!read_exact(head, 4, deadline)) return std::nullopt;
    const std::uint32_t n = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                            (std::uint32_t{head[2]} << 8) | std::uint32_t{head[3]};
    std::vector<std::uint8_t> frame(n);
    if (!read_exact(frame.data(), n, deadline)) return std::nullopt;
    return codec_.decode_message(frame);
  }

  // The next message of type T, skipping others; nullopt when none came in time.
  template <class T>
  std::optional<T> read_until(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
      auto m = read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now));
      if (!m) return std::nullopt;
      if (const T* typed = m->as<T>()) return *typed;
    }
    return std::nullopt;
  }

  // True when the server closed the link within the limit.
  bool closed_by_server(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::uint8_t byte;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{link_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
      const ssize_t n = ::recv(link_, &byte, 1, 0);
      if (n <= 0) return true;
    }
  }

  void close_link() {
    if (link_ >= 0) ::close(link_);
    link_ = -1;
  }

 private:
  bool read_exact(std::uint8_t* out, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    std::size_t got = 0;
    while (got < size) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{link_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
      const ssize_t n = ::recv(link_, out + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

  protos::FrameCodec codec_;
  LoopbackSocket listener_;
  int link_ = -1;
};

// The relay's HTTP side: "GET /relay" answers `relay_list` (JSON); any other
// request (the probes, the map upload) answers 200 with an empty body after
// its body has been read. Counts the uploads it saw.
class FakeRelayHttp {
 public:
  explicit FakeRelayHttp(std::string relay_list = {}) : relay_list_(std::move(relay_list)), listener_(listen_on_loopback(16)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeRelayHttp() {
    stop_ = true;
    ::shutdown(listener_.fd, SHUT_RDWR);
    thread_.join();
    ::close(listener_.fd);
  }
  FakeRelayHttp(const FakeRelayHttp&) = delete;
  FakeRelayHttp& operator=(const FakeRelayHttp&) = delete;

  std::uint16_t port() const { return listener_.port; }
  // Set before the server asks for it.
  void set_relay_list(std::string list) {
    std::lock_guard guard(mutex_);
    relay_list_ = std::move(list);
  }
  int uploads() const { return uploads_.load(); }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_.fd, POLLIN, 0};
      if (::poll(&p, 1, 100) != 1) continue;
      const int fd = ::accept(listener_.fd, nullptr, nullptr);
      if (fd < 0) continue;
      answer(fd);
      ::close(fd);
    }
  }

  void answer(int fd) {
    std::string request;
    char buffer[8192];
    std::size_t head_end = std::string::npos;
    while (head_end == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) return;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
      head_end = request.find("\r\n\r\n");
    }
    std::string head = request.substr(0, head_end);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t length = 0;
    if (const auto at = head.find("content-length:"); at != std::string::npos) {
      length = std::stoul(head.substr(at + 15));
    }
    if (head.find("expect: 100-continue") != std::string::npos) {
      const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
      ::send(fd, go.data(), go.size(), MSG_NOSIGNAL);
    }
    std::size_t body = request.size() - head_end - 4;
    while (body < length) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) return;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      body += static_cast<std::size_t>(n);
    }
    std::string content;
    if (head.starts_with("get /relay ")) {
      std::lock_guard guard(mutex_);
      content = relay_list_;
    }
    if (head.find("/upload_map") != std::string::npos) ++uploads_;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(content.size()) +
                              "\r\nConnection: close\r\n\r\n" + content;
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
  }

  std::mutex mutex_;
  std::string relay_list_;
  LoopbackSocket listener_;
  std::atomic<bool> stop_{false};
  std::atomic<int> uploads_{0};
  std::thread thread_;
};

}  // namespace velmoran::testing
