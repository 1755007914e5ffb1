#include "core/rhai/value.h"

#include <charconv>
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/rhai/cells.h"

namespace velmoran::rhai {

Value::Value(std::string_view s) : kind_(Kind::String), type_(0) { cell_ = new detail::StringCell{std::string(s)}; }
Value::Value(std::string s) : kind_(Kind::String), type_(0) { cell_ = new detail::StringCell{std::move(s)}; }
Value::Value(Array a) : kind_(Kind::Array), type_(0) { cell_ = new detail::ArrayCell{std::move(a)}; }
Value::Value(Map m) : kind_(Kind::Map), type_(0) { cell_ = new detail::MapCell{std::move(m)}; }

Value Value::shared(std::uint32_t type, std::shared_ptr<void> object) {
  Value v;
  v.kind_ = Kind::Shared;
  v.type_ = type;
  v.cell_ = new detail::SharedCell{std::move(object)};
  return v;
}

Value Value::range(std::int64_t start, std::int64_t end, bool inclusive, std::int64_t step) {
  Value v;
  v.kind_ = Kind::Range;
  v.cell_ = new detail::RangeCell{start, end, inclusive, step};
  return v;
}

Value Value::fn_ptr(std::string name, Array curried) {
  Value v;
  v.kind_ = Kind::FnPtr;
  v.cell_ = new detail::FnPtrCell{std::move(name), std::move(curried)};
  return v;
}

namespace detail {

thread_local RefRegistry* current_refs = nullptr;

RefCell::RefCell(Value v) : value(std::move(v)), registry(current_refs) {
  if (!registry) return;
  std::lock_guard guard(registry->lock);
  next = registry->head;
  if (next) next->prev = this;
  registry->head = this;
  ++registry->live;
  ++registry->created;
}

RefCell::~RefCell() {
  if (!registry) return;
  std::lock_guard guard(registry->lock);
  if (prev) prev->next = next;
  else registry->head = next;
  if (next) next->prev = prev;
  --registry->live;
}

void detach_refs(RefRegistry& reg) {
  std::lock_guard guard(reg.lock);
  for (RefCell* c = reg.head; c;) {
    RefCell* n = c->next;
    c->registry = nullptr;
    c->prev = c->next = nullptr;
    c = n;
  }
  reg.head = nullptr;
  reg.live = 0;
}

}  // namespace detail

// Calls VISIT for each captured-variable cell V holds; through the arrays,
// maps and function pointers inside it that nothing else shares when
// EXCLUSIVE, through all of them otherwise.
template <typename Visit>
void Value::each_ref_cell(bool exclusive, Visit&& visit) const {
  std::vector<const Value*> todo{this};
  while (!todo.empty()) {
    const Value* v = todo.back();
    todo.pop_back();
    if (!v->is_heap() || v->kind_ == Kind::String || v->kind_ == Kind::Range || v->kind_ == Kind::Shared ||
        v->kind_ == Kind::Blob)
      continue;
    if (v->kind_ == Kind::Ref) {
      visit(static_cast<detail::RefCell*>(v->cell_));
      continue;
    }
    if (exclusive && v->cell_->refs > 1) continue;
    switch (v->kind_) {
      case Kind::Array:
        for (const Value& x : v->as_array()) todo.push_back(&x);
        break;
      case Kind::Map:
        for (const auto& [k, x] : v->as_map()) todo.push_back(&x);
        break;
      case Kind::FnPtr:
        for (const Value& x : v->fn_curried()) todo.push_back(&x);
        break;
      default: break;
    }
  }
}

void Value::collect_cycles_of(detail::RefRegistry& reg) {
  std::vector<Value> dropped;
  {
    std::lock_guard guard(reg.lock);
    // Trial deletion: a cell whose references all come from inside the
    // cells' own values is kept alive by cycles alone, unless a cell that
    // something else holds reaches it.
    std::unordered_map<detail::RefCell*, std::int64_t> outside;
    for (detail::RefCell* c = reg.head; c; c = c->next) outside[c] = c->refs;
    for (detail::RefCell* c = reg.head; c; c = c->next)
      c->value.each_ref_cell(true, [&](detail::RefCell* r) {
        if (auto it = outside.find(r); it != outside.end()) --it->second;
      });
    std::vector<detail::RefCell*> reached;
    std::unordered_set<detail::RefCell*> live;
    for (auto& [c, n] : outside)
      if (n > 0 && live.insert(c).second) reached.push_back(c);
    while (!reached.empty()) {
      detail::RefCell* c = reached.back();
      reached.pop_back();
      c->value.each_ref_cell(false, [&](detail::RefCell* r) {
        if (outside.count(r) && live.insert(r).second) reached.push_back(r);
      });
    }
    for (auto& [c, n] : outside)
      if (!live.count(c)) dropped.push_back(std::move(c->value));
    reg.created = 0;
    reg.next_collection = std::max<std::size_t>(1024, 2 * (reg.live - dropped.size()));
  }
  dropped.clear();  // frees the cycles: their cells leave the registry on the way
}

namespace detail {
void collect_ref_cycles(RefRegistry& reg) { Value::collect_cycles_of(reg); }
}  // namespace detail

Value Value::blob(Blob bytes) {
  Value v;
  v.kind_ = Kind::Blob;
  v.cell_ = new detail::BlobCell{std::move(bytes)};
  return v;
}

Value Value::ref_cell(Value inner) {
  Value v;
  v.kind_ = Kind::Ref;
  v.cell_ = new detail::RefCell{std::move(inner)};
  return v;
}

namespace detail {
thread_local std::size_t copied_bytes = 0, copied_elements = 0;
std::uint64_t next_map_version() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}

template <typename C>
C& Value::unique_cell() {
  if (cell_->refs > 1) {
    if constexpr (std::is_same_v<C, detail::StringCell>) detail::copied_bytes += cell<C>().text.size();
    if constexpr (std::is_same_v<C, detail::ArrayCell>) detail::copied_elements += cell<C>().items.size();
    if constexpr (std::is_same_v<C, detail::MapCell>) detail::copied_elements += cell<C>().entries.size();
    if constexpr (std::is_same_v<C, detail::BlobCell>) detail::copied_bytes += cell<C>().bytes.size();
    auto* copy = new C(cell<C>());
    copy->refs = 1;
    --cell_->refs;
    cell_ = copy;
  }
  return cell<C>();
}

const std::shared_ptr<void>& Value::host_object() const { return cell<detail::SharedCell>().object; }
const std::string& Value::as_string() const { return cell<detail::StringCell>().text; }
const Array& Value::as_array() const { return cell<detail::ArrayCell>().items; }
const Map& Value::as_map() const { return cell<detail::MapCell>().entries; }
std::string& Value::string_mut() { return unique_cell<detail::StringCell>().text; }
Array& Value::array_mut() { return unique_cell<detail::ArrayCell>().items; }
Map& Value::map_mut() {
  auto& c = unique_cell<detail::MapCell>();
  c.version = detail::next_map_version();
  return c.entries;
}
std::uint64_t Value::map_version() const { return cell<detail::MapCell>().version; }
const Blob& Value::as_blob() const { return cell<detail::BlobCell>().bytes; }
Blob& Value::blob_mut() { return unique_cell<detail::BlobCell>().bytes; }
std::int64_t Value::range_start() const { return cell<detail::RangeCell>().start; }
std::int64_t Value::range_end() const { return cell<detail::RangeCell>().end; }
bool Value::range_inclusive() const { return cell<detail::RangeCell>().inclusive; }
std::int64_t Value::range_step() const { return cell<detail::RangeCell>().step; }
const std::string& Value::fn_name() const { return cell<detail::FnPtrCell>().name; }
const Array& Value::fn_curried() const { return cell<detail::FnPtrCell>().curried; }
Value& Value::ref_target() const { return cell<detail::RefCell>().value; }

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::Unit: return "()";
    case Kind::Bool: return "bool";
    case Kind::Int: return "i64";
    case Kind::Float: return "f64";
    case Kind::Char: return "char";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Map: return "map";
    case Kind::Range: return "range";
    case Kind::FnPtr: return "Fn";
    case Kind::Blob: return "blob";
    case Kind::Custom:
    case Kind::Shared:
    case Kind::Ref: return "?";
  }
  return "?";
}

