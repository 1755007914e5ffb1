#pragma once
// The proto3 wire primitives used by the generated message code: varints,
// zigzag, fixed-width values, the UTF-8 check, the body reader and writer and
// the set of unknown fields a message keeps. Nothing here allocates except the
// unknown-field set and the strings and lists the reader fills.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace velmoran::protos {

static_assert(std::endian::native == std::endian::little, "the wire code copies little-endian values as they are");

using Bytes = std::vector<std::uint8_t>;

enum class WireType : std::uint8_t {
  varint = 0,
  fixed64 = 1,
  length_delimited = 2,
  start_group = 3,
  end_group = 4,
  fixed32 = 5,
};

// Nested messages deeper than this fail the read; the top-level body is level 0.
inline constexpr int kRecursionLimit = 100;

constexpr std::uint32_t make_tag(std::uint32_t number, WireType wire) {
  return (number << 3) | static_cast<std::uint32_t>(wire);
}

// Short values are the common case: their branches predict well and keep the
// bit-scan out of the dependency chain of a size sum.
constexpr std::size_t varint_size(std::uint64_t v) {
  if (v < (std::uint64_t{1} << 7)) return 1;
  if (v < (std::uint64_t{1} << 14)) return 2;
  return (static_cast<std::size_t>(std::bit_width(v)) * 9 + 64) / 64;
}
// A negative int32 is sign-extended to 64 bits, so it always takes ten bytes.
constexpr std::uint64_t int32_to_varint(std::int32_t v) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
}
constexpr std::uint32_t zigzag_encode32(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
constexpr std::uint64_t zigzag_encode64(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
constexpr std::int32_t zigzag_decode32(std::uint32_t v) {
  return static_cast<std::int32_t>((v >> 1) ^ (~(v & 1) + 1));
}
constexpr std::int64_t zigzag_decode64(std::uint64_t v) {
  return static_cast<std::int64_t>((v >> 1) ^ (~(v & 1) + 1));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(const std::uint8_t* data, std::size_t size);

// One value of a field number the message does not declare, kept to be written back.
struct UnknownField {
  std::uint32_t number = 0;
  WireType wire = WireType::varint;
  std::uint64_t value = 0;  // varint, fixed32 or fixed64 value
  Bytes data;               // length-delimited value
  bool operator==(const UnknownField&) const = default;
};

class Writer;

// Unknown fields in arrival order. Written back number by number; per number
// the fixed32 values first, then fixed64, then varints, then length-delimited.
class UnknownFieldSet {
 public:
  bool empty() const { return fields_.empty(); }
  void clear() { fields_.clear(); }
  const std::vector<UnknownField>& fields() const { return fields_; }

  void add_varint(std::uint32_t number, std::uint64_t value) { fields_.push_back({number, WireType::varint, value, {}}); }
  void add_fixed32(std::uint32_t number, std::uint32_t value) { fields_.push_back({number, WireType::fixed32, value, {}}); }
  void add_fixed64(std::uint32_t number, std::uint64_t value) { fields_.push_back({number, WireType::fixed64, value, {}}); }
  void add_length_delimited(std::uint32_t number, const std::uint8_t* data, std::size_t size) {
    fields_.push_back({number, WireType::length_delimited, 0, Bytes(data, data + size)});
  }

  std::size_t byte_size() const;
  // Writes the set at `p` and returns the position after it.
  std::uint8_t* write(std::uint8_t* p) const;
  void write(Writer& w) const;

  bool operator==(const UnknownFieldSet&) const = default;

 private:
  std::vector<UnknownField> fields_;
};

// Pointer-based writing: every function writes at `p` and returns the
// position after what it wrote. The caller sized the memory from compute_size,
// so nothing here checks bounds (the encoder checks the end position once).
inline std::uint8_t* put_varint(std::uint8_t* p, std::uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<std::uint8_t>(v) | 0x80;
    v >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(v);
  return p;
}
// Appends a varint to the end of a growing buffer.
inline void append_varint(Bytes& out, std::uint64_t v) {
  std::uint8_t scratch[10];
  out.insert(out.end(), scratch, put_varint(scratch, v));
}
inline std::uint8_t* put_varint32(std::uint8_t* p, std::uint32_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<std::uint8_t>(v) | 0x80;
    v >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(v);
  return p;
}
inline std::uint8_t* put_fixed32(std::uint8_t* p, std::uint32_t v) {
  std::memcpy(p, &v, 4);
  return p + 4;
}
inline std::uint8_t* put_fixed64(std::uint8_t* p, std::uint64_t v) {
  std::memcpy(p, &v, 8);
  return p + 8;
}
inline std::uint8_t* put_raw(std::uint8_t* p, const void* data, std::size_t size) {
  const auto* s = static_cast<const std::uint8_t*>(data);
  // Short values (component frames, names) are copied in place with two
  // overlapping moves instead of a library call.
  if (size >= 8 && size <= 16) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + size - 8, 8);
    std::memcpy(p, &a, 8);
    std::memcpy(p + size - 8, &b, 8);
  } else if (size >= 4 && size < 8) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + size - 4, 4);
    std::memcpy(p, &a, 4);
    std::memcpy(p + size - 4, &b, 4);
  } else if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) p[i] = s[i];
  } else {
    std::memcpy(p, s, size);
  }
  return p + size;
}
inline std::uint8_t* put_length_delimited(std::uint8_t* p, const void* data, std::size_t size) {
  return put_raw(put_varint(p, size), data, size);
}

