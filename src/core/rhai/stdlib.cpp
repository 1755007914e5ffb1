// The standard library: core, conversions, math, strings, arrays, maps and
// the random package, each function registered with exact parameter kinds.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/rhai/stdlib_common.h"

namespace velmoran::rhai::detail {
using namespace lib;

std::size_t count_chars(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += !is_continuation(c);
  return n;
}

char32_t next_char(std::string_view s, std::size_t& i) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += n;
  return cp;
}

void set_char(std::string& s, std::size_t index, char32_t c) {
  std::size_t at = char_offset(s, index);
  std::size_t end = at;
  next_char(s, end);
  std::string text;
  append_utf8(text, c);
  s.replace(at, end - at, text);
}

std::size_t find_text(std::string_view hay, std::string_view needle, std::size_t from) {
  while (from <= hay.size()) {
    // glibc's memmem is linear in the sizes (the two-way algorithm), unlike std::string::find.
    const void* hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    if (!hit) return std::string::npos;
    std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
    if (pos == hay.size() || !is_continuation(hay[pos])) return pos;
    from = pos + 1;
  }
  return std::string::npos;
}

void register_stdlib(Engine& e) {
  auto& E = e.impl();
  auto reg = [&](const char* name, std::vector<Param> ps, NativeFn fn) { e.register_fn(name, std::move(ps), std::move(fn)); };

  // ---- core ----
  reg("print", {ANY}, [&E](NativeCall& c) {
    std::string t = E.text(c.arg(0), false);
    charge(c, t.size());
    E.print_sink(t);
    return Value();
  });
  reg("debug", {ANY}, [&E](NativeCall& c) {
    std::string t = E.text(c.arg(0), true);
    charge(c, t.size());
    E.debug_sink(t);
    return Value();
  });
  reg("type_of", {ANY}, [](NativeCall& c) { return Value(std::string(c.engine.type_name(c.arg(0)))); });
  reg("to_string", {ANY}, [&E](NativeCall& c) {
    std::string t = E.text(c.arg(0), false);
    charge(c, t.size());
    return Value(std::move(t));
  });
  reg("to_debug", {ANY}, [&E](NativeCall& c) {
    std::string t = E.text(c.arg(0), true);
    charge(c, t.size());
    return Value(std::move(t));
  });

  // ---- conversions ----
  reg("to_int", {I}, [](NativeCall& c) { return c.arg(0); });
  reg("to_int", {F}, [](NativeCall& c) { return Value(int_of(c.arg(0).as_float())); });
  reg("to_int", {C}, [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).as_char())); });
  reg("to_float", {I}, [](NativeCall& c) { return Value(static_cast<double>(c.arg(0).as_int())); });
  reg("to_float", {F}, [](NativeCall& c) { return c.arg(0); });
  reg("to_char", {I}, [](NativeCall& c) {
    std::int64_t v = c.arg(0).as_int();
    if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) c.fail("no character has the code " + std::to_string(v));
    return Value::character(static_cast<char32_t>(v));
  });
  auto parse_int = [](const std::string& s, int radix) {
    std::string t(s);
    t.erase(0, t.find_first_not_of(" \t\n"));
    t.erase(t.find_last_not_of(" \t\n") + 1);
    std::int64_t v = 0;
    const char* b = t.data();
    if (!t.empty() && t[0] == '+') ++b;
    auto r = std::from_chars(b, t.data() + t.size(), v, radix);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
      bad(ErrorKind::Runtime, "Error parsing integer number '" + s + "'");
    return Value(v);
  };
  reg("parse_int", {S}, [parse_int](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    return parse_int(c.arg(0).as_string(), 10);
  });
  reg("parse_int", {S, I}, [parse_int](NativeCall& c) {
    std::int64_t radix = c.arg(1).as_int();
    if (radix < 2 || radix > 36) c.fail("invalid radix " + std::to_string(radix));
    charge(c, c.arg(0).as_string().size());
    return parse_int(c.arg(0).as_string(), static_cast<int>(radix));
  });
  reg("parse_float", {S}, [](NativeCall& c) {
    const std::string& s = c.arg(0).as_string();
    charge(c, s.size());
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
      c.fail("Error parsing floating-point number '" + s + "'");
    return Value(v);
  });

  // ---- math ----
  reg("abs", {I}, [](NativeCall& c) {
    std::int64_t v = c.arg(0).as_int();
    if (v == INT64_MIN) bad(ErrorKind::Arithmetic, "Negation overflow: -" + std::to_string(v));
    return Value(v < 0 ? -v : v);
  });
  reg("abs", {F}, [](NativeCall& c) { return Value(std::fabs(c.arg(0).as_float())); });
  reg("sign", {I}, [](NativeCall& c) {
    std::int64_t v = c.arg(0).as_int();
    return Value(std::int64_t{v > 0 ? 1 : v < 0 ? -1 : 0});
  });
  reg("sign", {F}, [](NativeCall& c) {
    double v = c.arg(0).as_float();
    return Value(std::int64_t{v > 0 ? 1 : v < 0 ? -1 : 0});
  });
  reg("min", {I, I}, [](NativeCall& c) { return Value(std::min(c.arg(0).as_int(), c.arg(1).as_int())); });
  reg("max", {I, I}, [](NativeCall& c) { return Value(std::max(c.arg(0).as_int(), c.arg(1).as_int())); });
  reg("min", {F, F}, [](NativeCall& c) { return Value(std::min(c.arg(0).as_float(), c.arg(1).as_float())); });
  reg("max", {F, F}, [](NativeCall& c) { return Value(std::max(c.arg(0).as_float(), c.arg(1).as_float())); });
  // An integer with a float compares, and answers, as a float.
  auto as_float = [](const Value& v) { return v.is_int() ? static_cast<double>(v.as_int()) : v.as_float(); };
  for (auto [x, y] : {std::pair{I, F}, std::pair{F, I}}) {
    reg("min", {x, y}, [as_float](NativeCall& c) { return Value(std::min(as_float(c.arg(0)), as_float(c.arg(1)))); });
    reg("max", {x, y}, [as_float](NativeCall& c) { return Value(std::max(as_float(c.arg(0)), as_float(c.arg(1)))); });
  }
  using F1 = double (*)(double);
  static const std::pair<const char*, F1> unary[] = {
      {"floor", [](double x) { return std::floor(x); }}, {"ceiling", [](double x) { return std::ceil(x); }},
      {"round", [](double x) { return std::round(x); }}, {"int", [](double x) { return std::trunc(x); }},
      {"fraction", [](double x) { return x - std::trunc(x); }}, {"sqrt", [](double x) { return std::sqrt(x); }},
      {"exp", [](double x) { return std::exp(x); }},     {"ln", [](double x) { return std::log(x); }},
      {"log", [](double x) { return std::log10(x); }},   {"sin", [](double x) { return std::sin(x); }},
      {"cos", [](double x) { return std::cos(x); }},     {"tan", [](double x) { return std::tan(x); }},
      {"asin", [](double x) { return std::asin(x); }},   {"acos", [](double x) { return std::acos(x); }},
      {"atan", [](double x) { return std::atan(x); }},   {"sinh", [](double x) { return std::sinh(x); }},
      {"cosh", [](double x) { return std::cosh(x); }},   {"tanh", [](double x) { return std::tanh(x); }},
      {"to_degrees", [](double x) { return x * 180.0 / std::numbers::pi; }},
      {"to_radians", [](double x) { return x * std::numbers::pi / 180.0; }},
  };
  for (auto& [name, f] : unary) {
    F1 fn = f;
    reg(name, {F}, [fn](NativeCall& c) { return Value(fn(c.arg(0).as_float())); });
  }
  reg("atan", {F, F}, [](NativeCall& c) { return Value(std::atan2(c.arg(0).as_float(), c.arg(1).as_float())); });
  reg("log", {F, F}, [](NativeCall& c) { return Value(std::log(c.arg(0).as_float()) / std::log(c.arg(1).as_float())); });
  reg("hypot", {F, F}, [](NativeCall& c) { return Value(std::hypot(c.arg(0).as_float(), c.arg(1).as_float())); });
  reg("PI", {}, [](NativeCall&) { return Value(std::numbers::pi); });
  reg("E", {}, [](NativeCall&) { return Value(std::numbers::e); });
  reg("is_nan", {F}, [](NativeCall& c) { return Value(std::isnan(c.arg(0).as_float())); });
  reg("is_finite", {F}, [](NativeCall& c) { return Value(std::isfinite(c.arg(0).as_float())); });
  reg("is_infinite", {F}, [](NativeCall& c) { return Value(std::isinf(c.arg(0).as_float())); });
  reg("is_odd", {I}, [](NativeCall& c) { return Value(c.arg(0).as_int() % 2 != 0); });
  reg("is_even", {I}, [](NativeCall& c) { return Value(c.arg(0).as_int() % 2 == 0); });
  reg("is_zero", {I}, [](NativeCall& c) { return Value(c.arg(0).as_int() == 0); });
  reg("is_zero", {F}, [](NativeCall& c) { return Value(c.arg(0).as_float() == 0.0); });

  // ---- strings ----
  reg("len", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    return Value(static_cast<std::int64_t>(count_chars(c.arg(0).as_string())));
  });
  reg("is_empty", {S}, [](NativeCall& c) { return Value(c.arg(0).as_string().empty()); });
  reg("bytes", {S}, [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).as_string().size())); });
  reg("to_upper", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    std::string s = c.arg(0).as_string();
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return Value(std::move(s));
  });
  reg("to_lower", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    std::string s = c.arg(0).as_string();
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return Value(std::move(s));
  });
  reg("to_upper", {C}, [](NativeCall& c) {
    char32_t ch = c.arg(0).as_char();
    return Value::character(ch < 128 ? static_cast<char32_t>(std::toupper(static_cast<int>(ch))) : ch);
  });
  reg("to_lower", {C}, [](NativeCall& c) {
    char32_t ch = c.arg(0).as_char();
    return Value::character(ch < 128 ? static_cast<char32_t>(std::tolower(static_cast<int>(ch))) : ch);
  });
  reg("trim", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    std::string& s = c.arg(0).string_mut();
    s.erase(0, s.find_first_not_of(" \t\r\n"));
    s.erase(s.find_last_not_of(" \t\r\n") + 1);
    return Value();
  });
  auto contains = [](NativeCall& c, const std::string& needle) {
    charge(c, c.arg(0).as_string().size());
    return Value(find_text(c.arg(0).as_string(), needle, 0) != std::string::npos);
  };
  reg("contains", {S, S}, [contains](NativeCall& c) { return contains(c, c.arg(1).as_string()); });
  reg("contains", {S, C}, [contains](NativeCall& c) { return contains(c, char_text(c.arg(1).as_char())); });
  reg("starts_with", {S, S}, [](NativeCall& c) {
    charge(c, c.arg(1).as_string().size());
    return Value(c.arg(0).as_string().starts_with(c.arg(1).as_string()));
  });
  reg("ends_with", {S, S}, [](NativeCall& c) {
    charge(c, c.arg(1).as_string().size());
    return Value(c.arg(0).as_string().ends_with(c.arg(1).as_string()));
  });
  // A search of the UTF-8 bytes, the positions in characters.
  auto index_of = [](NativeCall& c, const std::string& needle, std::int64_t from) {
    const std::string& hay = c.arg(0).as_string();
    charge(c, hay.size());
    std::size_t start = char_offset(hay, from < 0 ? clamp_pos(from, count_chars(hay)) : static_cast<std::size_t>(from));
    std::size_t pos = find_text(hay, needle, start);
    if (pos == std::string::npos) return Value(std::int64_t{-1});
    return Value(static_cast<std::int64_t>(count_chars(std::string_view(hay).substr(0, pos))));
  };
  reg("index_of", {S, S}, [index_of](NativeCall& c) { return index_of(c, c.arg(1).as_string(), 0); });
  reg("index_of", {S, C}, [index_of](NativeCall& c) { return index_of(c, char_text(c.arg(1).as_char()), 0); });
  reg("index_of", {S, S, I}, [index_of](NativeCall& c) { return index_of(c, c.arg(1).as_string(), c.arg(2).as_int()); });
  auto sub = [](NativeCall& c, std::int64_t start, std::int64_t len) {
    const std::string& s = c.arg(0).as_string();
    charge(c, s.size());
    std::u32string u = decode(s);
    std::size_t b = clamp_pos(start, u.size());
    std::size_t n = len < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(len), u.size() - b);
    return Value(encode(std::u32string_view(u).substr(b, n)));
  };
  reg("sub_string", {S, I, I}, [sub](NativeCall& c) { return sub(c, c.arg(1).as_int(), c.arg(2).as_int()); });
  reg("sub_string", {S, I}, [sub](NativeCall& c) { return sub(c, c.arg(1).as_int(), INT64_MAX); });
  reg("sub_string", {S, R}, [sub](NativeCall& c) {
    const Value& r = c.arg(1);
    std::int64_t end = r.range_end() + (r.range_inclusive() ? 1 : 0);
    return sub(c, r.range_start(), end - r.range_start());
  });
  reg("get", {S, I}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    std::u32string u = decode(c.arg(0).as_string());
    std::int64_t i = c.arg(1).as_int(), n = static_cast<std::int64_t>(u.size());
    std::int64_t k = i < 0 ? n + i : i;
    if (k < 0 || k >= n)
      bad(ErrorKind::StringBounds, "String index " + std::to_string(i) + " out of bounds: only " + std::to_string(n) + " characters");
    return Value::character(u[static_cast<std::size_t>(k)]);
  });
  reg("split", {S, S}, [](NativeCall& c) {
    const std::string& s = c.arg(0).as_string();
    const std::string& sep = c.arg(1).as_string();
    charge(c, s.size());
    Array out;
    if (sep.empty()) {
      for (char32_t ch : decode(s)) out.emplace_back(char_text(ch));
      return Value(std::move(out));
    }
    std::size_t start = 0;
    while (true) {
      auto pos = find_text(s, sep, start);
      out.emplace_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
      if (pos == std::string::npos) break;
      start = pos + sep.size();
    }
    charge(c, 0, out.size());
    return Value(std::move(out));
  });
  reg("split", {S}, [](NativeCall& c) {
    const std::string& s = c.arg(0).as_string();
    charge(c, s.size());
    Array out;
    std::size_t i = 0;
    while (i < s.size()) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      std::size_t b = i;
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      if (i > b) out.emplace_back(s.substr(b, i - b));
    }
    charge(c, 0, out.size());
    return Value(std::move(out));
  });
  reg("replace", {S, S, S}, [&E](NativeCall& c) {
    const std::string from = c.arg(1).as_string(), to = c.arg(2).as_string();
    if (from.empty()) return Value();
    std::string& s = c.arg(0).string_mut();
    charge(c, s.size());
    std::string out;
    std::size_t start = 0;
    while (true) {
      auto pos = find_text(s, from, start);
      if (pos == std::string::npos) break;
      out.append(s, start, pos - start);
      out += to;
      start = pos + from.size();
      if (E.limits.max_text_bytes && out.size() > E.limits.max_text_bytes) break;
    }
    out.append(s, start, std::string::npos);
    charge(c, out.size());
    s = std::move(out);
    E.check_length(c.arg(0));
    return Value();
  });
  reg("chars", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size(), count_chars(c.arg(0).as_string()));
    Array out;
    for (char32_t ch : decode(c.arg(0).as_string())) out.push_back(Value::character(ch));
    return Value(std::move(out));
  });
  auto pad = [&E](NativeCall& c, const std::string& fill) {
    std::int64_t target = c.arg(1).as_int();
    if (fill.empty() || target <= 0) return Value();
    charge(c, c.arg(0).as_string().size());
    std::size_t have = count_chars(c.arg(0).as_string());
    if (static_cast<std::size_t>(target) <= have) return Value();
    std::size_t add = static_cast<std::size_t>(target) - have;
    if (E.limits.max_text_bytes && c.arg(0).as_string().size() + add * fill.size() > E.limits.max_text_bytes)
      bad(ErrorKind::DataTooLarge, "String would hold more than " + std::to_string(E.limits.max_text_bytes) + " bytes");
    charge(c, add * fill.size());
    std::string& s = c.arg(0).string_mut();
    for (std::size_t k = 0; k < add; ++k) s += fill;
    return Value();
  };
  reg("pad", {S, I, C}, [pad](NativeCall& c) { return pad(c, char_text(c.arg(2).as_char())); });
  reg("pad", {S, I, S}, [pad](NativeCall& c) { return pad(c, c.arg(2).as_string()); });
  reg("truncate", {S, I}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    std::u32string u = decode(c.arg(0).as_string());
    std::size_t n = clamp_pos(std::max<std::int64_t>(0, c.arg(1).as_int()), u.size());
    if (n < u.size()) c.arg(0).string_mut() = encode(std::u32string_view(u).substr(0, n));
    return Value();
  });

  // ---- arrays ----
  reg("len", {A}, [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).as_array().size())); });
  reg("is_empty", {A}, [](NativeCall& c) { return Value(c.arg(0).as_array().empty()); });
  reg("push", {A, ANY}, [&E](NativeCall& c) {
    if (E.limits.max_elements && c.arg(0).as_array().size() >= E.limits.max_elements)
      bad(ErrorKind::DataTooLarge, "Array would hold more than " + std::to_string(E.limits.max_elements) + " elements");
    c.arg(0).array_mut().push_back(c.arg(1));
    return Value();
  });
  reg("append", {A, A}, [&E](NativeCall& c) {
    Array add = c.arg(1).as_array();
    charge(c, 0, add.size());
    if (E.limits.max_elements && c.arg(0).as_array().size() + add.size() > E.limits.max_elements)
      bad(ErrorKind::DataTooLarge, "Array would hold more than " + std::to_string(E.limits.max_elements) + " elements");
    Array& a = c.arg(0).array_mut();
    a.insert(a.end(), add.begin(), add.end());
    return Value();
  });
  reg("insert", {A, I, ANY}, [&E](NativeCall& c) {
    if (E.limits.max_elements && c.arg(0).as_array().size() >= E.limits.max_elements)
      bad(ErrorKind::DataTooLarge, "Array would hold more than " + std::to_string(E.limits.max_elements) + " elements");
    charge(c, 0, c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    std::size_t at = clamp_pos(c.arg(1).as_int(), a.size());
    a.insert(a.begin() + static_cast<std::ptrdiff_t>(at), c.arg(2));
    return Value();
  });
  reg("pop", {A}, [](NativeCall& c) {
    if (c.arg(0).as_array().empty()) return Value();
    Array& a = c.arg(0).array_mut();
    Value v = std::move(a.back());
    a.pop_back();
    return v;
  });
  reg("shift", {A}, [](NativeCall& c) {
    if (c.arg(0).as_array().empty()) return Value();
    charge(c, 0, c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    Value v = std::move(a.front());
    a.erase(a.begin());
    return v;
  });
  reg("remove", {A, I}, [](NativeCall& c) {
    std::int64_t i = c.arg(1).as_int(), n = static_cast<std::int64_t>(c.arg(0).as_array().size());
    std::int64_t k = i < 0 ? n + i : i;
    if (k < 0 || k >= n) return Value();
    charge(c, 0, c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    Value v = std::move(a[static_cast<std::size_t>(k)]);
    a.erase(a.begin() + k);
    return v;
  });
  reg("clear", {A}, [](NativeCall& c) {
    charge(c, 0, c.arg(0).as_array().size());
    c.arg(0).array_mut().clear();
    return Value();
  });
  reg("truncate", {A, I}, [](NativeCall& c) {
    std::size_t n = clamp_pos(std::max<std::int64_t>(0, c.arg(1).as_int()), c.arg(0).as_array().size());
    if (n < c.arg(0).as_array().size()) c.arg(0).array_mut().resize(n);
    return Value();
  });
  // The position of the first element equal to the second argument, or -1.
  auto find_element = [&E](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    std::size_t compared = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (E.equal(a[i], c.arg(1), &compared)) {
        charge(c, 0, i + compared);
        return static_cast<std::int64_t>(i);
      }
    charge(c, 0, a.size() + compared);
    return std::int64_t{-1};
  };
  reg("contains", {A, ANY}, [find_element](NativeCall& c) { return Value(find_element(c) >= 0); });
  reg("index_of", {A, ANY}, [find_element](NativeCall& c) { return Value(find_element(c)); });
  reg("get", {A, I}, [](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    std::int64_t i = c.arg(1).as_int(), n = static_cast<std::int64_t>(a.size());
    std::int64_t k = i < 0 ? n + i : i;
    return k < 0 || k >= n ? Value() : a[static_cast<std::size_t>(k)];
  });
  reg("reverse", {A}, [](NativeCall& c) {
    charge(c, 0, c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    std::reverse(a.begin(), a.end());
    return Value();
  });
  reg("sort", {A}, [](NativeCall& c) {
    Array items = c.arg(0).as_array();
    charge(c, 0, items.size() * std::bit_width(items.size()));
    merge_sort(items, less_than);
    c.arg(0) = Value(std::move(items));
    return Value();
  });
  reg("sort", {A, FP}, [](NativeCall& c) {
    Array items = c.arg(0).as_array();
    Value fp = c.arg(1);
    merge_sort(items, [&](const Value& x, const Value& y) {
      Value r = c.call(fp, {x, y});
      if (!r.is_int()) bad(ErrorKind::MismatchDataType, "the sort function must return an integer");
      return r.as_int() < 0;
    });
    c.arg(0) = Value(std::move(items));
    return Value();
  });
  // The callbacks get the element, and its index too when they take two
  // arguments; one that takes none sees the element as `this`.
  auto each = [](NativeCall& c, const Value& src, const Value& fp, auto&& visit) {
    const bool with_index = c.takes(fp, 2);
    const bool as_this = !with_index && !c.takes(fp, 1) && c.takes(fp, 0);
    const Array& items = src.as_array();
    for (std::size_t i = 0; i < items.size(); ++i) {
      Value r;
      if (as_this) {
        Value self = items[i];
        r = c.call_with_this(fp, self, {});
      } else {
        r = with_index ? c.call(fp, {items[i], Value(static_cast<std::int64_t>(i))}) : c.call(fp, {items[i]});
      }
      if (!visit(items[i], std::move(r))) return false;
    }
    return true;
  };
  reg("map", {A, FP}, [each](NativeCall& c) {
    Array out;
    Value src = c.arg(0), fp = c.arg(1);
    each(c, src, fp, [&](const Value&, Value r) {
      out.push_back(std::move(r));
      return true;
    });
    return Value(std::move(out));
  });
  reg("filter", {A, FP}, [each](NativeCall& c) {
    Array out;
    Value src = c.arg(0), fp = c.arg(1);
    each(c, src, fp, [&](const Value& v, Value r) {
      if (truth(r)) out.push_back(v);
      return true;
    });
    return Value(std::move(out));
  });
  reg("for_each", {A, FP}, [each](NativeCall& c) {
    Value fp = c.arg(1);
    if (!c.takes(fp, 1) && !c.takes(fp, 2) && c.takes(fp, 0)) {
      // `this` is each element in turn, changed in place.
      for (std::size_t i = 0; i < c.arg(0).as_array().size(); ++i) {
        Value self = c.arg(0).as_array()[i];
        c.call_with_this(fp, self, {});
        if (i < c.arg(0).as_array().size()) c.arg(0).array_mut()[i] = std::move(self);
      }
      return Value();
    }
    Value src = c.arg(0);
    each(c, src, fp, [](const Value&, Value) { return true; });
    return Value();
  });
  auto reduce = [](NativeCall& c, Value acc) {
    Value src = c.arg(0), fp = c.arg(1);
    const bool with_index = c.takes(fp, 3);
    const Array& items = src.as_array();
    for (std::size_t i = 0; i < items.size(); ++i)
      acc = with_index ? c.call(fp, {acc, items[i], Value(static_cast<std::int64_t>(i))}) : c.call(fp, {acc, items[i]});
    return acc;
  };
  reg("reduce", {A, FP, ANY}, [reduce](NativeCall& c) { return reduce(c, c.arg(2)); });
  reg("reduce", {A, FP}, [reduce](NativeCall& c) { return reduce(c, Value()); });
  reg("some", {A, FP}, [each](NativeCall& c) {
    Value src = c.arg(0), fp = c.arg(1);
    return Value(!each(c, src, fp, [](const Value&, Value r) { return !truth(r); }));
  });
  reg("all", {A, FP}, [each](NativeCall& c) {
    Value src = c.arg(0), fp = c.arg(1);
    return Value(each(c, src, fp, [](const Value&, Value r) { return truth(r); }));
  });
  reg("find", {A, FP}, [each](NativeCall& c) {
    Value src = c.arg(0), fp = c.arg(1), found;
    each(c, src, fp, [&](const Value& v, Value r) {
      if (!truth(r)) return true;
      found = v;
      return false;
    });
    return found;
  });
  reg("extract", {A, I, I}, [](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    charge(c, 0, a.size());
    std::size_t b = clamp_pos(c.arg(1).as_int(), a.size());
    std::size_t n = c.arg(2).as_int() < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(c.arg(2).as_int()), a.size() - b);
    return Value(Array(a.begin() + static_cast<std::ptrdiff_t>(b), a.begin() + static_cast<std::ptrdiff_t>(b + n)));
  });
  reg("extract", {A, I}, [](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    charge(c, 0, a.size());
    std::size_t b = clamp_pos(c.arg(1).as_int(), a.size());
    return Value(Array(a.begin() + static_cast<std::ptrdiff_t>(b), a.end()));
  });
  reg("split", {A, I}, [](NativeCall& c) {
    charge(c, 0, c.arg(0).as_array().size());
    std::size_t at = clamp_pos(c.arg(1).as_int(), c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    Array tail(a.begin() + static_cast<std::ptrdiff_t>(at), a.end());
    a.resize(at);
    return Value(std::move(tail));
  });
  reg("dedup", {A}, [&E](NativeCall& c) {
    charge(c, 0, c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    Array out;
    for (Value& v : a)
      if (out.empty() || !E.equal(out.back(), v)) out.push_back(std::move(v));
    a = std::move(out);
    return Value();
  });
  reg("pad", {A, I, ANY}, [&E](NativeCall& c) {
    std::int64_t target = c.arg(1).as_int();
    if (target <= 0 || static_cast<std::size_t>(target) <= c.arg(0).as_array().size()) return Value();
    if (E.limits.max_elements && static_cast<std::size_t>(target) > E.limits.max_elements)
      bad(ErrorKind::DataTooLarge, "Array would hold more than " + std::to_string(E.limits.max_elements) + " elements");
    charge(c, 0, static_cast<std::size_t>(target));
    c.arg(0).array_mut().resize(static_cast<std::size_t>(target), c.arg(2));
    if (c.arg(2).is_heap()) E.check_size(c.arg(0));
    return Value();
  });
  reg("range", {I, I}, [](NativeCall& c) { return Value::range(c.arg(0).as_int(), c.arg(1).as_int(), false); });

  // ---- maps ----
  reg("len", {M}, [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).as_map().size())); });
  reg("is_empty", {M}, [](NativeCall& c) { return Value(c.arg(0).as_map().empty()); });
  reg("keys", {M}, [](NativeCall& c) {
    charge(c, 0, c.arg(0).as_map().size());
    Array out;
    for (auto& [k, v] : c.arg(0).as_map()) out.emplace_back(k);
    return Value(std::move(out));
  });
  reg("values", {M}, [](NativeCall& c) {
    charge(c, 0, c.arg(0).as_map().size());
    Array out;
    for (auto& [k, v] : c.arg(0).as_map()) out.push_back(v);
    return Value(std::move(out));
  });
  reg("contains", {M, S}, [](NativeCall& c) { return Value(c.arg(0).as_map().count(c.arg(1).as_string()) > 0); });
  reg("get", {M, S}, [](NativeCall& c) {
    auto it = c.arg(0).as_map().find(c.arg(1).as_string());
    return it == c.arg(0).as_map().end() ? Value() : it->second;
  });
  reg("set", {M, S, ANY}, [&E](NativeCall& c) {
    Map& m = c.arg(0).map_mut();
    m.insert_or_assign(c.arg(1).as_string(), c.arg(2));
    E.check_length(c.arg(0));
    return Value();
  });
  reg("remove", {M, S}, [](NativeCall& c) {
    if (!c.arg(0).as_map().count(c.arg(1).as_string())) return Value();
    Map& m = c.arg(0).map_mut();
    auto it = m.find(c.arg(1).as_string());
    Value v = std::move(it->second);
    m.erase(it);
    return v;
  });
  reg("clear", {M}, [](NativeCall& c) {
    charge(c, 0, c.arg(0).as_map().size());
    c.arg(0).map_mut().clear();
    return Value();
  });
  reg("mixin", {M, M}, [&E](NativeCall& c) {
    Map add = c.arg(1).as_map();
    charge(c, 0, add.size());
    Map& m = c.arg(0).map_mut();
    for (auto& [k, v] : add) m.insert_or_assign(k, v);
    E.check_length(c.arg(0));
    return Value();
  });
  reg("fill_with", {M, M}, [&E](NativeCall& c) {
    Map add = c.arg(1).as_map();
    charge(c, 0, add.size());
    Map& m = c.arg(0).map_mut();
    for (auto& [k, v] : add) m.emplace(k, v);
    E.check_length(c.arg(0));
    return Value();
  });

  // `len` and `is_empty` also read as properties.
  for (Param p : {S, A, M}) {
    e.register_fn("get$len", {p}, [](NativeCall& c) {
      const Value& v = c.arg(0);
      if (v.is_string()) charge(c, v.as_string().size());
      std::size_t n = v.is_string() ? count_chars(v.as_string()) : v.is_array() ? v.as_array().size() : v.as_map().size();
      return Value(static_cast<std::int64_t>(n));
    });
    e.register_fn("get$is_empty", {p}, [](NativeCall& c) {
      const Value& v = c.arg(0);
      return Value(v.is_string() ? v.as_string().empty() : v.is_array() ? v.as_array().empty() : v.as_map().empty());
    });
  }

  // ---- function pointers ----
  reg("get$name", {FP}, [](NativeCall& c) { return Value(c.arg(0).fn_name()); });
  register_stdlib_more(e);

  // ---- random ----
  reg("rand", {}, [&E](NativeCall&) { return Value(static_cast<std::int64_t>(E.rng())); });
  auto rand_between = [&E](std::int64_t lo, std::int64_t hi) {
    if (lo > hi) bad(ErrorKind::Runtime, "rand: empty range " + std::to_string(lo) + ".." + std::to_string(hi));
    std::uniform_int_distribution<std::int64_t> d(lo, hi);
    return Value(d(E.rng));
  };
  reg("rand", {I, I}, [rand_between](NativeCall& c) { return rand_between(c.arg(0).as_int(), c.arg(1).as_int()); });
  reg("rand", {R}, [rand_between](NativeCall& c) {
    const Value& r = c.arg(0);
    if (!r.range_inclusive() && r.range_end() <= r.range_start()) c.fail("rand: empty range");
    return rand_between(r.range_start(), r.range_inclusive() ? r.range_end() : r.range_end() - 1);
  });
  reg("rand_float", {}, [&E](NativeCall&) { return Value(std::uniform_real_distribution<double>(0.0, 1.0)(E.rng)); });
  reg("rand_float", {F, F}, [&E](NativeCall& c) {
    double lo = c.arg(0).as_float(), hi = c.arg(1).as_float();
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) c.fail("rand_float: invalid range");
    if (lo == hi) return Value(lo);
    return Value(std::uniform_real_distribution<double>(lo, hi)(E.rng));
  });
  reg("rand_bool", {}, [&E](NativeCall&) { return Value((E.rng() & 1) != 0); });
  reg("rand_bool", {F}, [&E](NativeCall& c) {
    double p = c.arg(0).as_float();
    if (!(p >= 0.0 && p <= 1.0)) c.fail("rand_bool: the probability must lie in 0.0..=1.0");
    return Value(std::uniform_real_distribution<double>(0.0, 1.0)(E.rng) < p);
  });
  reg("shuffle", {A}, [&E](NativeCall& c) {
    charge(c, 0, c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    std::shuffle(a.begin(), a.end(), E.rng);
    return Value();
  });
  reg("sample", {A}, [&E](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    if (a.empty()) return Value();
    return a[std::uniform_int_distribution<std::size_t>(0, a.size() - 1)(E.rng)];
  });
  reg("sample", {A, I}, [&E](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    std::int64_t n = std::clamp<std::int64_t>(c.arg(1).as_int(), 0, static_cast<std::int64_t>(a.size()));
    charge(c, 0, a.size());
    Array out;
    std::sample(a.begin(), a.end(), std::back_inserter(out), n, E.rng);
    std::shuffle(out.begin(), out.end(), E.rng);
    return Value(std::move(out));
  });
}

}  // namespace velmoran::rhai::detail