std::string format_float(double f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  double a = std::fabs(f);
  if (a == 0) return std::signbit(f) ? "-0.0" : "0.0";
  char buf[64];
  if (a >= 1e14 || a < 1e-10) {
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // "1.5e+20" -> "1.5e20", "1e-07" -> "1e-7"
    auto e = s.find('e');
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = exp[0] == '-';
    std::size_t i = (exp[0] == '-' || exp[0] == '+') ? 1 : 0;
    while (i + 1 < exp.size() && exp[i] == '0') ++i;
    return mant + "e" + (neg ? "-" : "") + exp.substr(i);
  }
  auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  std::string s(buf, r.ptr);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

namespace {
// The length of the valid UTF-8 sequence at S[I], or 0 when none starts there.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  char32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}
}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    // Eight ASCII bytes at a time, the usual case.
    while (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= s.size()) break;
    std::size_t n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = utf8_sequence(s, i);
    if (n) {
      out.append(s, i, n);
      i += n;
      continue;
    }
    // One replacement for the longest start of a sequence that breaks off
    // (a lead byte and the continuation bytes that follow it), else the one byte.
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t want = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    std::size_t k = 1;
    while (k < want && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
    out += "\xEF\xBF\xBD";
    i += k;
  }
  return out;
}

void make_valid_utf8(Value& v) {
  switch (v.kind()) {
    case Kind::String:
      if (!is_valid_utf8(v.as_string())) v = Value(valid_utf8(v.as_string()));
      return;
    case Kind::Array: {
      for (std::size_t i = 0; i < v.as_array().size(); ++i) {
        const Value& item = v.as_array()[i];
        if (!item.is_heap()) continue;
        Value copy = item;
        make_valid_utf8(copy);
        if (copy.cell_id() != item.cell_id()) v.array_mut()[i] = std::move(copy);
      }
      return;
    }
    case Kind::Map: {
      bool keys_ok = true;
      for (const auto& [k, x] : v.as_map()) keys_ok &= is_valid_utf8(k);
      if (!keys_ok) {
        Map fixed;
        for (const auto& [k, x] : v.as_map()) fixed.insert_or_assign(valid_utf8(k), x);
        v = Value(std::move(fixed));
      }
      for (const auto& [k, x] : v.as_map()) {
        if (!x.is_heap()) continue;
        Value copy = x;
        make_valid_utf8(copy);
        if (copy.cell_id() != x.cell_id()) v.map_mut()[k] = std::move(copy);
      }
      return;
    }
    case Kind::FnPtr: {
      Array curried = v.fn_curried();
      bool changed = !is_valid_utf8(v.fn_name());
      for (Value& x : curried) {
        if (!x.is_heap() || x.kind() == Kind::Ref) continue;
        const void* before = x.cell_id();
        make_valid_utf8(x);
        changed |= x.cell_id() != before;
      }
      if (changed) v = Value::fn_ptr(valid_utf8(v.fn_name()), std::move(curried));
      return;
    }
    default: return;
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace velmoran::rhai
