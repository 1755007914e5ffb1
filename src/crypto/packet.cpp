#include "crypto/packet.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modules/network/protos/codec.h"

namespace velmoran::crypto {
namespace {

// The mask m(i) = PAD[i mod 24] ^ c ^ K[i mod k] is the XOR of two periodic
// streams and a constant. Each stream is read from a stack buffer holding a
// whole number of its periods, at least 240 bytes long (a long key is read in
// place), so the XOR runs over long contiguous stretches sixteen bytes at a
// time instead of stepping two indices per byte.
constexpr std::size_t kPadRun = 10 * kSharedSecretLength;  // 240
constexpr std::size_t kKeyRunMax = 496;

// Fills at least `length` bytes of `out` (which has room for them rounded up
// to whole periods) with copies of `period`. Copying from the source, not from
// bytes just written, avoids store-forwarding stalls.
void repeat_into(std::uint8_t* out, std::size_t length, const std::uint8_t* period, std::size_t period_length) {
  for (std::size_t at = 0; at < length; at += period_length) std::memcpy(out + at, period, period_length);
}

// One periodic stream over a buffer of whole periods.
struct Stream {
  const std::uint8_t* data;
  std::size_t period;  // a multiple of the stream's own period
  std::size_t at = 0;
};

// b[i] ^= p[i] ^ q[i] ^ c for i < n.
inline void xor_run(std::uint8_t* b, const std::uint8_t* p, const std::uint8_t* q, std::uint8_t c, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cc = _mm_set1_epi8(static_cast<char>(c));
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)));
    __m128i* at = reinterpret_cast<__m128i*>(b + i);
    _mm_storeu_si128(at, _mm_xor_si128(_mm_loadu_si128(at), _mm_xor_si128(x, cc)));
  }
#endif
  for (; i < n; ++i) b[i] ^= static_cast<std::uint8_t>(p[i] ^ q[i] ^ c);
}

void apply_mask(const ScramblerState& state, std::span<std::uint8_t> message, const CryptoSettings& settings) {
  const std::size_t n = message.size();
  if (n == 0) return;
  const auto counter = static_cast<std::uint8_t>(state.counter);

  std::uint8_t pad_buffer[kPadRun];
  repeat_into(pad_buffer, std::min(n, kPadRun), reinterpret_cast<const std::uint8_t*>(settings.shared_secret.data()),
              kSharedSecretLength);
  Stream pad{pad_buffer, kPadRun};

  // A key (never empty from the endpoint; an empty one adds nothing) of at
  // most half the buffer is repeated into it; a longer one is read in place.
  const auto* key_bytes = reinterpret_cast<const std::uint8_t*>(state.key.data());
  const std::size_t k = state.key.size();
  std::uint8_t key_buffer[kKeyRunMax];
  Stream key{key_bytes, k};
  if (k == 0) {
    std::memset(key_buffer, 0, std::min(n, kKeyRunMax));
    key = Stream{key_buffer, kKeyRunMax};
  } else if (k <= kKeyRunMax / 2) {
    const std::size_t period = kKeyRunMax / k * k;
    repeat_into(key_buffer, std::min(n, period), key_bytes, k);
    key = Stream{key_buffer, period};
  }

  std::uint8_t* b = message.data();
  std::size_t left = n;
  while (left > 0) {
    const std::size_t run = std::min({left, pad.period - pad.at, key.period - key.at});
    const std::uint8_t* p = pad.data + pad.at;
    const std::uint8_t* q = key.data + key.at;
    xor_run(b, p, q, counter, run);
    b += run;
    left -= run;
    pad.at = pad.at + run == pad.period ? 0 : pad.at + run;
    key.at = key.at + run == key.period ? 0 : key.at + run;
  }
}

#if defined(__SSE2__)
inline __m128i reverse16(__m128i x) {
  x = _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  x = _mm_shufflehi_epi16(x, _MM_SHUFFLE(2, 3, 0, 1));
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}
#endif

void reverse_bytes(std::span<std::uint8_t> message) {
  std::uint8_t* front = message.data();
  std::uint8_t* back = message.data() + message.size();
#if defined(__SSE2__)
  // Sixteen bytes from each end per step while the two blocks do not meet.
  while (back - front >= 32) {
    back -= 16;
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(front));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(back));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(front), reverse16(tail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(back), reverse16(head));
    front += 16;
  }
#endif
  std::reverse(front, back);
}

}  // namespace

void scramble_outgoing_packet(ScramblerState& state, std::span<std::uint8_t> binary_message,
                              const CryptoSettings& settings) noexcept {
  if (!binary_message.empty()) {
    // For one byte the checksum of nothing is 0: the byte becomes 0.
    binary_message[0] = protos::frame_checksum(binary_message.subspan(1), settings.frame_mask);
    reverse_bytes(binary_message);
    apply_mask(state, binary_message, settings);
  }
  ++state.counter;
}

void unscramble_incoming_packet(ScramblerState& state, std::span<std::uint8_t> binary_message,
                                const CryptoSettings& settings) noexcept {
  if (!binary_message.empty()) {
    apply_mask(state, binary_message, settings);
    reverse_bytes(binary_message);
  }
  ++state.counter;
}

}  // namespace velmoran::crypto
