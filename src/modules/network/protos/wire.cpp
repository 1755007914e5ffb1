#include "modules/network/protos/wire.h"

#include <algorithm>
#include <numeric>

namespace velmoran::protos {

bool is_valid_utf8(const std::uint8_t* s, std::size_t size) {
  const std::uint8_t* end = s + size;
  while (s != end) {
    // Eight ASCII bytes at a time while they last.
    while (end - s >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s, 8);
      if (word & 0x8080808080808080ull) break;
      s += 8;
    }
    if (s == end) break;
    const std::uint8_t c = *s;
    if (c < 0x80) {
      ++s;
      continue;
    }
    std::size_t n;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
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
    if (static_cast<std::size_t>(end - s) < n) return false;
    if (s[1] < lo || s[1] > hi) return false;
    for (std::size_t i = 2; i < n; ++i) {
      if ((s[i] & 0xC0) != 0x80) return false;
    }
    s += n;
  }
  return true;
}

namespace {

// Write order of the kinds of one field number.
int kind_rank(WireType w) {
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
  if (std::is_sorted(fields_.begin(), fields_.end(), before)) {
    for (const UnknownField& f : fields_) p = write_unknown(p, f);
    return p;
  }
  std::vector<std::uint32_t> order(fields_.size());
  std::iota(order.begin(), order.end(), 0u);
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

namespace {

// Skips the fields of a group up to the end-group tag of `number`.
const std::uint8_t* skip_group(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t number) {
  while (true) {
    std::uint32_t tag;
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
      return skip_group(p, end, number);
    default:  // a lone end-group, wire type 6 or 7
      return nullptr;
  }
}

}  // namespace velmoran::protos
