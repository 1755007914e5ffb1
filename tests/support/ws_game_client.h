#pragma once
// A game client for tests and tools: a blocking Beast WebSocket on loopback
// that connects with a ticket and scrambles and unscrambles binary messages
// as the game clients do (the client's side is written here independently of
// the server's scramblers).
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

#include "crypto/packet.h"

namespace velmoran::testing {

using WireBytes = std::vector<std::uint8_t>;

// The game client's side of the scrambling.
struct ClientScrambler {
  std::string secret;
  std::string key;
  crypto::CryptoSettings settings;
  std::uint64_t send_counter = 0;
  crypto::ScramblerState receive;

  ClientScrambler(std::string shared_secret, crypto::CryptoSettings crypto, const std::string& ticket)
      : secret(std::move(shared_secret)), key(ticket), settings(std::move(crypto)), receive{ticket, 0} {}

  WireBytes outgoing(WireBytes bytes) {
    std::reverse(bytes.begin(), bytes.end());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] ^= static_cast<std::uint8_t>(secret[i % secret.size()]) ^ static_cast<std::uint8_t>(send_counter) ^
                  static_cast<std::uint8_t>(key[i % key.size()]);
    }
    ++send_counter;
    return bytes;
  }
  WireBytes incoming(WireBytes bytes) {
    crypto::unscramble_incoming_packet(receive, bytes, settings);
    return bytes;
  }
};

class GameClient {
 public:
  GameClient(std::uint16_t port, const std::string& ticket, std::string secret, crypto::CryptoSettings crypto,
             const std::string& path_prefix = "/ws/")
      : ws_(io_), scrambler(std::move(secret), std::move(crypto), ticket) {
    ws_.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
    set_read_limit(10);
    ws_.handshake("localhost", path_prefix + ticket);
  }

  // A read that waits longer than this fails instead of hanging the test.
  void set_read_limit(long seconds) {
    read_limit_ = std::chrono::seconds(seconds);
    timeval limit{seconds, 0};
    ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }

  void send_frame(const WireBytes& bytes) {
    ws_.binary(true);
    const WireBytes wire = scrambler.outgoing(bytes);
    ws_.write(boost::asio::buffer(wire));
  }
  void send_text(const std::string& text) {
    ws_.text(true);
    ws_.write(boost::asio::buffer(text));
  }
  // The next binary message, unscrambled; nothing when none came within
  // `limit` or the stream ended.
  std::optional<WireBytes> try_read_frame(std::chrono::milliseconds limit) {
    boost::beast::flat_buffer buffer;
    if (read_for(buffer, limit)) return std::nullopt;
    const auto data = buffer.data();
    const auto* begin = static_cast<const std::uint8_t*>(data.data());
    return scrambler.incoming(WireBytes(begin, begin + data.size()));
  }
  // The next binary message, unscrambled; throws when none came within the read limit.
  WireBytes read_frame() {
    auto frame = try_read_frame(read_limit_);
    if (!frame) throw std::runtime_error("no WebSocket message within the read limit");
    return std::move(*frame);
  }
  // Reads until the stream ends; the error that ended it (timed_out when it
  // did not end within the read limit).
  boost::system::error_code read_until_end() {
    boost::beast::flat_buffer buffer;
    boost::system::error_code ec;
    while (!ec) {
      buffer.clear();
      ec = read_for(buffer, read_limit_);
    }
    return ec;
  }

  boost::beast::websocket::stream<boost::asio::ip::tcp::socket>& ws() { return ws_; }

 private:
  // One read with a deadline: the blocking reads of Asio wait without limit.
  boost::system::error_code read_for(boost::beast::flat_buffer& buffer, std::chrono::milliseconds limit) {
    boost::system::error_code result = boost::asio::error::timed_out;
    bool done = false;
    ws_.async_read(buffer, [&](boost::system::error_code ec, std::size_t) {
      result = ec;
      done = true;
    });
    io_.restart();
    io_.run_for(limit);
    if (!done) {
      ws_.next_layer().cancel();
      io_.restart();
      io_.run();
      return boost::asio::error::timed_out;
    }
    return result;
  }

  boost::asio::io_context io_;
  std::chrono::milliseconds read_limit_{std::chrono::seconds(10)};
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;

 public:
  ClientScrambler scrambler;
};

}  // namespace velmoran::testing
