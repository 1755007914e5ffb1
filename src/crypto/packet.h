#pragma once
// The transport scrambling of a WebSocket connection's binary messages.
//
// Each direction of a connection has its own ScramblerState. Byte i of a
// message is XOR-ed with m(i) = PAD[i mod 24] ^ (counter mod 256) ^ key[i mod k],
// PAD being the shared secret, the counter that of the state before the message.
// Outgoing: byte 0 := frame checksum of the rest, reverse, XOR. Incoming: XOR,
// reverse. Each call advances the state's counter by one.
//
// Only binary messages are passed here. The caller lets text, ping, pong and
// close messages (and receive errors, end of stream) through untouched and
// does not call these for them, so they never advance a counter: both ends
// count binary messages only, empty incoming ones included.
//
// Both work in place on the message's own buffer, allocate nothing and cannot
// fail; a message of the wrong length or content is still transformed and the
// frame decoder refuses the result.
#include <cstdint>
#include <span>
#include <string>

#include "crypto/shared_secret.h"

namespace velmoran::crypto {

struct ScramblerState {
  // The ticket text the connection was admitted with (never empty: a valid
  // ticket has at least seven characters). Each direction holds its own copy.
  std::string key;
  // Binary messages this state has transformed; only its low 8 bits enter the mask.
  std::uint64_t counter = 0;
};

// For one binary message the server is about to send (a codec frame: never
// empty; a one-byte message has its byte set to 0 before the mask).
void scramble_outgoing_packet(ScramblerState& state, std::span<std::uint8_t> binary_message,
                              const CryptoSettings& settings) noexcept;

// For one binary message just read from the socket; an empty one stays empty
// and still advances the counter.
void unscramble_incoming_packet(ScramblerState& state, std::span<std::uint8_t> binary_message,
                                const CryptoSettings& settings) noexcept;

}  // namespace velmoran::crypto
