// libFuzzer target of the transport scrambling and of the module report's
// decoder. The first byte's low bit chooses:
// - 0, scrambling: the frame mask, the shared secret (24 bytes folded into
//   printable ASCII), the connection's key, its counter, then messages. Each
//   message goes both ways through one pair of states per direction, so the
//   counters advance (and wrap at 256) from message to message:
//   client to server, the game client's side (the bot's scrambler) then the
//   server's unscrambling must give the message back; server to client, the
//   server's scrambling read by the client's rule written here (XOR with the
//   mask, reverse) must give the message with byte 0 set to the frame
//   checksum of the rest;
// - 1, decoding: the most bytes allowed, then a zlib stream. decode_data
//   accepts exactly what an inflater here reads to the end of the input as
//   valid UTF-8 of at most that many bytes, and gives that text; a text
//   compressed here decodes back to itself.
#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bot/client_scrambler.h"
#include "crypto/decode_data.h"
#include "crypto/packet.h"
#include "crypto/shared_secret.h"
#include "fuzz_input.h"

namespace {

using velmoran::fuzz::broken;
namespace crypto = velmoran::crypto;
using Bytes = std::vector<std::uint8_t>;

std::uint8_t mask_byte(const crypto::CryptoSettings& settings, std::size_t i, std::uint64_t counter,
                       const std::string& key) {
  const std::uint8_t k = key.empty() ? 0 : static_cast<std::uint8_t>(key[i % key.size()]);
  return static_cast<std::uint8_t>(settings.shared_secret[i % crypto::kSharedSecretLength] ^ (counter & 0xFF) ^ k);
}

std::uint8_t checksum(const Bytes& frame, std::uint8_t frame_mask) {
  unsigned sum = 0;
  for (std::size_t i = 1; i < frame.size(); ++i) sum += frame[i] ^ frame_mask;
  return static_cast<std::uint8_t>(sum);
}

void check_scrambling(FuzzedDataProvider& input) {
  const auto frame_mask = input.ConsumeIntegral<std::uint8_t>();
  std::string secret = input.ConsumeBytesAsString(crypto::kSharedSecretLength);
  secret.resize(crypto::kSharedSecretLength, '!');
  for (char& c : secret) c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 95);
  const auto settings = crypto::make_crypto_settings(secret, frame_mask);
  if (!settings) broken("a printable secret was refused");
  const std::string key = input.ConsumeRandomLengthString(600);
  const auto counter = input.ConsumeIntegral<std::uint64_t>();

  // The bot's scrambler divides by the key's length: the endpoint never has
  // an empty key, and only the server's side is checked with one.
  std::optional<velmoran::bot::ClientScrambler> client;
  if (!key.empty()) {
    client.emplace(secret, *settings, key);
    client->send_counter = counter;
  }
  crypto::ScramblerState server_receive{key, counter};
  crypto::ScramblerState server_send{key, counter};
  crypto::ScramblerState client_receive{key, counter};
  std::uint64_t sent = counter;
  while (input.remaining_bytes() > 0) {
    const std::string text = input.ConsumeRandomLengthString(4096);
    const Bytes message(text.begin(), text.end());

    if (client) {
      Bytes received = client->outgoing(message);
      crypto::unscramble_incoming_packet(server_receive, received, *settings);
      if (received != message) broken("the server did not read back what the client sent");
    }

    Bytes wire = message;
    crypto::scramble_outgoing_packet(server_send, wire, *settings);
    if (wire.size() != message.size()) broken("scrambling changed the length");
    Bytes read = wire;
    for (std::size_t i = 0; i < read.size(); ++i) read[i] ^= mask_byte(*settings, i, sent, key);
    std::reverse(read.begin(), read.end());
    Bytes expected = message;
    if (!expected.empty()) expected[0] = checksum(expected, frame_mask);
    if (read != expected) broken("the client did not read back what the server sent");
    crypto::unscramble_incoming_packet(client_receive, wire, *settings);
    if (wire != expected) broken("unscrambling does not undo scrambling");
    ++sent;
    if (server_send.counter != sent || client_receive.counter != sent || (client && server_receive.counter != sent)) {
      broken("a counter did not advance by one per message");
    }
  }
}

// The stream inflated to its end (nothing when it is corrupt, unfinished or
// followed by more bytes); `too_long` when it holds more than `limit` bytes.
std::optional<std::string> inflate_whole(const Bytes& bytes, std::size_t limit, bool& too_long) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) broken("no inflater");
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string text;
  unsigned char chunk[4096];
  int rc = Z_OK;
  too_long = false;
  while (rc == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    rc = inflate(&stream, Z_NO_FLUSH);
    text.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    if (text.size() > limit) {
      too_long = true;
      break;
    }
  }
  const bool whole = rc == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  if (too_long || !whole) return std::nullopt;
  return text;
}

bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < low || next > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

Bytes compressed(const std::string& text, int level) {
  uLongf size = compressBound(text.size());
  Bytes out(size);
  if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), level) != Z_OK) {
    broken("compress2 failed");
  }
  out.resize(size);
  return out;
}

void check_decoding(FuzzedDataProvider& input) {
  const std::size_t max_bytes = input.ConsumeIntegralInRange<std::size_t>(0, std::size_t(1) << 18);
  const Bytes bytes = input.ConsumeRemainingBytes<std::uint8_t>();
  const auto decoded = crypto::decode_data(bytes, max_bytes);
  bool too_long = false;
  const auto inflated = inflate_whole(bytes, max_bytes, too_long);
  const bool readable = inflated && valid_utf8(*inflated);
  if (decoded.has_value() != readable) broken("decode_data disagrees with the inflater on acceptance");
  if (decoded) {
    if (decoded->size() > max_bytes) broken("decode_data gave more than max_bytes");
    if (*decoded != *inflated) broken("decode_data gave another text");
    if (crypto::decode_data(compressed(*decoded, 1), max_bytes).value_or("\xFF") != *decoded) {
      broken("a decoded text compressed again does not decode to itself");
    }
  }
  // The input itself as a text.
  const std::string text(bytes.begin(), bytes.end());
  if (valid_utf8(text) && text.size() <= max_bytes) {
    const auto back = crypto::decode_data(compressed(text, 9), max_bytes);
    if (!back || *back != text) broken("a compressed text does not decode to itself");
  } else if (crypto::decode_data(compressed(text, 6), max_bytes)) {
    broken("a compressed text that is invalid or too long decoded");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FuzzedDataProvider input(data + 1, size - 1);
  if ((data[0] & 1) == 0) {
    check_scrambling(input);
  } else {
    check_decoding(input);
  }
  return 0;
}
