#pragma once
// Helpers the two files of the standard library share (internal).

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "core/rhai/engine_impl.h"

namespace velmoran::rhai::detail::lib {

using P = Param;
inline const P I = P::of_kind(Kind::Int), F = P::of_kind(Kind::Float), S = P::of_kind(Kind::String),
        B = P::of_kind(Kind::Bool), A = P::of_kind(Kind::Array), M = P::of_kind(Kind::Map),
        C = P::of_kind(Kind::Char), FP = P::of_kind(Kind::FnPtr), R = P::of_kind(Kind::Range), ANY = P::any();

[[noreturn]] inline void bad(ErrorKind k, std::string m) { fail(k, std::move(m)); }

// Charges the running script for the BYTES of text and the ELEMENTS a call
// scans, copies or builds (the call itself counted one operation already).
inline void charge(NativeCall& c, std::size_t bytes, std::size_t elements = 0) {
  static_cast<Interp*>(c.caller)->charge(bytes, elements, nullptr);
}

inline bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// The byte offset of character K (at most the length).
inline std::size_t char_offset(std::string_view s, std::size_t k) {
  std::size_t i = 0;
  for (; i < s.size(); ++i)
    if (!is_continuation(s[i]) && k-- == 0) break;
  return i;
}

inline std::u32string decode(const std::string& s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) out += next_char(s, i);
  return out;
}
inline std::string encode(std::u32string_view s) {
  std::string out;
  for (char32_t c : s) append_utf8(out, c);
  return out;
}
inline std::string char_text(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}
inline std::int64_t int_of(double f) {
  if (!std::isfinite(f) || f >= 9223372036854775808.0 || f < -9223372036854775808.0)
    bad(ErrorKind::Arithmetic, "Integer overflow: " + format_float(f) + " has no integer value");
  return static_cast<std::int64_t>(f);
}
// A character position: negative counts from the end; clamped to [0, len].
inline std::size_t clamp_pos(std::int64_t i, std::size_t len) {
  std::int64_t n = static_cast<std::int64_t>(len);
  if (i < 0) i = std::max<std::int64_t>(0, n + i);
  return static_cast<std::size_t>(std::min(i, n));
}

inline bool less_than(const Value& a, const Value& b) {
  if (a.is_int() && b.is_int()) return a.as_int() < b.as_int();
  if ((a.is_int() || a.is_float()) && (b.is_int() || b.is_float())) {
    double x = a.is_int() ? static_cast<double>(a.as_int()) : a.as_float();
    double y = b.is_int() ? static_cast<double>(b.as_int()) : b.as_float();
    return x < y;
  }
  if (a.is_string() && b.is_string()) return a.as_string() < b.as_string();
  if (a.kind() == Kind::Char && b.kind() == Kind::Char) return a.as_char() < b.as_char();
  if (a.is_bool() && b.is_bool()) return a.as_bool() < b.as_bool();
  bad(ErrorKind::MismatchDataType, "cannot sort values of kinds " + std::string(kind_name(a.kind())) + " and " +
                                       std::string(kind_name(b.kind())));
}

// A merge sort: unlike std::sort it stays within the array whatever the
// comparison answers (a script's comparison need not be consistent).
template <typename Less>
inline void merge_sort(Array& a, Less less) {
  Array buffer(a.size());
  for (std::size_t width = 1; width < a.size(); width *= 2) {
    for (std::size_t lo = 0; lo < a.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, a.size()), hi = std::min(lo + 2 * width, a.size());
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = less(a[j], a[i]) ? a[j++] : a[i++];
      while (i < mid) buffer[k++] = a[i++];
      while (j < hi) buffer[k++] = a[j++];
    }
    a.swap(buffer);
  }
}

inline bool truth(const Value& v) {
  if (!v.is_bool()) bad(ErrorKind::MismatchDataType, "the function must return a bool");
  return v.as_bool();
}


}  // namespace velmoran::rhai::detail::lib
