#pragma once
// A TCP socket listening on 127.0.0.1 at a port the kernel picks, for the
// tests' small stand-in servers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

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

}  // namespace velmoran::testing
