/*
 * Holds what the message records share: serialization, the text form and the per-thread pool their
 * memory comes from. Serialization computes the size, lets write_body fill exactly that much space
 * and then compares the two counts. For the text form, render_text calls back into a TextPrinter,
 * which carries the output and the indent. The pool rounds sizes up to 16-byte classes, and
 * operator new and operator delete must agree on the class of a block.
 */
#include "modules/network/protos/message.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace velmoran::protos {

Bytes ProtoMessage::serialize() const {
  Bytes out;
  serialize_append(out);
  return out;
}

void check_written_size(std::string_view writer, std::string_view record, std::size_t written,
                        std::size_t computed) {
  if (written == computed) [[likely]] return;
  // A string_view need not end in a zero byte, so the lengths are passed as precisions.
  std::fprintf(stderr, "%.*s: %.*s wrote %zu bytes for a computed size of %zu\n", static_cast<int>(writer.size()),
               writer.data(), static_cast<int>(record.size()), record.data(), written, computed);
  std::abort();
}

void ProtoMessage::serialize_append(Bytes& out) const {
  const std::size_t size = compute_size();
  // Bytes already in `out` are kept; the body starts at the old end.
  const std::size_t start = out.size();
  out.resize(start + size);
  const std::uint8_t* end = write_body(out.data() + start);
  check_written_size("serialize", descriptor().name, static_cast<std::size_t>(end - (out.data() + start)), size);
}

bool ProtoMessage::parse(std::span<const std::uint8_t> body) {
  // merge_from reads into the record as it stands, so old fields have to go first.
  clear();
  Reader r(body.data(), body.size());
  return merge_from(r);
}

std::string ProtoMessage::debug_string() const {
  TextPrinter p;
  render_text(p);
  return p.text();
}

void TextPrinter::start_line(std::string_view name) {
  out_.append(static_cast<std::size_t>(indent_) * 2, ' ');
  out_.append(name);
}

void TextPrinter::print_int(std::string_view name, std::int64_t v) {
  start_line(name);
  out_ += ": ";
  out_ += std::to_string(v);
  out_ += '\n';
}

void TextPrinter::print_uint(std::string_view name, std::uint64_t v) {
  start_line(name);
  out_ += ": ";
  out_ += std::to_string(v);
  out_ += '\n';
}

namespace {

template <class F>
void append_float(std::string& out, F v) {
  // NaN and infinity are spelled out here, which also drops the sign of a NaN.
  if (std::isnan(v)) {
    out += "nan";
  } else if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
  } else {
    char buf[64];
    // Gives the shortest text that reads back to the same value of type F. Keeping float as float
    // matters: 0.1f prints as 0.1, while widened to double it would print as 0.10000000149011612.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
  }
}

}  // namespace

void TextPrinter::print_float(std::string_view name, float v) {
  start_line(name);
  out_ += ": ";
  append_float(out_, v);
  out_ += '\n';
}

void TextPrinter::print_double(std::string_view name, double v) {
  start_line(name);
  out_ += ": ";
  append_float(out_, v);
  out_ += '\n';
}

void TextPrinter::print_bool(std::string_view name, bool v) {
  start_line(name);
  out_ += v ? ": true\n" : ": false\n";
}

void TextPrinter::print_string(std::string_view name, const void* data, std::size_t size) {
  start_line(name);
  out_ += ": \"";
  const auto* s = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t c = s[i];
    switch (c) {
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      case '"': out_ += "\\\""; break;
      case '\'': out_ += "\\'"; break;
      case '\\': out_ += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buf[8];
          // Always three octal digits, so a digit that follows cannot be read as part of the
          // escape: byte 01 followed by the character 2 becomes \0012.
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out_ += buf;
        } else {
          out_ += static_cast<char>(c);
        }
    }
  }
  out_ += "\"\n";
}

void TextPrinter::print_enum(std::string_view name, std::int32_t v, std::string_view value_name) {
  if (value_name.empty()) {
    print_int(name, v);
    return;
  }
  start_line(name);
  out_ += ": ";
  out_ += value_name;
  out_ += '\n';
}

