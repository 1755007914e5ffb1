/*
 * Builds and reads frames made of a checksum, a type byte and a body. The writers ask the message
 * for its size, make room for two bytes more and go through write_frame, which seals last because
 * the checksum covers everything after byte 0. decode_message verifies that checksum first and
 * parses only on a match. The checksum has AVX2, SSE2 and plain 64-bit paths that must all give
 * the same sum.
 */
#include "modules/network/protos/codec.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VELMORAN_CHECKSUM_AVX2 1
#endif

namespace velmoran::protos {

#if defined(VELMORAN_CHECKSUM_AVX2)
namespace {

// The masked sum of `blocks` blocks of 64 bytes, 32 bytes per load; chosen at
// run time on processors that have AVX2.
__attribute__((target("avx2"))) std::uint64_t masked_sum_avx2(const std::uint8_t* p, std::size_t blocks,
                                                                std::uint8_t mask) {
  const __m256i m = _mm256_set1_epi8(static_cast<char>(mask));
  const __m256i zero = _mm256_setzero_si256();
  __m256i acc = zero;
  for (std::size_t i = 0; i < blocks; ++i, p += 64) {
    const __m256i a = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), m);
    const __m256i b = _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), m);
    acc = _mm256_add_epi64(acc, _mm256_add_epi64(_mm256_sad_epu8(a, zero), _mm256_sad_epu8(b, zero)));
  }
  // The aligned store below faults on an address that is not a multiple of 32.
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

bool has_avx2() {
  // A function-local static, so the processor is queried on the first call only and the
  // initialization is thread-safe.
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace
#endif

// Adds up every byte XOR the mask and keeps the low eight bits. Bytes 01 02 with mask 0F give 0E +
// 0D = 1B.
std::uint8_t frame_checksum(std::span<const std::uint8_t> bytes, std::uint8_t mask) {
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t sum = 0;
#if defined(VELMORAN_CHECKSUM_AVX2)
  if (n >= 256 && has_avx2()) {
    // Only whole 64-byte blocks go to the AVX2 loop. For 300 bytes that is 4 blocks or 256 bytes,
    // and the remaining 44 go on to the code below.
    const std::size_t blocks = n / 64;
    sum = masked_sum_avx2(p, blocks, mask);
    p += blocks * 64;
    n -= blocks * 64;
  }
#endif
#if defined(__SSE2__)
  // psadbw against zero adds eight bytes into a 64-bit lane; the lanes cannot
  // overflow for any frame that fits in memory.
  const __m128i m = _mm_set1_epi8(static_cast<char>(mask));
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  while (n >= 64) {
    const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), m);
    const __m128i b = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), m);
    const __m128i c = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), m);
    const __m128i d = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), m);
    acc = _mm_add_epi64(acc, _mm_add_epi64(_mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)),
                                           _mm_add_epi64(_mm_sad_epu8(c, zero), _mm_sad_epu8(d, zero))));
    p += 64;
    n -= 64;
  }
  // Tests the full length, not the remaining n: the tail load below reaches back over bytes
  // already summed, which needs at least 16 bytes in the span.
  if (bytes.size() >= 16) {
    while (n >= 16) {
      const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), m);
      acc = _mm_add_epi64(acc, _mm_sad_epu8(a, zero));
      p += 16;
      n -= 16;
    }
    if (n > 0) {
      // The last 16 bytes again, with the ones summed already masked off.
      alignas(16) static constexpr std::uint8_t kKeepLast[32] = {
          0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
      // With 20 bytes, n is 4 here: the load covers offsets 4 to 19, and the window into kKeepLast
      // holds 12 zeros then 4 FF, so only offsets 16 to 19 count. The mask is applied after the
      // XOR, since the XOR would turn zeroed bytes into mask bytes.
      const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepLast + n));
      const __m128i a = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), m);
      acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(a, keep), zero));
      // Keeps the byte loop at the end from adding the tail a second time.
      n = 0;
    }
  } else if (n >= 8) {
    // The upper half of the load is zero and stays zero: only the lower half is masked.
    const __m128i a = _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_move_epi64(m));
    acc = _mm_add_epi64(acc, _mm_sad_epu8(a, zero));
    p += 8;
    n -= 8;
  }
  // Adds both 64-bit lanes to whatever the AVX2 part has already summed.
  sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#else
  // Eight bytes per step: the masked bytes are split into four 16-bit lanes
  // of byte pairs, which cannot overflow within a block of 128 words.
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FFull;
  const std::uint64_t mask64 = 0x0101010101010101ull * mask;
  while (n >= 8) {
    // One word adds at most 2 * 255 = 510 to a lane, so 128 words reach 65280, which still fits in
    // 16 bits; 129 could carry into the next lane.
    const std::size_t words = std::min<std::size_t>(n / 8, 128);
    std::uint64_t lanes = 0;
    for (std::size_t i = 0; i < words; ++i, p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      w ^= mask64;
      lanes += (w & kLow) + ((w >> 8) & kLow);
    }
    sum += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    n -= words * 8;
  }
