// Moving an upgraded connection's socket to the WebSocket's executor: the
// same descriptor carries on, and one the reactor refuses is closed rather
// than left open with no owner.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "sharedio/websocket_asio.h"

namespace {

// Set: the next registration of a descriptor with epoll fails.
std::atomic<bool> g_refuse_next_registration{false};

}  // namespace

// The program's own epoll_ctl, in place of the C library's for every caller
// here: it refuses one registration when asked, as a kernel out of room for
// more descriptors (ENOSPC) does, and passes everything else on.
extern "C" int epoll_ctl(int epfd, int op, int fd, struct epoll_event* event) {
  if (op == EPOLL_CTL_ADD && g_refuse_next_registration.exchange(false)) {
    errno = ENOSPC;
    return -1;
  }
  using Real = int (*)(int, int, int, struct epoll_event*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "epoll_ctl"));
  return real(epfd, op, fd, event);
}

namespace velmoran::sharedio {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A connected pair on loopback: the server's end as the HTTP side holds it.
struct Pair {
  asio::io_context io;
  tcp::socket client{io};
  tcp::socket server{io};

  explicit Pair(const asio::ip::address& address) {
    tcp::acceptor acceptor(io, tcp::endpoint(address, 0));
    client.connect(acceptor.local_endpoint());
    acceptor.accept(server);
  }
};

bool descriptor_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(WebSocketSocket, TheDescriptorMovesWithItsConnection) {
  for (const auto& address : {asio::ip::address(asio::ip::address_v4::loopback()),
                              asio::ip::address(asio::ip::address_v6::loopback())}) {
    SCOPED_TRACE(address.to_string());
    Pair pair(address);
    const int fd = pair.server.native_handle();
    WebSocketSocket moved = to_websocket_socket(std::move(pair.server));
    ASSERT_TRUE(moved.is_open());
    EXPECT_EQ(moved.native_handle(), fd);
    EXPECT_EQ(moved.local_endpoint().protocol(), address.is_v4() ? tcp::v4() : tcp::v6());

    const std::array<char, 3> sent{'a', 'b', 'c'};
    asio::write(pair.client, asio::buffer(sent));
    std::array<char, 3> got{};
    asio::read(moved, asio::buffer(got));
    EXPECT_EQ(got, sent);
  }
}

TEST(WebSocketSocket, ADescriptorTheReactorRefusesIsClosed) {
  Pair pair(asio::ip::address_v4::loopback());
  const int fd = pair.server.native_handle();
  g_refuse_next_registration = true;
  WebSocketSocket moved = to_websocket_socket(std::move(pair.server));
  g_refuse_next_registration = false;
  EXPECT_FALSE(moved.is_open());
  EXPECT_FALSE(descriptor_open(fd));
  // The client sees the connection end instead of waiting on it.
  std::array<char, 1> byte{};
  boost::system::error_code ec;
  pair.client.read_some(asio::buffer(byte), ec);
  EXPECT_EQ(ec, asio::error::eof);
}

}  // namespace
}  // namespace velmoran::sharedio