void TextPrinter::begin_message(std::string_view name) {
  start_line(name);
  out_ += " {\n";
  ++indent_;
}

void TextPrinter::end_message() {
  // Lowered before the brace is written, so the brace lines up with the line that opened the
  // message.
  --indent_;
  start_line("}");
  out_ += '\n';
}

// Unknown fields have no name, so the field number stands in its place. Fixed-width values print
// as zero-padded hex, and wire types without a case of their own print as escaped bytes.
void TextPrinter::print_unknown(const UnknownFieldSet& set) {
  char buf[32];
  for (const UnknownField& f : set.fields()) {
    const std::string number = std::to_string(f.number);
    switch (f.wire) {
      case WireType::varint: print_uint(number, f.value); break;
      case WireType::fixed32:
        std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(f.value));
        start_line(number);
        out_ += ": ";
        out_ += buf;
        out_ += '\n';
        break;
      case WireType::fixed64:
        std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(f.value));
        start_line(number);
        out_ += ": ";
        out_ += buf;
        out_ += '\n';
        break;
      default: print_string(number, f.data.data(), f.data.size()); break;
    }
  }
}

// ---------------------------------------------------------------- record pool

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolRecords = false;  // freed records must reach ASan's quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolRecords = false;
#else
constexpr bool kPoolRecords = true;
#endif
#else
constexpr bool kPoolRecords = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kSizeClasses = 32;  // blocks of 16 to 512 bytes
// Freed blocks a thread keeps per size class; more go back to the allocator.
constexpr std::uint32_t kMaxKeptBlocks = 16384;

// The link is stored in the freed block itself, so the lists need no extra memory; the smallest
// block, 16 bytes, has room for it.
struct FreeBlock {
  FreeBlock* next;
};

// Set once the thread's pool is gone: blocks freed during the thread's exit
// (by later thread-local destructors) go straight back to the allocator.
thread_local constinit bool t_pool_gone = false;

struct RecordPool {
  FreeBlock* heads[kSizeClasses] = {};
  std::uint32_t kept[kSizeClasses] = {};

  ~RecordPool() {
    for (FreeBlock* head : heads) {
      while (head != nullptr) {
        // Read before the delete, because the link lives in the block being released.
        FreeBlock* next = head->next;
        ::operator delete(head);
        head = next;
      }
    }
    // A plain bool has no destructor, so it can still be read after the pool's lifetime has ended.
    t_pool_gone = true;
  }
};

thread_local RecordPool t_pool;

// Sizes 1 to 16 give class 0, 17 gives 1 and 512 gives 31. Size 0 would wrap around to a huge
// index, which is why both operators exclude it first.
std::size_t size_class(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* ProtoMessage::operator new(std::size_t size) {
  if (!kPoolRecords || size == 0 || size > kGranule * kSizeClasses || t_pool_gone) return ::operator new(size);
  const std::size_t c = size_class(size);
  RecordPool& pool = t_pool;
  if (FreeBlock* block = pool.heads[c]) {
    pool.heads[c] = block->next;
    --pool.kept[c];
    return block;
  }
  // Allocates the full class size, not the requested one, so the block can later serve any size of
  // its class: a request for 40 bytes is class 2 and gets 48.
  return ::operator new((c + 1) * kGranule);
}

// The virtual destructor makes `size` that of the concrete record, matching what operator new was
// given. A block freed on another thread joins that thread's pool.
void ProtoMessage::operator delete(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  if (!kPoolRecords || size == 0 || size > kGranule * kSizeClasses || t_pool_gone) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = size_class(size);
  RecordPool& pool = t_pool;
  // Caps what a thread holds on to: for the 512-byte class, 16384 blocks are 8 MiB.
  if (pool.kept[c] >= kMaxKeptBlocks) {
    ::operator delete(block);
    return;
  }
  auto* free_block = static_cast<FreeBlock*>(block);
  free_block->next = pool.heads[c];
  pool.heads[c] = free_block;
  ++pool.kept[c];
}

}  // namespace velmoran::protos
