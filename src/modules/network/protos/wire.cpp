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

void write_unknown(Writer& w, const UnknownField& f) {
  w.write_varint(make_tag(f.number, f.wire));
  switch (f.wire) {
    case WireType::fixed32: w.write_fixed32(static_cast<std::uint32_t>(f.value)); break;
    case WireType::fixed64: w.write_fixed64(f.value); break;
    case WireType::varint: w.write_varint(f.value); break;
    default: w.write_length_delimited(f.data.data(), f.data.size()); break;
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

void UnknownFieldSet::write(Writer& w) const {
  if (std::is_sorted(fields_.begin(), fields_.end(), before)) {
    for (const UnknownField& f : fields_) write_unknown(w, f);
    return;
  }
  std::vector<std::uint32_t> order(fields_.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return before(fields_[a], fields_[b]); });
  for (std::uint32_t i : order) write_unknown(w, fields_[i]);
}

bool Reader::read_varint_slow(std::uint64_t& v) {
  std::uint64_t result = 0;
  for (int i = 0; i < 10; ++i) {
    if (p_ == end_) return false;
    const std::uint8_t b = *p_++;
    result |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if (b < 0x80) {
      v = result;
      return true;
    }
  }
  return false;  // still continuing after ten bytes
}

bool Reader::read_unknown(std::uint32_t tag, UnknownFieldSet& unknown) {
  const std::uint32_t number = tag >> 3;
  switch (static_cast<WireType>(tag & 7)) {
    case WireType::varint: {
      std::uint64_t v;
      if (!read_varint(v)) return false;
      unknown.add_varint(number, v);
      return true;
    }
    case WireType::fixed64: {
      std::uint64_t v;
      if (!read_fixed64(v)) return false;
      unknown.add_fixed64(number, v);
      return true;
    }
    case WireType::length_delimited: {
      std::size_t size;
      if (!read_length(size)) return false;
      unknown.add_length_delimited(number, p_, size);
      p_ += size;
      return true;
    }
    case WireType::fixed32: {
      std::uint32_t v;
      if (!read_fixed32(v)) return false;
      unknown.add_fixed32(number, v);
      return true;
    }
    case WireType::start_group:
      return skip_group(number);
    default:  // a lone end-group
      return false;
  }
}

bool Reader::skip_group(std::uint32_t number) {
  while (true) {
    std::uint32_t tag;
    if (!read_tag(tag)) return false;  // also fails at the end of the body
    std::uint64_t u64;
    std::uint32_t u32;
    std::size_t size;
    switch (static_cast<WireType>(tag & 7)) {
      case WireType::varint:
        if (!read_varint(u64)) return false;
        break;
      case WireType::fixed64:
        if (!read_fixed64(u64)) return false;
        break;
      case WireType::fixed32:
        if (!read_fixed32(u32)) return false;
        break;
      case WireType::length_delimited:
        if (!read_length(size)) return false;
        p_ += size;
        break;
      case WireType::end_group:
        return (tag >> 3) == number;
      default:  // a group inside the group
        return false;
    }
  }
}

}  // namespace velmoran::protos
