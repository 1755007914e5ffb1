#pragma once
// The common interface of every generated message record: size, write, read,
// clear, copy, compare, text form and type identity. Generated records are
// final classes with public fields; the codec and the queues hold them boxed
// as std::unique_ptr<ProtoMessage> next to their MessageType.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "modules/network/protos/wire.h"

namespace velmoran::protos {

class TextPrinter;

// What a field accessor of the schema description gives access to.
enum class FieldAccess : std::uint8_t { plain_value, singular_message, repeated };

struct FieldInfo {
  std::string_view name;
  std::uint32_t number;
  FieldAccess access;
};

// The schema description of one message type: constant data built at compile time.
struct MessageDescriptor {
  std::string_view name;  // dotted for a nested message ("ReplicateAdd.Message")
  std::string_view file;
  std::span<const FieldInfo> fields;  // declaration order
};

// A value unique to each concrete message type.
using TypeIdentity = const void*;

class ProtoMessage {
 public:
  virtual ~ProtoMessage() = default;

  // Records are allocated by the thousand every tick (decoded frames, queued
  // messages) and freed in bulk; each thread keeps the freed blocks of each
  // small size for reuse instead of going back to the general allocator.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  virtual const MessageDescriptor& descriptor() const = 0;
  virtual TypeIdentity type_identity() const = 0;
  // Computes the body size, caching it here and in every nested record.
  virtual std::size_t compute_size() const = 0;
  // Writes the body at `out` with the sizes cached by the last compute_size;
  // returns the position after the body.
  virtual std::uint8_t* write_body(std::uint8_t* out) const = 0;
  // Writes the body with the sizes cached by the last compute_size.
  void write_with_cached_sizes(Writer& w) const { w.skip_to(write_body(w.position())); }
  // Reads a body up to the reader's current limit into this record.
  virtual bool merge_from(Reader& r) = 0;
  // Back to the default record; the cached size is kept.
  virtual void clear() = 0;
  virtual void render_text(TextPrinter& p) const = 0;
  virtual std::unique_ptr<ProtoMessage> clone() const = 0;
  virtual bool equals(const ProtoMessage& other) const = 0;

  std::size_t cached_size() const { return cached_size_; }
  const UnknownFieldSet& unknown_fields() const { return unknown_; }
  UnknownFieldSet& unknown_fields() { return unknown_; }

  // The body as a new byte list (sizes computed first).
  Bytes serialize() const;
  // Appends the body to `out`; a writer that disagrees with the size
  // computation stops the process (check_written_size).
  void serialize_append(Bytes& out) const;
  // Clears the record and reads `body` into it; false when the body is unreadable.
  bool parse(std::span<const std::uint8_t> body);
  // The protocol-buffers text form, for logs and test failures.
  std::string debug_string() const;

  // Only the unknown fields take part here; the cached size never does.
  bool operator==(const ProtoMessage& other) const { return unknown_ == other.unknown_; }

 protected:
  ProtoMessage() = default;
  ProtoMessage(const ProtoMessage&) = default;
  ProtoMessage(ProtoMessage&&) noexcept = default;
  ProtoMessage& operator=(const ProtoMessage&) = default;
  ProtoMessage& operator=(ProtoMessage&&) noexcept = default;

  mutable std::size_t cached_size_ = 0;
  UnknownFieldSet unknown_;
};

// Stops the process when a writer ended elsewhere than its size computation
// said: a defect of the message code, never a condition of the input.
// `writer` and `record` name the call and the record in the report.
void check_written_size(std::string_view writer, std::string_view record, std::size_t written,
                        std::size_t computed);

// The record as T when it is one, else nullptr.
template <class T>
T* message_cast(ProtoMessage* m) {
  return m != nullptr && m->type_identity() == T::static_type_identity() ? static_cast<T*>(m) : nullptr;
}
template <class T>
const T* message_cast(const ProtoMessage* m) {
  return m != nullptr && m->type_identity() == T::static_type_identity() ? static_cast<const T*>(m) : nullptr;
}

// An owned nested record for a field whose type contains itself; behaves like
// std::optional<T> but keeps the value on the heap.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  Boxed(const Boxed& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;

  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return p_ != nullptr; }
  T& emplace() {
    p_ = std::make_unique<T>();
    return *p_;
  }
  void reset() { p_.reset(); }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
    return *a.p_ == *b.p_;
  }

 private:
  std::unique_ptr<T> p_;
};

// Builds the protocol-buffers text form: "name: value" lines, nested records
// in braces, two spaces of indent per level.
class TextPrinter {
 public:
  void print_int(std::string_view name, std::int64_t v);
  void print_uint(std::string_view name, std::uint64_t v);
  void print_float(std::string_view name, float v);
  void print_double(std::string_view name, double v);
  void print_bool(std::string_view name, bool v);
  void print_string(std::string_view name, const void* data, std::size_t size);
  // `value_name` is empty for a number the enum does not define.
  void print_enum(std::string_view name, std::int32_t v, std::string_view value_name);
  void begin_message(std::string_view name);
  void end_message();
  void print_unknown(const UnknownFieldSet& set);

  template <class M>
  void print_message(std::string_view name, const M& m) {
    begin_message(name);
    m.M::render_text(*this);
    end_message();
  }

  const std::string& text() const { return out_; }

 private:
  void start_line(std::string_view name);
  std::string out_;
  int indent_ = 0;
};

}  // namespace velmoran::protos
