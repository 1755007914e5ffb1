/*
 * Implements the larger parts of the wire format: UTF-8 validation, size sums over integer lists,
 * varint decoding, and the storing and rewriting of undeclared fields. Writing does no bounds
 * checks, so the sizes computed beforehand must match the bytes written exactly. Reading instead
 * moves a position toward a checked end, and nullptr passes up through skip_group and get_unknown
 * as the sign of failure. With SSE2 the size sums take four values per step, and a scalar loop
 * finishes the remainder.
 */
#include "modules/network/protos/wire.h"

#include <algorithm>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmoran::protos {

bool is_valid_utf8(const std::uint8_t* s, std::size_t size) {
  const std::uint8_t* end = s + size;
  while (s != end) {
    // Eight ASCII bytes at a time while they last.
    while (end - s >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s, 8);
      // A set high bit in any of the eight bytes means non-ASCII, so the byte-wise path below
      // takes over from the start of this word.
      if (word & 0x8080808080808080ull) break;
      s += 8;
    }
    // The eight-byte loop may have consumed exactly the rest, and reading *s would then go past
    // the end.
    if (s == end) break;
    const std::uint8_t c = *s;
    if (c < 0x80) {
      ++s;
      continue;
    }
    std::size_t n;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the
    // failure branch along with stray continuation bytes and anything above 0xF4.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;         // overlong
      else if (c == 0xED) hi = 0x9F;    // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;         // overlong
      else if (c == 0xF4) hi = 0x8F;    // above U+10FFFF
    } else {
      return false;
    }
    // Must come before s[1] is read: a sequence cut off by the end of the data is invalid.
    if (static_cast<std::size_t>(end - s) < n) return false;
    if (s[1] < lo || s[1] > hi) return false;
    for (std::size_t i = 2; i < n; ++i) {
      if ((s[i] & 0xC0) != 0x80) return false;
    }
    s += n;
  }
  return true;
}

#if defined(__SSE2__)
namespace {

// The sum of the four 32-bit lanes.
std::int64_t lane_sum(__m128i v) {
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
  return static_cast<std::int64_t>(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
}

// Lanes of a block of up to 2^20 steps cannot overflow.
constexpr std::size_t kBlockSteps = std::size_t{1} << 20;

}  // namespace
#endif

std::size_t varint_size_sum(const std::uint32_t* v, std::size_t n) {
  std::size_t total = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Five bytes each, less one for every 7-bit step the value does not reach.
  const __m128i zero = _mm_setzero_si128();
  while (n - i >= 4) {
    const std::size_t steps = std::min((n - i) / 4, kBlockSteps);
    __m128i short_by = zero;  // negative counts
    for (std::size_t s = 0; s < steps; ++s, i += 4) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
      // A true comparison yields -1 in its lane. For 300, the shift by 7 leaves 2 and the other
      // three leave 0, so the lane gets -3 and the size is 5 - 3 = 2 bytes.
      const __m128i a = _mm_add_epi32(_mm_cmpeq_epi32(_mm_srli_epi32(x, 7), zero),
                                      _mm_cmpeq_epi32(_mm_srli_epi32(x, 14), zero));
      const __m128i b = _mm_add_epi32(_mm_cmpeq_epi32(_mm_srli_epi32(x, 21), zero),
                                      _mm_cmpeq_epi32(_mm_srli_epi32(x, 28), zero));
      short_by = _mm_add_epi32(short_by, _mm_add_epi32(a, b));
    }
    // Four lanes of five bytes give the 20 per step; the lane sum is zero or negative, so adding
    // it lowers the total.
    total += static_cast<std::size_t>(static_cast<std::int64_t>(steps) * 20 + lane_sum(short_by));
  }
#endif
  for (; i < n; ++i) total += varint_size32(v[i]);
  return total;
}