// The byte count of a 32-bit varint as a sum of comparisons, which the
// compiler can vectorise over a list.
constexpr std::size_t varint_size32(std::uint32_t v) {
  return 1 + static_cast<std::size_t>(v >= (1u << 7)) + static_cast<std::size_t>(v >= (1u << 14)) +
         static_cast<std::size_t>(v >= (1u << 21)) + static_cast<std::size_t>(v >= (1u << 28));
}

// The varint bytes of every element of a list: 32-bit values as written for
// uint32, and int32 values sign-extended (ten bytes for a negative one).
std::size_t varint_size_sum(const std::uint32_t* values, std::size_t n);
std::size_t varint_size_sum(const std::int32_t* values, std::size_t n);

// Writes a body through a moving position; a thin holder of the pointer-based
// functions above for code that passes the position around by reference.
class Writer {
 public:
  explicit Writer(std::uint8_t* out) : p_(out) {}

  void write_varint(std::uint64_t v) { p_ = put_varint(p_, v); }
  void write_byte(std::uint8_t b) { *p_++ = b; }
  void write_fixed32(std::uint32_t v) { p_ = put_fixed32(p_, v); }
  void write_fixed64(std::uint64_t v) { p_ = put_fixed64(p_, v); }
  void write_raw(const void* data, std::size_t size) { p_ = put_raw(p_, data, size); }
  void write_length_delimited(const void* data, std::size_t size) { p_ = put_length_delimited(p_, data, size); }
  std::uint8_t* position() const { return p_; }
  void skip_to(std::uint8_t* p) { p_ = p; }

 private:
  std::uint8_t* p_;
};

// Pointer-based reading: every function reads at `p`, never at or past `end`,
// and returns the position after what it read, or nullptr when the value is
// malformed or runs past `end`.

// Varints of two bytes or more; a varint still continuing after ten bytes fails.
const std::uint8_t* get_varint_slow(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& v);

inline const std::uint8_t* get_varint(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& v) {
  if (p < end && *p < 0x80) [[likely]] {
    v = *p;
    return p + 1;
  }
  return get_varint_slow(p, end, v);
}

// A tag is a varint whose low 32 bits are kept; whether its field number and
// wire type are acceptable is for the caller (get_unknown checks the rest).
inline const std::uint8_t* get_tag(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t& tag) {
  if (p < end && *p < 0x80) [[likely]] {
    tag = *p;
    return p + 1;
  }
  std::uint64_t v;
  p = get_varint_slow(p, end, v);
  tag = static_cast<std::uint32_t>(v);
  return p;
}

