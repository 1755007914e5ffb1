#pragma once
// Script values of the Rhai interpreter. A value is 16 bytes: unit, bool,
// integer, float, char and small host values (a type id and 64 bits) live
// inline, so arithmetic never allocates; strings, arrays, maps, ranges,
// function pointers and shared host objects live in reference-counted heap
// cells that are copied when written while shared (copy on write).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmoran::rhai {

// Ref is internal: the shared cell of a variable that a closure captured;
// scripts only ever see the value inside it.
enum class Kind : std::uint8_t { Unit, Bool, Int, Float, Char, Custom, String, Array, Map, Range, FnPtr, Shared, Blob, Ref };

class Value;
using Array = std::vector<Value>;
using Map = std::map<std::string, Value, std::less<>>;
using Blob = std::vector<std::uint8_t>;

namespace detail {
struct Cell {
  std::uint32_t refs = 1;
  virtual ~Cell() = default;
};
struct StringCell;
struct ArrayCell;
struct MapCell;
struct RangeCell;
struct FnPtrCell;
struct SharedCell;
struct BlobCell;
struct RefCell;
struct RefRegistry;
// What copies on write copied on this thread since the interpreter last
// charged them to the running script.
extern thread_local std::size_t copied_bytes, copied_elements;
}  // namespace detail

class Value {
 public:
  Value() noexcept : kind_(Kind::Unit), type_(0), bits_(0) {}
  Value(bool b) noexcept : kind_(Kind::Bool), type_(0), bits_(0) { b_ = b; }
  Value(std::int64_t i) noexcept : kind_(Kind::Int), type_(0) { i_ = i; }
  Value(int i) noexcept : Value(static_cast<std::int64_t>(i)) {}
  Value(double f) noexcept : kind_(Kind::Float), type_(0) { f_ = f; }
  Value(std::string_view s);
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(std::string s);
  Value(Array a);
  Value(Map m);

  static Value character(char32_t c) noexcept {
    Value v;
    v.kind_ = Kind::Char;
    v.c_ = c;
    return v;
  }
  // A host value held inline: the registered type id and 64 bits of payload.
  static Value custom(std::uint32_t type, std::uint64_t bits) noexcept {
    Value v;
    v.kind_ = Kind::Custom;
    v.type_ = type;
    v.u_ = bits;
    return v;
  }
  // A host value held by a shared pointer (copies share the object).
  static Value shared(std::uint32_t type, std::shared_ptr<void> object);
  static Value range(std::int64_t start, std::int64_t end, bool inclusive, std::int64_t step = 1);
  static Value fn_ptr(std::string name, Array curried = {});
  static Value blob(Blob bytes);
  // A variable's shared cell holding V (internal to the interpreter).
  static Value ref_cell(Value v);

  Value(const Value& o) noexcept : kind_(o.kind_), type_(o.type_), bits_(o.bits_) {
    if (o.is_heap()) ++cell_->refs;
  }
  Value(Value&& o) noexcept : kind_(o.kind_), type_(o.type_), bits_(o.bits_) { o.kind_ = Kind::Unit; }
  Value& operator=(const Value& o) noexcept {
    if (o.is_heap()) ++o.cell_->refs;
    release();
    kind_ = o.kind_;
    type_ = o.type_;
    bits_ = o.bits_;
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    if (this != &o) {
      release();
      kind_ = o.kind_;
      type_ = o.type_;
      bits_ = o.bits_;
      o.kind_ = Kind::Unit;
    }
    return *this;
  }
  ~Value() { release(); }

  Kind kind() const noexcept { return kind_; }
  bool is_unit() const noexcept { return kind_ == Kind::Unit; }
  bool is_heap() const noexcept { return kind_ >= Kind::String; }
  bool is_int() const noexcept { return kind_ == Kind::Int; }
  bool is_float() const noexcept { return kind_ == Kind::Float; }
  bool is_bool() const noexcept { return kind_ == Kind::Bool; }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_map() const noexcept { return kind_ == Kind::Map; }
  // Host values of either form carry their registered type id.
  bool is_host() const noexcept { return kind_ == Kind::Custom || kind_ == Kind::Shared; }
  // A heap value whose cell another value shares too (a write copies it first).
  bool is_shared_cell() const noexcept { return is_heap() && cell_->refs > 1; }
  // Which heap cell the value refers to (null for inline values): equal for copies that share it.
  const void* cell_id() const noexcept { return is_heap() ? cell_ : nullptr; }

  bool as_bool() const noexcept { return b_; }
  std::int64_t as_int() const noexcept { return i_; }
  double as_float() const noexcept { return f_; }
  char32_t as_char() const noexcept { return c_; }
  std::uint32_t host_type() const noexcept { return type_; }
  std::uint64_t host_bits() const noexcept { return u_; }
  const std::shared_ptr<void>& host_object() const;

  const std::string& as_string() const;
  const Array& as_array() const;
  const Map& as_map() const;
  // Writable contents: the cell is copied first when another value shares it.
  std::string& string_mut();
  Array& array_mut();
  Map& map_mut();
  const Blob& as_blob() const;
  Blob& blob_mut();
  // Changes only with the map's layout (see MapCell): lookups may be cached by it.
  std::uint64_t map_version() const;

  std::int64_t range_start() const;
  std::int64_t range_end() const;
  bool range_inclusive() const;
  std::int64_t range_step() const;
  const std::string& fn_name() const;
  const Array& fn_curried() const;
  // The value a Ref cell holds, writable whoever else shares the cell.
  Value& ref_target() const;

  void set_int(std::int64_t i) noexcept {
    release();
    kind_ = Kind::Int;
    i_ = i;
  }

 private:
  void release() noexcept {
    if (is_heap() && --cell_->refs == 0) delete cell_;
  }
  template <typename C>
  C& cell() const {
    return *static_cast<C*>(cell_);
  }
  template <typename C>
  C& unique_cell();
  template <typename Visit>
  void each_ref_cell(bool exclusive, Visit&& visit) const;

 public:
  // Frees the captured-variable cells that only reference cycles keep (internal).
  static void collect_cycles_of(detail::RefRegistry& reg);

 private:

  Kind kind_;
  std::uint32_t type_;
  union {
    std::uint64_t bits_;
    bool b_;
    std::int64_t i_;
    double f_;
    char32_t c_;
    std::uint64_t u_;
    detail::Cell* cell_;
  };
};

// The name `type_of` gives for the built-in kinds ("i64", "f64", "string", ...).
std::string_view kind_name(Kind kind);

// Shortest text that reads back to the same double, as the engine prints
// floats: always with a decimal point or an exponent ("1.0", "0.1", "1e20").
std::string format_float(double f);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t c);

// Whether S is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view s);
// S with each byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view s);
// The same for every string inside V (and the keys of its maps), changing
// only what needs it: host text reaches scripts as valid UTF-8.
void make_valid_utf8(Value& v);

}  // namespace velmoran::rhai