#endif
  for (; n > 0; --n) sum += static_cast<std::uint8_t>(*p++ ^ mask);
  return static_cast<std::uint8_t>(sum);
}

// Leaves a frame shorter than two bytes untouched, as it has no type byte to cover.
void FrameCodec::seal(std::span<std::uint8_t> frame) const {
  if (frame.size() >= 2) frame[0] = frame_checksum(frame.subspan(1), mask_);
}

// Relies on the sizes cached by compute_size, so callers compute the size just before and must not
// change the message in between. A body that ends elsewhere than computed aborts the process.
void FrameCodec::write_frame(std::uint8_t* frame, std::size_t body, MessageType type,
                             const ProtoMessage& message) const {
  frame[1] = static_cast<std::uint8_t>(type);
  const std::uint8_t* end = message.write_body(frame + 2);
  check_written_size("encode_message", message_type_name(type), static_cast<std::size_t>(end - (frame + 2)), body);
  seal(std::span(frame, 2 + body));
}

namespace {

// None stands for "no message" and is never written into a frame; asking for
// it is a defect of the caller, stopped in debug builds and refused otherwise.
bool writable(MessageType type) {
  assert(type != MessageType::None && "MessageType::None is never written into a frame");
  return type != MessageType::None;
}

}  // namespace

Bytes FrameCodec::encode_frame(MessageType type, const ProtoMessage& message) const {
  if (!writable(type)) return {};
  const std::size_t body = message.compute_size();
  Bytes frame(2 + body);
  write_frame(frame.data(), body, type, message);
  return frame;
}

std::size_t FrameCodec::append_frame(Bytes& out, MessageType type, const ProtoMessage& message) const {
  if (!writable(type)) return 0;
  const std::size_t body = message.compute_size();
  const std::size_t start = out.size();
  // The resize may move the storage, so the start is kept as an offset and the pointer is taken
  // afterwards.
  out.resize(start + 2 + body);
  write_frame(out.data() + start, body, type, message);
  return 2 + body;
}

Bytes FrameCodec::encode_message(MessageType type, std::unique_ptr<ProtoMessage> message) const {
  return encode_message(AnyMessage{type, std::move(message)});
}

void FrameCodec::encode_message(const AnyMessage& message, Bytes& out) const {
  // Cleared before the type check, so a refused type leaves `out` empty rather than holding the
  // previous frame.
  out.clear();
  if (!writable(message.type)) return;
  // A null message still gives a two-byte frame, the same as one for a message with an empty body.
  // The 0 is a placeholder that seal overwrites.
  if (message.message == nullptr) {
    out.assign({0, static_cast<std::uint8_t>(message.type)});
    seal(out);
    return;
  }
  append_frame(out, message.type, *message.message);
}

AnyMessage FrameCodec::decode_message(std::span<const std::uint8_t> frame) const noexcept {
  if (frame.size() < 2) return {};
  // Checked before the type lookup and the allocation, so a damaged frame costs neither.
  if (frame_checksum(frame.subspan(1), mask_) != frame[0]) return {};
  const MessageType type = message_type_from_byte(frame[1]);
  if (type == MessageType::None) return {};
  std::unique_ptr<ProtoMessage> message = new_message(type);
  Reader r(frame.data() + 2, frame.size() - 2, kRecursionLimit);
  // A body that fails partway is dropped along with its record; the caller gets the empty pair,
  // not a half-filled message.
  if (!message->merge_from(r)) return {};
  return {type, std::move(message)};
}

}  // namespace velmoran::protos
