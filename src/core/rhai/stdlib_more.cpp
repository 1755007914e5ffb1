// The rest of the standard library: the editing functions of strings and
// arrays, the callbacks that take an index, object-map filters, ranges with a
// step, integer bit fields and number texts, JSON text of maps.

#include <bit>
#include <cstring>

#include "core/rhai/stdlib_common.h"

namespace velmoran::rhai::detail {
using namespace lib;
namespace {

// A start and a length from the book's (start, len) or range forms, within SIZE.
struct Span {
  std::size_t start, len;
};
Span span_of(std::int64_t start, std::int64_t len, std::size_t size) {
  std::size_t b = clamp_pos(start, size);
  std::size_t n = len <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(len), size - b);
  return {b, n};
}
Span span_of(const Value& r, std::size_t size) {
  std::int64_t end = r.range_end();
  if (r.range_inclusive() && end < INT64_MAX) ++end;
  std::int64_t start = std::max<std::int64_t>(0, r.range_start());
  if (end <= start) return {std::min<std::size_t>(static_cast<std::size_t>(start), size), 0};
  return span_of(start, end - start, size);
}

// Calls FP with the element and, when FP takes two arguments, its index too.
Value call_indexed(NativeCall& c, const Value& fp, bool with_index, const Value& v, std::size_t i) {
  if (with_index) return c.call(fp, {v, Value(static_cast<std::int64_t>(i))});
  return c.call(fp, {v});
}

void check_elements(const Engine::Impl& E, std::size_t n) {
  if (E.limits.max_elements && n > E.limits.max_elements)
    bad(ErrorKind::DataTooLarge, "Array would hold more than " + std::to_string(E.limits.max_elements) + " elements");
}

std::string radix_text(std::uint64_t v, int radix) {
  if (v == 0) return "0";
  std::string out;
  while (v) {
    out += "0123456789abcdef"[v % static_cast<std::uint64_t>(radix)];
    v /= static_cast<std::uint64_t>(radix);
  }
  return {out.rbegin(), out.rend()};
}

void json_string(std::string& out, const std::string& s) {
  out += '"';
  for (char ch : s) {
    auto u = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", u);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void json(const Engine::Impl& E, std::string& out, const Value& v, std::uint32_t depth) {
  if (depth > 64) bad(ErrorKind::DataTooLarge, "to_json: value nested too deeply");
  if (E.limits.max_text_bytes && out.size() > E.limits.max_text_bytes)
    bad(ErrorKind::DataTooLarge, "to_json: text past " + std::to_string(E.limits.max_text_bytes) + " bytes");
  switch (v.kind()) {
    case Kind::Unit: out += "null"; return;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Kind::Int: out += std::to_string(v.as_int()); return;
    case Kind::Float:
      if (!std::isfinite(v.as_float())) bad(ErrorKind::Runtime, "to_json: " + format_float(v.as_float()) + " has no JSON form");
      out += format_float(v.as_float());
      return;
    case Kind::Char: json_string(out, char_text(v.as_char())); return;
    case Kind::String: json_string(out, v.as_string()); return;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& x : v.as_array()) {
        if (!first) out += ',';
        first = false;
        json(E, out, x, depth + 1);
      }
      out += ']';
      return;
    }
    case Kind::Map: {
      out += '{';
      bool first = true;
      for (const auto& [k, x] : v.as_map()) {
        if (!first) out += ',';
        first = false;
        json_string(out, k);
        out += ':';
        json(E, out, x, depth + 1);
      }
      out += '}';
      return;
    }
    default: json_string(out, E.text(v, false)); return;
  }
}

std::int64_t bit_index(std::int64_t bit) {
  // Negative bits count from the most significant end, as the book's bit fields do.
  std::int64_t b = bit < 0 ? 64 + bit : bit;
  if (b < 0 || b >= 64) bad(ErrorKind::Arithmetic, "Bit-field index " + std::to_string(bit) + " out of bounds: only 64 bits");
  return b;
}

std::uint64_t bit_mask(std::int64_t len) { return len >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1; }

}  // namespace

