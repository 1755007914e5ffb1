#pragma once
// A game client for tests and tools: a blocking WebSocket on loopback that
// connects with a ticket and scrambles and unscrambles binary messages as the
// game clients do (the client's side, bot/client_scrambler.h, is written
// independently of the server's scramblers). The Beast stream lives in
// ws_game_client.cpp, built once into velmoran_test_ws_client, so the tests
// that use it stay light.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bot/client_scrambler.h"
#include "crypto/packet.h"

namespace velmoran::testing {

using WireBytes = std::vector<std::uint8_t>;

// The game client's side of the scrambling, shared with the bot program.
using bot::ClientScrambler;

// Header fields added to the upgrade request, in order.
using UpgradeHeaders = std::vector<std::pair<std::string, std::string>>;

class GameClient {
 public:
  // Connects to 127.0.0.1:`port` and upgrades at `path_prefix` + ticket;
  // throws when either fails.
  GameClient(std::uint16_t port, const std::string& ticket, std::string secret, crypto::CryptoSettings crypto,
             const std::string& path_prefix = "/ws/", const UpgradeHeaders& headers = {});
  ~GameClient();
  GameClient(const GameClient&) = delete;
  GameClient& operator=(const GameClient&) = delete;

  // A read that waits longer than this fails instead of hanging the test.
  void set_read_limit(long seconds);

  void send_frame(const WireBytes& bytes);
  void send_text(const std::string& text);
  // `bytes` as one unscrambled, unfragmented binary message; a write error
  // is ignored (the server may close before it is all sent).
  void send_unfragmented_raw(const WireBytes& bytes);
  // `wire` straight onto the TCP connection, as WebSocket frames the caller
  // made (client_frame); false when the write failed.
  bool send_wire(const WireBytes& wire);
  // The next binary message, unscrambled; nothing when none came within
  // `limit` or the stream ended.
  std::optional<WireBytes> try_read_frame(std::chrono::milliseconds limit);
  // The next binary message, unscrambled; throws when none came within the read limit.
  WireBytes read_frame();
  // Reads until the stream ends; the error that ended it (timed_out when it
  // did not end within the read limit).
  std::error_code read_until_end();

  // Sends a close frame with the normal close code and waits for the server's.
  void close();
  // Closes the TCP socket without a close frame.
  void drop_connection();
  // The code of the close frame the server sent (0 when none came).
  std::uint16_t close_code() const;

  // The error that read_until_end reports when the server's close frame ended the stream.
  static std::error_code closed_by_peer();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::chrono::milliseconds read_limit_{std::chrono::seconds(10)};

 public:
  ClientScrambler scrambler;
};

// One client-to-server WebSocket frame (masked) of `opcode` (2 binary, 0
// continuation, 1 text) carrying `payload`, whose header announces
// `declared_length` bytes (the payload's size when absent): a frame header
// may promise more than is sent.
WireBytes client_frame(std::uint8_t opcode, bool fin, const WireBytes& payload,
                       std::optional<std::uint64_t> declared_length = std::nullopt);

}  // namespace velmoran::testing