std::size_t varint_size_sum(const std::int32_t* v, std::size_t n) {
  std::size_t total = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // One byte each, one more per 7-bit step reached, nine more when negative.
  const __m128i zero = _mm_setzero_si128();
  const __m128i t7 = _mm_set1_epi32((1 << 7) - 1), t14 = _mm_set1_epi32((1 << 14) - 1);
  const __m128i t21 = _mm_set1_epi32((1 << 21) - 1), t28 = _mm_set1_epi32((1 << 28) - 1);
  while (n - i >= 4) {
    const std::size_t steps = std::min((n - i) / 4, kBlockSteps);
    __m128i extra = zero;  // negative counts
    for (std::size_t s = 0; s < steps; ++s, i += 4) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
      const __m128i a = _mm_add_epi32(_mm_cmpgt_epi32(x, t7), _mm_cmpgt_epi32(x, t14));
      const __m128i b = _mm_add_epi32(_mm_cmpgt_epi32(x, t21), _mm_cmpgt_epi32(x, t28));
      const __m128i negative = _mm_cmpgt_epi32(zero, x);
      // Shifting -1 left by 3 gives -8, and adding -1 makes -9. A negative value passes none of
      // the signed thresholds above, so it counts 1 + 9 = 10 bytes.
      const __m128i nine = _mm_add_epi32(_mm_slli_epi32(negative, 3), negative);
      extra = _mm_add_epi32(extra, _mm_add_epi32(_mm_add_epi32(a, b), nine));
    }
    total += static_cast<std::size_t>(static_cast<std::int64_t>(steps) * 4 - lane_sum(extra));
  }
#endif
  for (; i < n; ++i) total += varint_size(int32_to_varint(v[i]));
  return total;
}

namespace {

// Write order of the kinds of one field number.
int kind_rank(WireType w) {
  // The enum's own numbers cannot serve as the order, since fixed32 is 5 there and would sort last
  // instead of first.
  switch (w) {
    case WireType::fixed32: return 0;
    case WireType::fixed64: return 1;
    case WireType::varint: return 2;
    default: return 3;
  }
}

std::uint8_t* write_unknown(std::uint8_t* p, const UnknownField& f) {
  p = put_varint(p, make_tag(f.number, f.wire));
  switch (f.wire) {
    case WireType::fixed32: return put_fixed32(p, static_cast<std::uint32_t>(f.value));
    case WireType::fixed64: return put_fixed64(p, f.value);
    case WireType::varint: return put_varint(p, f.value);
    default: return put_length_delimited(p, f.data.data(), f.data.size());
  }
}

bool before(const UnknownField& a, const UnknownField& b) {
  if (a.number != b.number) return a.number < b.number;
  return kind_rank(a.wire) < kind_rank(b.wire);
}

}  // namespace

std::size_t UnknownFieldSet::byte_size() const {
  std::size_t n = 0;
  for (const UnknownField& f : fields_) {
    // Mirrors write_unknown case by case. A change to one needs the same change in the other, or
    // the write runs past the memory sized from this result.
    n += varint_size(make_tag(f.number, f.wire));
    switch (f.wire) {
      case WireType::fixed32: n += 4; break;
      case WireType::fixed64: n += 8; break;
      case WireType::varint: n += varint_size(f.value); break;
      default: n += varint_size(f.data.size()) + f.data.size(); break;
    }
  }
  return n;
}

