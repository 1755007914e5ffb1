#include "core/rhai/value.h"

#include <charconv>
#include <cmath>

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

Value Value::range(std::int64_t start, std::int64_t end, bool inclusive) {
  Value v;
  v.kind_ = Kind::Range;
  v.cell_ = new detail::RangeCell{start, end, inclusive};
  return v;
}

Value Value::fn_ptr(std::string name, Array curried) {
  Value v;
  v.kind_ = Kind::FnPtr;
  v.cell_ = new detail::FnPtrCell{std::move(name), std::move(curried)};
  return v;
}

template <typename C>
C& Value::unique_cell() {
  if (cell_->refs > 1) {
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
Map& Value::map_mut() { return unique_cell<detail::MapCell>().entries; }
std::int64_t Value::range_start() const { return cell<detail::RangeCell>().start; }
std::int64_t Value::range_end() const { return cell<detail::RangeCell>().end; }
bool Value::range_inclusive() const { return cell<detail::RangeCell>().inclusive; }
const std::string& Value::fn_name() const { return cell<detail::FnPtrCell>().name; }
const Array& Value::fn_curried() const { return cell<detail::FnPtrCell>().curried; }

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
    case Kind::Custom:
    case Kind::Shared: return "?";
  }
  return "?";
}

std::string format_float(double f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  double a = std::fabs(f);
  if (a == 0) return std::signbit(f) ? "-0.0" : "0.0";
  char buf[64];
  if (a >= 1e15 || a < 1e-10) {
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
