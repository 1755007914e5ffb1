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

constexpr std::size_t varint_size(std::uint64_t v) {
  return (static_cast<std::size_t>(std::bit_width(v | 1)) * 9 + 64) / 64;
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
  void write(Writer& w) const;

  bool operator==(const UnknownFieldSet&) const = default;

 private:
  std::vector<UnknownField> fields_;
};

// Writes a body into memory that the caller sized from compute_size; it never
// checks bounds itself (the encoder checks the end position once).
class Writer {
 public:
  explicit Writer(std::uint8_t* out) : p_(out) {}

  void write_varint(std::uint64_t v) {
    while (v >= 0x80) {
      *p_++ = static_cast<std::uint8_t>(v) | 0x80;
      v >>= 7;
    }
    *p_++ = static_cast<std::uint8_t>(v);
  }
  void write_byte(std::uint8_t b) { *p_++ = b; }
  void write_fixed32(std::uint32_t v) {
    std::memcpy(p_, &v, 4);
    p_ += 4;
  }
  void write_fixed64(std::uint64_t v) {
    std::memcpy(p_, &v, 8);
    p_ += 8;
  }
  void write_raw(const void* data, std::size_t size) {
    if (size != 0) std::memcpy(p_, data, size);
    p_ += size;
  }
  void write_length_delimited(const void* data, std::size_t size) {
    write_varint(size);
    write_raw(data, size);
  }
  std::uint8_t* position() const { return p_; }

 private:
  std::uint8_t* p_;
};

// Reads one body in place from the caller's bytes. Every read checks the
// current limit (the body's end, or a nested message's end) and reports
// failure instead of reading past it.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size, int recursion_limit = kRecursionLimit)
      : p_(data), end_(data + size), limit_(recursion_limit) {}

  bool done() const { return p_ == end_; }

  bool read_varint(std::uint64_t& v) {
    if (p_ != end_ && *p_ < 0x80) {
      v = *p_++;
      return true;
    }
    return read_varint_slow(v);
  }

  // A tag with field number 0 or wire type 6 or 7 fails.
  bool read_tag(std::uint32_t& tag) {
    std::uint64_t v;
    if (p_ != end_ && *p_ < 0x80) {
      v = *p_++;
    } else if (!read_varint_slow(v)) {
      return false;
    }
    tag = static_cast<std::uint32_t>(v);
    return (tag >> 3) != 0 && (tag & 7) < 6;
  }

  bool read_fixed32(std::uint32_t& v) {
    if (end_ - p_ < 4) return false;
    std::memcpy(&v, p_, 4);
    p_ += 4;
    return true;
  }
  bool read_fixed64(std::uint64_t& v) {
    if (end_ - p_ < 8) return false;
    std::memcpy(&v, p_, 8);
    p_ += 8;
    return true;
  }

  // A length prefix that fits in what is left of the current limit.
  bool read_length(std::size_t& size) {
    std::uint64_t v;
    if (!read_varint(v)) return false;
    if (v > static_cast<std::uint64_t>(end_ - p_)) return false;
    size = static_cast<std::size_t>(v);
    return true;
  }

  bool read_string(std::string& out) {
    std::size_t size;
    if (!read_length(size) || !is_valid_utf8(p_, size)) return false;
    out.assign(reinterpret_cast<const char*>(p_), size);
    p_ += size;
    return true;
  }
  bool read_bytes(Bytes& out) {
    std::size_t size;
    if (!read_length(size)) return false;
    out.assign(p_, p_ + size);
    p_ += size;
    return true;
  }

  // Reads a length-prefixed nested body into `message` (already reset by the
  // caller), one nesting level deeper.
  template <class M>
  bool read_message(M& message) {
    std::size_t size;
    if (!read_length(size) || depth_ >= limit_) return false;
    const std::uint8_t* outer_end = end_;
    end_ = p_ + size;
    ++depth_;
    const bool ok = message.M::merge_from(*this);
    --depth_;
    end_ = outer_end;
    return ok;
  }

  // A packed run: narrows the limit to the run; end_packed restores it.
  bool begin_packed(const std::uint8_t*& outer_end) {
    std::size_t size;
    if (!read_length(size)) return false;
    outer_end = end_;
    end_ = p_ + size;
    return true;
  }
  void end_packed(const std::uint8_t* outer_end) { end_ = outer_end; }

  // Stores a field the message does not declare, or skips a group under such
  // a number. Fails on a lone end-group and on anything truncated.
  bool read_unknown(std::uint32_t tag, UnknownFieldSet& unknown);

 private:
  bool read_varint_slow(std::uint64_t& v);
  bool skip_group(std::uint32_t number);

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  int depth_ = 0;
  int limit_;
};

}  // namespace velmoran::protos
