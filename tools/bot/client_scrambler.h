#pragma once
// The game client's side of the transport scrambling: what it sends is
// reversed and mixed with the shared secret, a counter of sent messages and
// the connection's ticket; what it receives is undone with the server's own
// receive state. Written here from the client's point of view, apart from
// the server's scramblers, so that a fault in either shows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "crypto/packet.h"

namespace velmoran::bot {

struct ClientScrambler {
  std::string secret;
  std::string key;
  crypto::CryptoSettings settings;
  std::uint64_t send_counter = 0;
  crypto::ScramblerState receive;

  ClientScrambler(std::string shared_secret, crypto::CryptoSettings crypto, const std::string& ticket)
      : secret(std::move(shared_secret)), key(ticket), settings(std::move(crypto)), receive{ticket, 0} {}

  std::vector<std::uint8_t> outgoing(std::vector<std::uint8_t> bytes) {
    std::reverse(bytes.begin(), bytes.end());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] ^= static_cast<std::uint8_t>(secret[i % secret.size()]) ^ static_cast<std::uint8_t>(send_counter) ^
                  static_cast<std::uint8_t>(key[i % key.size()]);
    }
    ++send_counter;
    return bytes;
  }
  std::vector<std::uint8_t> incoming(std::vector<std::uint8_t> bytes) {
    crypto::unscramble_incoming_packet(receive, bytes, settings);
    return bytes;
  }
};

}  // namespace velmoran::bot
