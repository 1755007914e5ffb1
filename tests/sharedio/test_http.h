#pragma once
// Test helpers for the web front: one runtime per test binary, and blocking
// loopback clients that send raw HTTP bytes and read the answer with Beast.
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "async_runtime/runtime.h"
#include "support/eventually.h"

namespace velmoran::testing {

// The runtime shared by a test binary's servers; stopped when the tests end.
class RuntimeEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (runtime_) runtime_->stop();
  }
  static RuntimeHandle handle() {
    if (!runtime_) runtime_ = std::make_unique<RuntimeThread>(start_async_runtime());
    return runtime_->handle;
  }

 private:
  static inline std::unique_ptr<RuntimeThread> runtime_;
};

inline const bool kRuntimeEnvironmentRegistered = [] {
  ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);
  return true;
}();

using HttpAnswer = boost::beast::http::response<boost::beast::http::string_body>;

// One loopback connection; requests go out as raw text, answers are parsed.
class RawHttpClient {
 public:
  // From `from`, one of the loopback addresses (127.0.0.1 unless given).
  explicit RawHttpClient(std::uint16_t port, const char* from = nullptr) : socket_(io_) {
    if (from != nullptr) {
      socket_.open(boost::asio::ip::tcp::v4());
      socket_.bind({boost::asio::ip::make_address(from), 0});
    }
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    // A server that never answers fails the test instead of hanging it.
    timeval limit{10, 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }

  void send(const std::string& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }

  // Reads one answer; `head` for the answer to a HEAD request (no body).
  HttpAnswer read(bool head = false) {
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.skip(head);
    parser.body_limit(64u << 20);
    boost::beast::http::read(socket_, buffer_, parser);
    return parser.release();
  }

  HttpAnswer request(const std::string& bytes, bool head = false) {
    send(bytes);
    return read(head);
  }

  // True when the server has closed the connection (reads end of stream).
  bool closed_by_server() {
    boost::system::error_code ec;
    char byte;
    socket_.read_some(boost::asio::buffer(&byte, 1), ec);
    return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
  }

  boost::asio::ip::tcp::socket& socket() { return socket_; }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

inline std::string get_request(const std::string& method, const std::string& target, const std::string& extra = "") {
  return method + " " + target + " HTTP/1.1\r\nHost: localhost\r\n" + extra + "\r\n";
}

}  // namespace velmoran::testing