void register_stdlib_more(Engine& e) {
  auto& E = e.impl();
  auto reg = [&](const char* name, std::vector<Param> ps, NativeFn fn) { e.register_fn(name, std::move(ps), std::move(fn)); };

  // ---- strings ----
  e.register_fn("get$bytes", {S}, [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).as_string().size())); });
  reg("to_chars", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size(), count_chars(c.arg(0).as_string()));
    Array out;
    for (char32_t ch : decode(c.arg(0).as_string())) out.push_back(Value::character(ch));
    return Value(std::move(out));
  });
  auto chars_span = [](NativeCall& c, Span sp) {
    charge(c, c.arg(0).as_string().size(), sp.len);
    std::u32string u = decode(c.arg(0).as_string());
    Array out;
    for (std::size_t i = sp.start; i < sp.start + sp.len && i < u.size(); ++i) out.push_back(Value::character(u[i]));
    return Value(std::move(out));
  };
  reg("chars", {S, R}, [chars_span](NativeCall& c) { return chars_span(c, span_of(c.arg(1), count_chars(c.arg(0).as_string()))); });
  reg("chars", {S, I}, [chars_span](NativeCall& c) {
    return chars_span(c, span_of(c.arg(1).as_int(), INT64_MAX, count_chars(c.arg(0).as_string())));
  });
  reg("chars", {S, I, I}, [chars_span](NativeCall& c) {
    return chars_span(c, span_of(c.arg(1).as_int(), c.arg(2).as_int(), count_chars(c.arg(0).as_string())));
  });
  reg("set", {S, I, C}, [](NativeCall& c) {
    std::size_t n = count_chars(c.arg(0).as_string());
    charge(c, c.arg(0).as_string().size());
    std::int64_t i = c.arg(1).as_int(), k = i < 0 ? static_cast<std::int64_t>(n) + i : i;
    if (k >= 0 && static_cast<std::size_t>(k) < n) set_char(c.arg(0).string_mut(), static_cast<std::size_t>(k), c.arg(2).as_char());
    return Value();
  });
  auto remove_text = [](NativeCall& c, const std::string& what) {
    charge(c, c.arg(0).as_string().size());
    if (what.empty() || find_text(c.arg(0).as_string(), what, 0) == std::string::npos) return Value();
    std::string& s = c.arg(0).string_mut();
    std::string out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = find_text(s, what, start)) != std::string::npos; start = pos + what.size())
      out.append(s, start, pos - start);
    out.append(s, start, std::string::npos);
    s = std::move(out);
    return Value();
  };
  reg("remove", {S, S}, [remove_text](NativeCall& c) { return remove_text(c, c.arg(1).as_string()); });
  reg("remove", {S, C}, [remove_text](NativeCall& c) { return remove_text(c, char_text(c.arg(1).as_char())); });
  reg("pop", {S}, [](NativeCall& c) {
    const std::string& s = c.arg(0).as_string();
    if (s.empty()) return Value();
    std::size_t at = s.size() - 1;
    while (at > 0 && is_continuation(s[at])) --at;
    std::size_t i = at;
    char32_t ch = next_char(s, i);
    c.arg(0).string_mut().erase(at);
    return Value::character(ch);
  });
  reg("pop", {S, I}, [](NativeCall& c) {
    const std::string& s = c.arg(0).as_string();
    std::size_t n = count_chars(s);
    std::size_t take = c.arg(1).as_int() <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(c.arg(1).as_int()), n);
    charge(c, s.size());
    std::size_t at = char_offset(s, n - take);
    std::string tail = s.substr(at);
    c.arg(0).string_mut().erase(at);
    return Value(std::move(tail));
  });
  reg("clear", {S}, [](NativeCall& c) {
    c.arg(0).string_mut().clear();
    return Value();
  });
  auto crop = [](NativeCall& c, Span sp) {
    const std::string& s = c.arg(0).as_string();
    charge(c, s.size());
    std::size_t b = char_offset(s, sp.start), e = char_offset(s, sp.start + sp.len);
    std::string kept = s.substr(b, e - b);
    c.arg(0).string_mut() = std::move(kept);
    return Value();
  };
  reg("crop", {S, I}, [crop](NativeCall& c) { return crop(c, span_of(c.arg(1).as_int(), INT64_MAX, count_chars(c.arg(0).as_string()))); });
  reg("crop", {S, I, I}, [crop](NativeCall& c) {
    return crop(c, span_of(c.arg(1).as_int(), c.arg(2).as_int(), count_chars(c.arg(0).as_string())));
  });
  reg("crop", {S, R}, [crop](NativeCall& c) { return crop(c, span_of(c.arg(1), count_chars(c.arg(0).as_string()))); });
  // Splits at separators, at most SEGMENTS pieces (0: no limit), from the end when REVERSE.
  auto split = [](NativeCall& c, const std::string& sep, std::int64_t segments, bool reverse) {
    const std::string& s = c.arg(0).as_string();
    charge(c, s.size());
    Array out;
    if (segments == 1 || sep.empty()) {
      out.emplace_back(s);
      return Value(std::move(out));
    }
    std::vector<std::size_t> cuts;
    for (std::size_t pos = find_text(s, sep, 0); pos != std::string::npos; pos = find_text(s, sep, pos + sep.size()))
      cuts.push_back(pos);
    std::size_t keep = segments > 1 ? std::min<std::size_t>(cuts.size(), static_cast<std::size_t>(segments - 1)) : cuts.size();
    if (reverse) cuts.erase(cuts.begin(), cuts.end() - static_cast<std::ptrdiff_t>(keep));
    else cuts.resize(keep);
    std::size_t start = 0;
    for (std::size_t pos : cuts) {
      out.emplace_back(s.substr(start, pos - start));
      start = pos + sep.size();
    }
    out.emplace_back(s.substr(start));
    if (reverse) std::reverse(out.begin(), out.end());
    charge(c, 0, out.size());
    return Value(std::move(out));
  };
  reg("split", {S, C}, [split](NativeCall& c) { return split(c, char_text(c.arg(1).as_char()), 0, false); });
  reg("split", {S, S, I}, [split](NativeCall& c) { return split(c, c.arg(1).as_string(), std::max<std::int64_t>(1, c.arg(2).as_int()), false); });
  reg("split", {S, C, I}, [split](NativeCall& c) {
    return split(c, char_text(c.arg(1).as_char()), std::max<std::int64_t>(1, c.arg(2).as_int()), false);
  });
  reg("split_rev", {S, S}, [split](NativeCall& c) { return split(c, c.arg(1).as_string(), 0, true); });
  reg("split_rev", {S, C}, [split](NativeCall& c) { return split(c, char_text(c.arg(1).as_char()), 0, true); });
  reg("split_rev", {S, S, I}, [split](NativeCall& c) {
    return split(c, c.arg(1).as_string(), std::max<std::int64_t>(1, c.arg(2).as_int()), true);
  });
  reg("split_rev", {S, C, I}, [split](NativeCall& c) {
    return split(c, char_text(c.arg(1).as_char()), std::max<std::int64_t>(1, c.arg(2).as_int()), true);
  });
  reg("split", {S, I}, [](NativeCall& c) {  // at a character position: the two parts
    const std::string& s = c.arg(0).as_string();
    charge(c, s.size());
    std::size_t at = char_offset(s, clamp_pos(c.arg(1).as_int(), count_chars(s)));
    return Value(Array{Value(s.substr(0, at)), Value(s.substr(at))});
  });
  reg("trim_start", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    std::string& s = c.arg(0).string_mut();
    s.erase(0, std::min(s.size(), s.find_first_not_of(" \t\r\n")));
    return Value();
  });
  reg("trim_end", {S}, [](NativeCall& c) {
    charge(c, c.arg(0).as_string().size());
    std::string& s = c.arg(0).string_mut();
    s.erase(s.find_last_not_of(" \t\r\n") + 1);
    return Value();
  });
  reg("append", {S, ANY}, [&E](NativeCall& c) {
    std::string t = c.arg(1).is_string() ? c.arg(1).as_string() : E.text(c.arg(1), false);
    charge(c, t.size());
    c.arg(0).string_mut() += t;
    E.check_length(c.arg(0));
    return Value();
  });
  auto replace_all = [&E](NativeCall& c, const std::string& from, const std::string& to) {
    charge(c, c.arg(0).as_string().size());
    if (from.empty() || find_text(c.arg(0).as_string(), from, 0) == std::string::npos) return Value();
    std::string& s = c.arg(0).string_mut();
    std::string out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = find_text(s, from, start)) != std::string::npos; start = pos + from.size()) {
      out.append(s, start, pos - start);
      out += to;
      if (E.limits.max_text_bytes && out.size() > E.limits.max_text_bytes) break;
    }
    out.append(s, start, std::string::npos);
    charge(c, out.size());
    s = std::move(out);
    E.check_length(c.arg(0));
    return Value();
  };
  reg("replace", {S, C, C}, [replace_all](NativeCall& c) {
    return replace_all(c, char_text(c.arg(1).as_char()), char_text(c.arg(2).as_char()));
  });
  reg("replace", {S, S, C}, [replace_all](NativeCall& c) { return replace_all(c, c.arg(1).as_string(), char_text(c.arg(2).as_char())); });
  reg("replace", {S, C, S}, [replace_all](NativeCall& c) { return replace_all(c, char_text(c.arg(1).as_char()), c.arg(2).as_string()); });
  for (bool upper : {true, false}) {
    reg(upper ? "make_upper" : "make_lower", {S}, [upper](NativeCall& c) {
      charge(c, c.arg(0).as_string().size());
      std::string& s = c.arg(0).string_mut();
      for (char& ch : s)
        ch = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(ch)) : std::tolower(static_cast<unsigned char>(ch)));
      return Value();
    });
    reg(upper ? "make_upper" : "make_lower", {C}, [upper](NativeCall& c) {
      char32_t ch = c.arg(0).as_char();
      if (ch < 128) c.arg(0) = Value::character(static_cast<char32_t>(upper ? std::toupper(static_cast<int>(ch)) : std::tolower(static_cast<int>(ch))));
      return Value();
    });
  }
  reg("index_of", {S, C, I}, [](NativeCall& c) {
    const std::string& hay = c.arg(0).as_string();
    charge(c, hay.size());
    std::int64_t from = c.arg(2).as_int();
    std::size_t start = char_offset(hay, from < 0 ? clamp_pos(from, count_chars(hay)) : static_cast<std::size_t>(from));
    std::size_t pos = find_text(hay, char_text(c.arg(1).as_char()), start);
    if (pos == std::string::npos) return Value(std::int64_t{-1});
    return Value(static_cast<std::int64_t>(count_chars(std::string_view(hay).substr(0, pos))));
  });
  reg("*", {S, I}, [&E](NativeCall& c) {  // repeated
    std::int64_t n = c.arg(1).as_int();
    const std::string& s = c.arg(0).as_string();
    if (n <= 0 || s.empty()) return Value("");
    if (E.limits.max_text_bytes && static_cast<std::uint64_t>(n) > E.limits.max_text_bytes / s.size())
      bad(ErrorKind::DataTooLarge, "String would hold more than " + std::to_string(E.limits.max_text_bytes) + " bytes");
    charge(c, s.size() * static_cast<std::size_t>(n));
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) out += s;
    return Value(std::move(out));
  });
  // Characters.
  using CharTest = bool (*)(char32_t);
  static const std::pair<const char*, CharTest> char_tests[] = {
      {"is_digit", [](char32_t ch) { return ch >= '0' && ch <= '9'; }},
      {"is_alphabetic", [](char32_t ch) { return ch < 128 ? std::isalpha(static_cast<int>(ch)) != 0 : ch >= 0xC0; }},
      {"is_alphanumeric", [](char32_t ch) { return ch < 128 ? std::isalnum(static_cast<int>(ch)) != 0 : ch >= 0xC0; }},
      {"is_whitespace", [](char32_t ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r') || ch == 0x85 || ch == 0xA0; }},
      {"is_uppercase", [](char32_t ch) { return ch >= 'A' && ch <= 'Z'; }},
      {"is_lowercase", [](char32_t ch) { return ch >= 'a' && ch <= 'z'; }},
      {"is_ascii", [](char32_t ch) { return ch < 128; }},
  };
  for (auto& [name, test] : char_tests) {
    CharTest t = test;
    reg(name, {C}, [t](NativeCall& c) { return Value(t(c.arg(0).as_char())); });
  }

  // ---- arrays ----
  reg("set", {A, I, ANY}, [](NativeCall& c) {
    std::int64_t i = c.arg(1).as_int(), n = static_cast<std::int64_t>(c.arg(0).as_array().size());
    std::int64_t k = i < 0 ? n + i : i;
    if (k >= 0 && k < n) c.arg(0).array_mut()[static_cast<std::size_t>(k)] = c.arg(2);
    return Value();
  });
  auto splice = [&E](NativeCall& c, Span sp, const Array& with) {
    const std::size_t size = c.arg(0).as_array().size();
    check_elements(E, size - sp.len + with.size());
    charge(c, 0, size + with.size());
    Array& a = c.arg(0).array_mut();
    auto at = a.begin() + static_cast<std::ptrdiff_t>(sp.start);
    at = a.erase(at, at + static_cast<std::ptrdiff_t>(sp.len));
    a.insert(at, with.begin(), with.end());
    return Value();
  };
  reg("splice", {A, I, I, A}, [splice](NativeCall& c) {
    Array with = c.arg(3).as_array();
    return splice(c, span_of(c.arg(1).as_int(), c.arg(2).as_int(), c.arg(0).as_array().size()), with);
  });
  reg("splice", {A, R, A}, [splice](NativeCall& c) {
    Array with = c.arg(2).as_array();
    return splice(c, span_of(c.arg(1), c.arg(0).as_array().size()), with);
  });
  // Removes the span and returns it (drain) or keeps only it (retain).
  auto cut = [](NativeCall& c, Span sp, bool keep) {
    charge(c, 0, c.arg(0).as_array().size());
    Array& a = c.arg(0).array_mut();
    auto b = a.begin() + static_cast<std::ptrdiff_t>(sp.start), e = b + static_cast<std::ptrdiff_t>(sp.len);
    Array inside(b, e);
    if (keep) {
      Array outside(a.begin(), b);
      outside.insert(outside.end(), e, a.end());
      a = std::move(inside);
      return Value(std::move(outside));
    }
    a.erase(b, e);
    return Value(std::move(inside));
  };
  reg("drain", {A, I, I}, [cut](NativeCall& c) { return cut(c, span_of(c.arg(1).as_int(), c.arg(2).as_int(), c.arg(0).as_array().size()), false); });
  reg("drain", {A, R}, [cut](NativeCall& c) { return cut(c, span_of(c.arg(1), c.arg(0).as_array().size()), false); });
  reg("retain", {A, I, I}, [cut](NativeCall& c) { return cut(c, span_of(c.arg(1).as_int(), c.arg(2).as_int(), c.arg(0).as_array().size()), true); });
  reg("retain", {A, R}, [cut](NativeCall& c) { return cut(c, span_of(c.arg(1), c.arg(0).as_array().size()), true); });
  // drain(fn) and retain(fn): the elements the function picks go out, or stay.
  for (bool drain : {true, false}) {
    reg(drain ? "drain" : "retain", {A, FP}, [drain](NativeCall& c) {
      Value src = c.arg(0), fp = c.arg(1);
      bool idx = c.takes(fp, 2);
      Array picked, rest;
      const Array& items = src.as_array();
      for (std::size_t i = 0; i < items.size(); ++i)
        (truth(call_indexed(c, fp, idx, items[i], i)) ? picked : rest).push_back(items[i]);
      charge(c, 0, items.size());
      c.arg(0) = Value(drain ? std::move(rest) : std::move(picked));
      return Value(drain ? std::move(picked) : std::move(rest));
    });
  }
  reg("chop", {A, I}, [](NativeCall& c) {  // keeps the last N
    std::size_t size = c.arg(0).as_array().size();
    std::size_t keep = c.arg(1).as_int() <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(c.arg(1).as_int()), size);
    if (keep == size) return Value();
    charge(c, 0, size);
    Array& a = c.arg(0).array_mut();
    a.erase(a.begin(), a.end() - static_cast<std::ptrdiff_t>(keep));
    return Value();
  });
  reg("extract", {A, R}, [](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    Span sp = span_of(c.arg(1), a.size());
    charge(c, 0, sp.len);
    auto b = a.begin() + static_cast<std::ptrdiff_t>(sp.start);
    return Value(Array(b, b + static_cast<std::ptrdiff_t>(sp.len)));
  });
  reg("find_map", {A, FP}, [](NativeCall& c) {
    Value src = c.arg(0), fp = c.arg(1);
    bool idx = c.takes(fp, 2);
    const Array& items = src.as_array();
    for (std::size_t i = 0; i < items.size(); ++i) {
      Value r = call_indexed(c, fp, idx, items[i], i);
      if (!r.is_unit()) return r;
    }
    return Value();
  });
  reg("zip", {A, A, FP}, [&E](NativeCall& c) {
    Value a = c.arg(0), b = c.arg(1), fp = c.arg(2);
    bool idx = c.takes(fp, 3);
    std::size_t n = std::min(a.as_array().size(), b.as_array().size());
    Array out;
    for (std::size_t i = 0; i < n; ++i) {
      if (idx) out.push_back(c.call(fp, {a.as_array()[i], b.as_array()[i], Value(static_cast<std::int64_t>(i))}));
      else out.push_back(c.call(fp, {a.as_array()[i], b.as_array()[i]}));
    }
    check_elements(E, out.size());
    return Value(std::move(out));
  });
  auto reduce_rev = [](NativeCall& c, Value acc) {
    Value src = c.arg(0), fp = c.arg(1);
    bool idx = c.takes(fp, 3);
    const Array& items = src.as_array();
    for (std::size_t i = items.size(); i-- > 0;) {
      if (idx) acc = c.call(fp, {acc, items[i], Value(static_cast<std::int64_t>(i))});
      else acc = c.call(fp, {acc, items[i]});
    }
    return acc;
  };
  reg("reduce_rev", {A, FP}, [reduce_rev](NativeCall& c) { return reduce_rev(c, Value()); });
  reg("reduce_rev", {A, FP, ANY}, [reduce_rev](NativeCall& c) { return reduce_rev(c, c.arg(2)); });
  reg("sort_desc", {A}, [](NativeCall& c) {
    Array items = c.arg(0).as_array();
    charge(c, 0, items.size() * std::bit_width(items.size()));
    merge_sort(items, [](const Value& x, const Value& y) { return less_than(y, x); });
    c.arg(0) = Value(std::move(items));
    return Value();
  });
  reg("dedup", {A, FP}, [](NativeCall& c) {
    Value src = c.arg(0), fp = c.arg(1);
    Array out;
    for (const Value& v : src.as_array())
      if (out.empty() || !truth(c.call(fp, {out.back(), v}))) out.push_back(v);
    c.arg(0) = Value(std::move(out));
    return Value();
  });
  reg("index_of", {A, FP}, [](NativeCall& c) {
    Value src = c.arg(0), fp = c.arg(1);
    bool idx = c.takes(fp, 2);
    const Array& items = src.as_array();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (truth(call_indexed(c, fp, idx, items[i], i))) return Value(static_cast<std::int64_t>(i));
    return Value(std::int64_t{-1});
  });
  reg("index_of", {A, ANY, I}, [&E](NativeCall& c) {
    const Array& a = c.arg(0).as_array();
    std::size_t compared = 0;
    for (std::size_t i = clamp_pos(c.arg(2).as_int(), a.size()); i < a.size(); ++i)
      if (E.equal(a[i], c.arg(1), &compared)) {
        charge(c, 0, i + compared);
        return Value(static_cast<std::int64_t>(i));
      }
    charge(c, 0, a.size() + compared);
    return Value(std::int64_t{-1});
  });
  for (bool largest : {true, false}) {
    reg(largest ? "max" : "min", {A}, [largest](NativeCall& c) {
      const Array& a = c.arg(0).as_array();
      charge(c, 0, a.size());
      if (a.empty()) return Value();
      const Value* best = &a[0];
      for (const Value& v : a)
        if (largest ? less_than(*best, v) : less_than(v, *best)) best = &v;
      return *best;
    });
  }
  reg("sort_by", {A, FP}, [](NativeCall& c) {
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

  // ---- object maps ----
  auto map_pick = [](NativeCall& c, bool keep_picked, bool change, bool return_other) {
    Value src = c.arg(0), fp = c.arg(1);
    Map picked, rest;
    for (const auto& [k, v] : src.as_map()) (truth(c.call(fp, {Value(k), v})) ? picked : rest).emplace(k, v);
    charge(c, 0, src.as_map().size());
    if (change) c.arg(0) = Value(keep_picked ? picked : rest);
    if (return_other) return Value(keep_picked ? std::move(rest) : std::move(picked));
    return Value(keep_picked ? std::move(picked) : std::move(rest));
  };
  reg("filter", {M, FP}, [map_pick](NativeCall& c) { return map_pick(c, true, false, false); });
  reg("drain", {M, FP}, [map_pick](NativeCall& c) { return map_pick(c, false, true, true); });
  reg("retain", {M, FP}, [map_pick](NativeCall& c) { return map_pick(c, true, true, true); });
  reg("to_json", {M}, [&E](NativeCall& c) {
    std::string out;
    json(E, out, c.arg(0), 1);
    charge(c, out.size());
    return Value(std::move(out));
  });

  // ---- ranges ----
  reg("range", {I, I, I}, [](NativeCall& c) {
    if (c.arg(2).as_int() == 0) c.fail("range: the step cannot be zero");
    return Value::range(c.arg(0).as_int(), c.arg(1).as_int(), false, c.arg(2).as_int());
  });
  e.register_fn("get$start", {R}, [](NativeCall& c) { return Value(c.arg(0).range_start()); });
  e.register_fn("get$end", {R}, [](NativeCall& c) { return Value(c.arg(0).range_end()); });
  e.register_fn("get$is_inclusive", {R}, [](NativeCall& c) { return Value(c.arg(0).range_inclusive()); });
  e.register_fn("get$is_exclusive", {R}, [](NativeCall& c) { return Value(!c.arg(0).range_inclusive()); });
  auto range_len = [](const Value& r) -> std::int64_t {
    __int128 lo = r.range_start(), hi = r.range_end();
    if (r.range_inclusive()) ++hi;
    __int128 step = r.range_step();
    __int128 n = step > 0 ? (hi - lo + step - 1) / step : (lo - hi - step - 1) / -step;
    if (n <= 0) return 0;
    return n > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(n);
  };
  e.register_fn("get$is_empty", {R}, [range_len](NativeCall& c) { return Value(range_len(c.arg(0)) == 0); });
  e.register_fn("get$len", {R}, [range_len](NativeCall& c) { return Value(range_len(c.arg(0))); });
  reg("is_empty", {R}, [range_len](NativeCall& c) { return Value(range_len(c.arg(0)) == 0); });
  reg("len", {R}, [range_len](NativeCall& c) { return Value(range_len(c.arg(0))); });
  reg("contains", {R, I}, [](NativeCall& c) { return Value(range_contains(c.arg(0), c.arg(1).as_int())); });

  // ---- integers ----
  reg("get_bit", {I, I}, [](NativeCall& c) {
    return Value(((static_cast<std::uint64_t>(c.arg(0).as_int()) >> bit_index(c.arg(1).as_int())) & 1) != 0);
  });
  reg("set_bit", {I, I, B}, [](NativeCall& c) {
    std::uint64_t mask = std::uint64_t{1} << bit_index(c.arg(1).as_int());
    auto v = static_cast<std::uint64_t>(c.arg(0).as_int());
    v = c.arg(2).as_bool() ? v | mask : v & ~mask;
    c.arg(0) = Value(static_cast<std::int64_t>(v));
    return Value();
  });
  auto bits_of = [](std::int64_t value, std::int64_t from, std::int64_t len) {
    std::int64_t b = bit_index(from);
    std::int64_t n = std::clamp<std::int64_t>(len, 0, 64 - b);
    Array out;
    for (std::int64_t i = 0; i < n; ++i) out.emplace_back(((static_cast<std::uint64_t>(value) >> (b + i)) & 1) != 0);
    return Value(std::move(out));
  };
  reg("bits", {I}, [bits_of](NativeCall& c) { return bits_of(c.arg(0).as_int(), 0, 64); });
  reg("bits", {I, I}, [bits_of](NativeCall& c) { return bits_of(c.arg(0).as_int(), c.arg(1).as_int(), 64); });
  reg("bits", {I, I, I}, [bits_of](NativeCall& c) { return bits_of(c.arg(0).as_int(), c.arg(1).as_int(), c.arg(2).as_int()); });
  reg("get_bits", {I, I, I}, [](NativeCall& c) {
    std::int64_t b = bit_index(c.arg(1).as_int());
    std::int64_t n = std::clamp<std::int64_t>(c.arg(2).as_int(), 0, 64 - b);
    return Value(static_cast<std::int64_t>((static_cast<std::uint64_t>(c.arg(0).as_int()) >> b) & bit_mask(n)));
  });
  reg("set_bits", {I, I, I, I}, [](NativeCall& c) {
    std::int64_t b = bit_index(c.arg(1).as_int());
    std::int64_t n = std::clamp<std::int64_t>(c.arg(2).as_int(), 0, 64 - b);
    std::uint64_t mask = bit_mask(n) << b;
    auto v = static_cast<std::uint64_t>(c.arg(0).as_int());
    v = (v & ~mask) | ((static_cast<std::uint64_t>(c.arg(3).as_int()) << b) & mask);
    c.arg(0) = Value(static_cast<std::int64_t>(v));
    return Value();
  });
  static const std::pair<const char*, int> radixes[] = {{"to_hex", 16}, {"to_octal", 8}, {"to_binary", 2}};
  for (auto& [name, radix] : radixes) {
    int r = radix;
    reg(name, {I}, [r](NativeCall& c) { return Value(radix_text(static_cast<std::uint64_t>(c.arg(0).as_int()), r)); });
  }

  // ---- BLOBs (byte arrays) ----
  const P BL = P::of_kind(Kind::Blob);
  auto check_bytes = [&E](std::size_t n) {
    if (E.limits.max_text_bytes && n > E.limits.max_text_bytes)
      bad(ErrorKind::DataTooLarge, "BLOB would hold more than " + std::to_string(E.limits.max_text_bytes) + " bytes");
  };
  reg("blob", {}, [](NativeCall&) { return Value::blob({}); });
  auto make_blob = [check_bytes](NativeCall& c, std::int64_t n, std::int64_t v) {
    std::size_t len = n <= 0 ? 0 : static_cast<std::size_t>(n);
    check_bytes(len);
    charge(c, len);
    return Value::blob(Blob(len, static_cast<std::uint8_t>(v)));
  };
  reg("blob", {I}, [make_blob](NativeCall& c) { return make_blob(c, c.arg(0).as_int(), 0); });
  reg("blob", {I, I}, [make_blob](NativeCall& c) { return make_blob(c, c.arg(0).as_int(), c.arg(1).as_int()); });
  reg("to_blob", {S}, [](NativeCall& c) {  // the UTF-8 bytes
    const std::string& s = c.arg(0).as_string();
    charge(c, s.size());
    return Value::blob(Blob(s.begin(), s.end()));
  });
  reg("as_string", {BL}, [](NativeCall& c) {
    const Blob& b = c.arg(0).as_blob();
    charge(c, b.size());
    return Value(valid_utf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
  });
  reg("to_array", {BL}, [](NativeCall& c) {
    const Blob& b = c.arg(0).as_blob();
    charge(c, 0, b.size());
    Array out;
    for (std::uint8_t x : b) out.emplace_back(static_cast<std::int64_t>(x));
    return Value(std::move(out));
  });
  reg("len", {BL}, [](NativeCall& c) { return Value(static_cast<std::int64_t>(c.arg(0).as_blob().size())); });
  reg("is_empty", {BL}, [](NativeCall& c) { return Value(c.arg(0).as_blob().empty()); });
  reg("get", {BL, I}, [](NativeCall& c) {
    const Blob& b = c.arg(0).as_blob();
    std::int64_t i = c.arg(1).as_int(), n = static_cast<std::int64_t>(b.size()), k = i < 0 ? n + i : i;
    return k < 0 || k >= n ? Value() : Value(static_cast<std::int64_t>(b[static_cast<std::size_t>(k)]));
  });
  reg("set", {BL, I, I}, [](NativeCall& c) {
    std::int64_t i = c.arg(1).as_int(), n = static_cast<std::int64_t>(c.arg(0).as_blob().size()), k = i < 0 ? n + i : i;
    if (k >= 0 && k < n) c.arg(0).blob_mut()[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(c.arg(2).as_int());
    return Value();
  });
  reg("push", {BL, I}, [check_bytes](NativeCall& c) {
    check_bytes(c.arg(0).as_blob().size() + 1);
    c.arg(0).blob_mut().push_back(static_cast<std::uint8_t>(c.arg(1).as_int()));
    return Value();
  });
  reg("append", {BL, BL}, [check_bytes](NativeCall& c) {
    Blob add = c.arg(1).as_blob();
    check_bytes(c.arg(0).as_blob().size() + add.size());
    charge(c, add.size());
    Blob& b = c.arg(0).blob_mut();
    b.insert(b.end(), add.begin(), add.end());
    return Value();
  });
  reg("pop", {BL}, [](NativeCall& c) {
    if (c.arg(0).as_blob().empty()) return Value();
    Blob& b = c.arg(0).blob_mut();
    std::int64_t v = b.back();
    b.pop_back();
    return Value(v);
  });
  reg("shift", {BL}, [](NativeCall& c) {
    if (c.arg(0).as_blob().empty()) return Value();
    charge(c, c.arg(0).as_blob().size());
    Blob& b = c.arg(0).blob_mut();
    std::int64_t v = b.front();
    b.erase(b.begin());
    return Value(v);
  });
  reg("clear", {BL}, [](NativeCall& c) {
    c.arg(0).blob_mut().clear();
    return Value();
  });
  reg("truncate", {BL, I}, [](NativeCall& c) {
    std::size_t n = clamp_pos(std::max<std::int64_t>(0, c.arg(1).as_int()), c.arg(0).as_blob().size());
    if (n < c.arg(0).as_blob().size()) c.arg(0).blob_mut().resize(n);
    return Value();
  });
  reg("contains", {BL, I}, [](NativeCall& c) {
    const Blob& b = c.arg(0).as_blob();
    charge(c, b.size());
    return Value(std::find(b.begin(), b.end(), c.arg(1).as_int()) != b.end());
  });

  // ---- function pointers ----
  e.register_fn("get$is_anonymous", {FP}, [](NativeCall& c) { return Value(c.arg(0).fn_name().starts_with("anon$")); });
  reg("is_anonymous", {FP}, [](NativeCall& c) { return Value(c.arg(0).fn_name().starts_with("anon$")); });
}

}  // namespace velmoran::rhai::detail
