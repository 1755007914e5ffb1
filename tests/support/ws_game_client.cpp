#include "support/ws_game_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <iterator>
#include <stdexcept>

namespace velmoran::testing {

namespace websocket = boost::beast::websocket;

struct GameClient::Stream {
  boost::asio::io_context io;
  websocket::stream<boost::asio::ip::tcp::socket> ws{io};

  // One read with a deadline: the blocking reads of Asio wait without limit.
  boost::system::error_code read_for(boost::beast::flat_buffer& buffer, std::chrono::milliseconds limit) {
    boost::system::error_code result = boost::asio::error::timed_out;
    bool done = false;
    ws.async_read(buffer, [&](boost::system::error_code ec, std::size_t) {
      result = ec;
      done = true;
    });
    io.restart();
    io.run_for(limit);
    if (!done) {
      ws.next_layer().cancel();
      io.restart();
      io.run();
      return boost::asio::error::timed_out;
    }
    return result;
  }
};

GameClient::GameClient(std::uint16_t port, const std::string& ticket, std::string secret,
                       crypto::CryptoSettings crypto, const std::string& path_prefix, const UpgradeHeaders& headers)
    : stream_(std::make_unique<Stream>()), scrambler(std::move(secret), std::move(crypto), ticket) {
  stream_->ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
  set_read_limit(10);
  if (!headers.empty()) {
    stream_->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
      for (const auto& [name, value] : headers) request.set(name, value);
    }));
  }
  stream_->ws.handshake("localhost", path_prefix + ticket);
}

GameClient::~GameClient() = default;

void GameClient::set_read_limit(long seconds) {
  read_limit_ = std::chrono::seconds(seconds);
  timeval limit{seconds, 0};
  ::setsockopt(stream_->ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

void GameClient::send_frame(const WireBytes& bytes) {
  stream_->ws.binary(true);
  const WireBytes wire = scrambler.outgoing(bytes);
  stream_->ws.write(boost::asio::buffer(wire));
}

void GameClient::send_text(const std::string& text) {
  stream_->ws.text(true);
  stream_->ws.write(boost::asio::buffer(text));
}

void GameClient::send_unfragmented_raw(const WireBytes& bytes) {
  stream_->ws.auto_fragment(false);
  stream_->ws.binary(true);
  boost::system::error_code ec;
  stream_->ws.write(boost::asio::buffer(bytes), ec);
}

bool GameClient::send_wire(const WireBytes& wire) {
  boost::system::error_code ec;
  boost::asio::write(stream_->ws.next_layer(), boost::asio::buffer(wire), ec);
  return !ec;
}

WireBytes client_frame(std::uint8_t opcode, bool fin, const WireBytes& payload,
                       std::optional<std::uint64_t> declared_length) {
  const std::uint64_t length = declared_length.value_or(payload.size());
  WireBytes frame{static_cast<std::uint8_t>((fin ? 0x80 : 0x00) | (opcode & 0x0f))};
  if (length < 126) {
    frame.push_back(static_cast<std::uint8_t>(0x80 | length));
  } else if (length < 65536) {
    frame.insert(frame.end(), {0x80 | 126, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  } else {
    frame.push_back(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  const std::uint8_t mask[4] = {0x37, 0xfa, 0x21, 0x3d};
  frame.insert(frame.end(), std::begin(mask), std::end(mask));
  for (std::size_t i = 0; i < payload.size(); ++i) frame.push_back(payload[i] ^ mask[i % 4]);
  return frame;
}

std::optional<WireBytes> GameClient::try_read_frame(std::chrono::milliseconds limit) {
  boost::beast::flat_buffer buffer;
  if (stream_->read_for(buffer, limit)) return std::nullopt;
  const auto data = buffer.data();
  const auto* begin = static_cast<const std::uint8_t*>(data.data());
  return scrambler.incoming(WireBytes(begin, begin + data.size()));
}

WireBytes GameClient::read_frame() {
  auto frame = try_read_frame(read_limit_);
  if (!frame) throw std::runtime_error("no WebSocket message within the read limit");
  return std::move(*frame);
}

std::error_code GameClient::read_until_end() {
  boost::beast::flat_buffer buffer;
  boost::system::error_code ec;
  while (!ec) {
    buffer.clear();
    ec = stream_->read_for(buffer, read_limit_);
  }
  return ec;
}

void GameClient::close() { stream_->ws.close(websocket::close_code::normal); }

void GameClient::drop_connection() { stream_->ws.next_layer().close(); }

std::uint16_t GameClient::close_code() const { return stream_->ws.reason().code; }

std::error_code GameClient::closed_by_peer() {
  return boost::system::error_code(websocket::error::closed);
}

}  // namespace velmoran::testing
