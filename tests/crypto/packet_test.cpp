// The transport scrambling, checked against a client written here from the
// protocol's description: a client reverses its frame, then XORs byte i with
// m(i) of its own sending counter; it reads the server's messages by XOR-ing
// with m(i) of its receiving counter, reversing, and checking byte 0.
#include "crypto/packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "test_settings.h"

namespace velmoran::crypto {
namespace {

using ByteString = std::vector<std::uint8_t>;
using test::kTestFrameMask;
using test::kTestSecret;

// ---------------------------------------------------------------- the client side

std::uint8_t mask_byte(std::size_t i, std::uint64_t counter, const std::string& key) {
  // Three repeating parts make up m(i): the secret with period 24, the low byte of the counter,
  // and the key with its own period, so the key must not be empty. With i = 25, counter 257 and
  // key "12-2-3211" this is '1' ^ 1 ^ key[7], and as key[7] is also '1' the result is 1.
  return static_cast<std::uint8_t>(kTestSecret[i % 24] ^ (counter % 256) ^ key[i % key.size()]);
}

// Byte 0 is left out of the sum because the result is stored there. Each later byte is XOR-ed with
// the frame mask before adding, and the sum wraps at 256: body bytes 1 and 2 with mask 90 give 91
// + 88 = 179. A frame of one byte sums to 0.
std::uint8_t client_checksum(const ByteString& frame) {
  unsigned sum = 0;
  for (std::size_t i = 1; i < frame.size(); ++i) sum += frame[i] ^ kTestFrameMask;
  return static_cast<std::uint8_t>(sum);
}

// Reversing comes before masking, so m(0) lands on the frame's last byte and the checksum in byte
// 0 travels at the end.
ByteString client_prepare(const ByteString& frame, std::uint64_t counter, const std::string& key) {
  ByteString out(frame.rbegin(), frame.rend());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= mask_byte(i, counter, key);
  return out;
}

// Undoes the mask before the reversal, since the mask is indexed by position on the wire. Swapping
// the two steps would pair bytes with the wrong m(i).
ByteString client_read(const ByteString& message, std::uint64_t counter, const std::string& key) {
  ByteString out = message;
  for (std::size_t i = 0; i < out.size(); ++i) out[i] ^= mask_byte(i, counter, key);
  std::reverse(out.begin(), out.end());
  return out;
}

// ---------------------------------------------------------------- fixtures

ByteString random_bytes(std::size_t n, std::mt19937& rng) {
  ByteString out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// A frame as the codec writes it: checksum, type byte, body.
ByteString sealed_frame(std::size_t n, std::mt19937& rng) {
  ByteString frame = random_bytes(n, rng);
  // The random value already in byte 0 does not affect the sum. n must be at least 1.
  frame[0] = client_checksum(frame);
  return frame;
}

// Lengths 9, 17 and 43, none of which divides 24 or is a multiple of it, so key and secret repeat
// out of step with each other.
const std::string kKeys[] = {"12-2-3211", "1700000000-0-476c", "1700000000-0-476c-with-a-long-fourth-part-x"};
// Sizes sit on both sides of the secret's 24-byte period. They start at 2 because a one-byte frame
// holds just the checksum 0, and with counter 1 the first key gives m(0) = '0' ^ '1' ^ 1 = 0,
// which would leave the message equal to the frame.
const std::size_t kSizes[] = {2, 3, 23, 24, 25, 48, 60, 257, 1400};
// 0 and 256 share a low byte, as do 1 and 257. The last value is the largest the counter holds, so
// the expected counter + 1 wraps to 0.
const std::uint64_t kCounters[] = {0, 1, 255, 256, 257, 0xFFFF'FFFF'FFFF'FFFFull};

TEST(Scrambling, OutgoingFramesReadBackOnTheClient) {
  const CryptoSettings settings = test::test_settings();
  std::mt19937 rng(7);
  for (const std::string& key : kKeys) {
    for (std::size_t n : kSizes) {
      for (std::uint64_t counter : kCounters) {
        SCOPED_TRACE(key + " n=" + std::to_string(n) + " counter=" + std::to_string(counter));
        ByteString frame = sealed_frame(n, rng);
        ByteString message = frame;
        // XOR with a non-zero value is certain to change the byte, so the final comparison passes
        // only if the checksum is rebuilt.
        message[0] ^= 0xA5;  // byte 0 is recomputed before sending
        ScramblerState state{key, counter};
        scramble_outgoing_packet(state, message, settings);
        EXPECT_EQ(state.counter, counter + 1);
        EXPECT_NE(message, frame);
        // The client uses the counter as it stood before the call, because the server masks first
        // and counts afterwards.
        EXPECT_EQ(client_read(message, counter, key), frame);
      }
    }
  }
}

TEST(Scrambling, IncomingFramesFromTheClientUnscramble) {
  const CryptoSettings settings = test::test_settings();
  std::mt19937 rng(11);
  for (const std::string& key : kKeys) {
    for (std::size_t n : {std::size_t(1), std::size_t(2), std::size_t(24), std::size_t(61), std::size_t(1400)}) {
      for (std::uint64_t counter : kCounters) {
        SCOPED_TRACE(key + " n=" + std::to_string(n) + " counter=" + std::to_string(counter));
        // No checksum is checked here: any bytes come through as sent.
        const ByteString frame = random_bytes(n, rng);
        ByteString message = client_prepare(frame, counter, key);
        ScramblerState state{key, counter};
        unscramble_incoming_packet(state, message, settings);
        EXPECT_EQ(state.counter, counter + 1);
        EXPECT_EQ(message, frame);
      }
    }
  }
}

// Each direction has its own counter on both sides, four in all, and none is reset during the run.
TEST(Scrambling, ALongConversationStaysInStepBothWays) {
  const CryptoSettings settings = test::test_settings();
  std::mt19937 rng(3);
  const std::string key = kKeys[1];
  ScramblerState server_out{key}, server_in{key};
  std::uint64_t client_out = 0, client_in = 0;
  for (int i = 0; i < 600; ++i) {  // past two wraps of the counter's low byte
    const ByteString down = sealed_frame(2 + rng() % 300, rng);
    ByteString wire = down;
    scramble_outgoing_packet(server_out, wire, settings);
    // A fatal check, because one slip in the counter would make the later messages fail too.
    ASSERT_EQ(client_read(wire, client_in++, key), down) << i;

    // About a third of the client's messages are empty; they must still advance both receiving and
    // sending counters, or the next non-empty one would not read back.
    const ByteString up = random_bytes(rng() % 3 == 0 ? 0 : 2 + rng() % 100, rng);
    ByteString received = client_prepare(up, client_out++, key);
    unscramble_incoming_packet(server_in, received, settings);
    ASSERT_EQ(received, up) << i;
  }
  EXPECT_EQ(server_out.counter, 600u);
  EXPECT_EQ(server_in.counter, 600u);
}

// Secret, key and checksum are equal for both messages and cancel under XOR, leaving the two
// counters' low bytes: start 6 gives 6 ^ 7 = 1, and start 255 gives 255 ^ 0 = 255.
TEST(Scrambling, TwoIdenticalFramesDifferByTheCounterBytesEverywhere) {
  const CryptoSettings settings = test::test_settings();
  std::mt19937 rng(5);
  const ByteString frame = sealed_frame(100, rng);
  for (std::uint64_t start : {std::uint64_t(0), std::uint64_t(6), std::uint64_t(255)}) {
    ScramblerState state{kKeys[0], start};
    ByteString first = frame, second = frame;
    scramble_outgoing_packet(state, first, settings);
    scramble_outgoing_packet(state, second, settings);
    const auto expected = static_cast<std::uint8_t>((start ^ (start + 1)) & 0xFF);
    ASSERT_NE(expected, 0);
    for (std::size_t i = 0; i < frame.size(); ++i) {
      ASSERT_EQ(first[i] ^ second[i], expected) << "start " << start << " byte " << i;
    }
  }
}

// Message 1 is masked with counter 0 and message 257 with counter 256, whose low byte is 0 again.
// Those between use 1 to 255, so none may equal the first.
TEST(Scrambling, Message257UsesTheCounterByteOfTheFirst) {
  const CryptoSettings settings = test::test_settings();
  std::mt19937 rng(9);
  const ByteString frame = sealed_frame(64, rng);
  ScramblerState out{kKeys[1]}, in{kKeys[1]};
  ByteString first_out, first_in;
  for (int message = 1; message <= 257; ++message) {
    // The same plain frame is fed to the incoming side as well; its result is not a meaningful
    // frame, but equal masks must give equal bytes.
    ByteString sent = frame, received = frame;
    scramble_outgoing_packet(out, sent, settings);
    unscramble_incoming_packet(in, received, settings);
    if (message == 1) {
      first_out = sent;
      first_in = received;
    } else if (message == 257) {
      EXPECT_EQ(sent, first_out);
      EXPECT_EQ(received, first_in);
    } else {
      EXPECT_NE(sent, first_out) << message;
    }
  }
  EXPECT_EQ(out.counter, 257u);
}

TEST(Scrambling, EdgeLengths) {
  const CryptoSettings settings = test::test_settings();
  const std::string key = kKeys[0];

  // An empty incoming message stays empty and still counts.
  ScramblerState in{key, 41};
  ByteString empty;
  unscramble_incoming_packet(in, empty, settings);
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(in.counter, 42u);

  // A one-byte outgoing message leaves as m(0): its byte is set to 0 first.
  for (std::uint64_t counter : {std::uint64_t(0), std::uint64_t(77), std::uint64_t(256 + 77)}) {
    ScramblerState out{key, counter};
    // Braces make a vector of one element with this value, not one of 0xEE elements.
    ByteString one{0xEE};
    scramble_outgoing_packet(out, one, settings);
    EXPECT_EQ(one, ByteString{mask_byte(0, counter, key)});
    EXPECT_EQ(out.counter, counter + 1);
  }

  // Keys of every shape: one character, around the length where the
  // scrambler stops repeating the key into a buffer, longer than the message.
  const auto varied_key = [](std::size_t length) {
    std::string key(length, ' ');
    // Stays within the printable codes 33 to 126. As 7 and 94 share no factor, the pattern repeats
    // only after 94 characters, so a slightly misplaced key index shows up as a wrong byte.
    for (std::size_t i = 0; i < length; ++i) key[i] = static_cast<char>(33 + (i * 7) % 94);
    return key;
  };
  // With 3000 the key outlasts the 1400-byte frame and never repeats; with 1 each position gets
  // the same key byte.
  for (std::size_t key_length : {1, 247, 248, 249, 300, 3000}) {
    SCOPED_TRACE("key length " + std::to_string(key_length));
    const std::string long_key = varied_key(key_length);
    std::mt19937 rng(1);
    const ByteString frame = sealed_frame(1400, rng);
    ByteString wire = frame;
    ScramblerState out{long_key, 3};
    scramble_outgoing_packet(out, wire, settings);
    EXPECT_EQ(client_read(wire, 3, long_key), frame);
    ByteString received = client_prepare(frame, 4, long_key);
    ScramblerState in{long_key, 4};
    unscramble_incoming_packet(in, received, settings);
    EXPECT_EQ(received, frame);
  }
}

}  // namespace
}  // namespace velmoran::crypto
