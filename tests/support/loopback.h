#pragma once
// A TCP socket listening on 127.0.0.1 at a port the kernel picks, for the
// tests' small stand-in servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

namespace velmoran::testing {

struct LoopbackSocket {
  int fd = -1;  // -1 when the socket could not be made to listen
  std::uint16_t port = 0;
};

inline LoopbackSocket listen_on_loopback(int backlog) {
  LoopbackSocket socket;
  socket.fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (socket.fd < 0 || ::bind(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.fd, backlog) != 0 ||
      ::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (socket.fd >= 0) ::close(socket.fd);
    return {};
  }
  socket.port = ntohs(address.sin_port);
  return socket;
}

// Sends `request` to 127.0.0.1:`port` and returns everything the server
// sent before it closed ("" when nobody listens). A server that stays silent
// for `timeout_seconds` ends the read.
inline std::string exchange_on_loopback(std::uint16_t port, const std::string& request, long timeout_seconds = 10) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval limit{timeout_seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

// A port for a server under test to bind on every interface, free now. It is
// drawn below the kernel's range of ephemeral ports (32768 and up by
// default): a port the kernel hands out, for a listener or as the local end
// of any outgoing connection, can be taken again by anything running beside
// the test before the server binds it. 0 when none of the draws is free.
inline std::uint16_t server_port_for_test() {
  static std::mt19937 draw{std::random_device{}()};
  std::uniform_int_distribution<int> ports(10000, 30999);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const auto port = static_cast<std::uint16_t>(ports(draw));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    if (free) return port;
  }
  return 0;
}

// Waits until something accepts connections on 127.0.0.1:`port`: a server
// started on another thread binds its socket a moment after it is started.
// False when nothing does within `limit`.
inline bool wait_until_listening(std::uint16_t port, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    if (accepted) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace velmoran::testing