std::uint8_t* UnknownFieldSet::write(std::uint8_t* p) const {
  // Fields that already arrived in write order skip the index list and its allocation.
  if (std::is_sorted(fields_.begin(), fields_.end(), before)) {
    for (const UnknownField& f : fields_) p = write_unknown(p, f);
    return p;
  }
  std::vector<std::uint32_t> order(fields_.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorts indices, so the stored fields stay in arrival order. Stability matters: several values
  // with the same number and wire type must be written in the order they came.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return before(fields_[a], fields_[b]); });
  for (std::uint32_t i : order) p = write_unknown(p, fields_[i]);
  return p;
}

void UnknownFieldSet::write(Writer& w) const { w.skip_to(write(w.position())); }

const std::uint8_t* get_varint_slow(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& v) {
  if (end - p >= 10) {
    // Room for the longest varint: no bound check per byte.
    std::uint64_t result = 0;
    for (int i = 0; i < 10; ++i) {
      const std::uint8_t b = p[i];
      // Seven bits per byte, lowest group first: AC 02 gives 0x2C | (2 << 7) = 300. The tenth byte
      // is shifted by 63, so only its lowest bit survives and higher ones are dropped without
      // failing.
      result |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if (b < 0x80) {
        v = result;
        return p + i + 1;
      }
    }
    return nullptr;  // still continuing after ten bytes
  }
  std::uint64_t result = 0;
  for (int i = 0; i < 10; ++i) {
    // Fewer than ten bytes are left on this path, so the input may end in the middle of the
    // varint.
    if (p == end) return nullptr;
    const std::uint8_t b = *p++;
    result |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if (b < 0x80) {
      v = result;
      return p;
    }
  }
  return nullptr;
}

std::size_t count_length_delimited_run(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t tag) {
  std::uint8_t tag_bytes[5];
  std::uint8_t* const tag_end = put_varint32(tag_bytes, tag);
  const auto tag_size = static_cast<std::size_t>(tag_end - tag_bytes);
  std::size_t n = 0;
  while (true) {
    std::size_t size;
    p = get_length(p, end, size);
    if (p == nullptr) return n;
    p += size;
    ++n;
    // With the tag byte 0A, the bytes 01 61 0A 01 62 count as 2: the tag matches after the first
    // value, and nothing is left after the second. The remaining size is tested first so that
    // memcmp stays inside the body.
    if (static_cast<std::size_t>(end - p) < tag_size || std::memcmp(p, tag_bytes, tag_size) != 0) return n;
    p += tag_size;
  }
}

namespace {

// Skips the fields of a group up to the end-group tag of `number`.
const std::uint8_t* skip_group(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t number) {
  while (true) {
    std::uint32_t tag;
    // The values read in this loop are decoded only to find where they end, and are then
    // discarded.
    p = get_tag(p, end, tag);  // also fails at the end of the body
    if (p == nullptr || (tag >> 3) == 0) return nullptr;
    std::uint64_t u64;
    std::uint32_t u32;
    std::size_t size;
    switch (static_cast<WireType>(tag & 7)) {
      case WireType::varint: p = get_varint(p, end, u64); break;
      case WireType::fixed64: p = get_fixed64(p, end, u64); break;
      case WireType::fixed32: p = get_fixed32(p, end, u32); break;
      case WireType::length_delimited:
        p = get_length(p, end, size);
        if (p != nullptr) p += size;
        break;
      // The closing tag must carry the number that opened the group: 1B opens group 3 and only 1C
      // closes it.
      case WireType::end_group: return (tag >> 3) == number ? p : nullptr;
      default: return nullptr;  // a group inside the group, wire type 6 or 7
    }
    if (p == nullptr) return nullptr;
  }
}

}  // namespace

const std::uint8_t* get_unknown(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t tag,
                                UnknownFieldSet& unknown) {
  const std::uint32_t number = tag >> 3;
  if (number == 0) return nullptr;
  switch (static_cast<WireType>(tag & 7)) {
    case WireType::varint: {
      std::uint64_t v;
      p = get_varint(p, end, v);
      // Stored only after a successful read, so a truncated value leaves no entry in the set.
      if (p != nullptr) unknown.add_varint(number, v);
      return p;
    }
    case WireType::fixed64: {
      std::uint64_t v;
      p = get_fixed64(p, end, v);
      if (p != nullptr) unknown.add_fixed64(number, v);
      return p;
    }
    case WireType::length_delimited: {
      std::size_t size;
      p = get_length(p, end, size);
      if (p == nullptr) return nullptr;
      unknown.add_length_delimited(number, p, size);
      return p + size;
    }
    case WireType::fixed32: {
      std::uint32_t v;
      p = get_fixed32(p, end, v);
      if (p != nullptr) unknown.add_fixed32(number, v);
      return p;
    }
    case WireType::start_group:
      // A skipped group adds nothing to the set, so it is not written back with the other unknown
      // fields.
      return skip_group(p, end, number);
    default:  // a lone end-group, wire type 6 or 7
      return nullptr;
  }
}

}  // namespace velmoran::protos