inline const std::uint8_t* get_fixed32(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t& v) {
  if (end - p < 4) return nullptr;
  std::memcpy(&v, p, 4);
  return p + 4;
}
inline const std::uint8_t* get_fixed64(const std::uint8_t* p, const std::uint8_t* end, std::uint64_t& v) {
  if (end - p < 8) return nullptr;
  std::memcpy(&v, p, 8);
  return p + 8;
}

// A length prefix that fits in what is left before `end`.
inline const std::uint8_t* get_length(const std::uint8_t* p, const std::uint8_t* end, std::size_t& size) {
  std::uint64_t v;
  p = get_varint(p, end, v);
  if (p == nullptr || v > static_cast<std::uint64_t>(end - p)) return nullptr;
  size = static_cast<std::size_t>(v);
  return p;
}

inline const std::uint8_t* get_string(const std::uint8_t* p, const std::uint8_t* end, std::string& out) {
  std::size_t size;
  p = get_length(p, end, size);
  if (p == nullptr || !is_valid_utf8(p, size)) return nullptr;
  out.assign(reinterpret_cast<const char*>(p), size);
  return p + size;
}
inline const std::uint8_t* get_bytes(const std::uint8_t* p, const std::uint8_t* end, Bytes& out) {
  std::size_t size;
  p = get_length(p, end, size);
  if (p == nullptr) return nullptr;
  out.assign(p, p + size);
  return p + size;
}

// A length-prefixed nested body read into `message` (already reset by the
// caller) with one nesting level less left; fails when none is left.
template <class M>
const std::uint8_t* get_message(const std::uint8_t* p, const std::uint8_t* end, int depth_left, M& message) {
  std::size_t size;
  p = get_length(p, end, size);
  if (p == nullptr || depth_left <= 0) return nullptr;
  return message.M::parse_body(p, p + size, depth_left - 1);
}

// The number of varints that end inside [p, end): an exact element count for
// a well-formed packed run, an upper bound for any other.
inline std::size_t count_varint_ends(const std::uint8_t* p, const std::uint8_t* end) {
  std::size_t n = 0;
  for (; p < end; ++p) n += static_cast<std::size_t>(*p < 0x80);
  return n;
}

// The number of length-delimited values that follow back to back from `p`
// (at the first value's length prefix), each after the previous one's bytes
// and the tag as written in its shortest form; counting stops at the first
// value that does not fit before `end`.
std::size_t count_length_delimited_run(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t tag);

// Stores a field the message does not declare, or skips a group under such
// a number. Fails on field number 0, wire types 4 (a lone end-group), 6 and 7
// and on anything truncated.
const std::uint8_t* get_unknown(const std::uint8_t* p, const std::uint8_t* end, std::uint32_t tag,
                                UnknownFieldSet& unknown);

// Reads one body in place from the caller's bytes, up to its end, with the
// nesting limit of the stream.
class Reader {
  static constexpr std::uint8_t kNoBytes[1] = {0};

 public:
  // An empty body may come without storage (nullptr): it reads at a position
  // of its own, since the body readers report failure as nullptr.
  Reader(const std::uint8_t* data, std::size_t size, int recursion_limit = kRecursionLimit)
      : p_(data != nullptr ? data : kNoBytes), end_(p_ + size), limit_(recursion_limit) {}

  bool done() const { return p_ == end_; }
  const std::uint8_t* position() const { return p_; }
  const std::uint8_t* end() const { return end_; }

  // Reads the rest of the body into `message` with the generated body reader.
  template <class M>
  bool read_body(M& message) {
    const std::uint8_t* q = message.M::parse_body(p_, end_, limit_);
    if (q == nullptr) return false;
    p_ = q;
    return true;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  int limit_;
};

}  // namespace velmoran::protos
