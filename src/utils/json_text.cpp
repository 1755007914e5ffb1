/*
 * Appends JSON strings and floating-point numbers to a caller's buffer, leaving what it already
 * holds in place. Numbers go through append_floating, which handles the sign, zero and non-finite
 * values and has std::to_chars find the shortest digits that read back to the same value.
 * append_layout then only moves the decimal point, so no precision is lost.
 */
#include "utils/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace velmoran::json_text {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Lays out the shortest digits of a value the way the common shortest-number
// writers do: plain decimals while the decimal point falls within
// `max_integer_digits` digits and the value is at least 1e-5, exponents
// otherwise. `scientific` is the shortest scientific form of a finite,
// non-zero magnitude ("1.234e+03").
void append_layout(std::string& out, std::string_view scientific, int max_integer_digits) {
  const std::size_t e_at = scientific.find('e');
  std::string digits;
  for (const char c : scientific.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  const int exponent = std::atoi(std::string(scientific.substr(e_at + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  // k is the number of zeros needed after the digits to reach the decimal point; it is negative
  // when some digits fall behind the point. 1234 has kk 4 and k 0, giving "1234.0"; 12.5 has kk 2
  // and k -1, giving "12.5".
  const int k = kk - length;
  if (k >= 0 && kk <= max_integer_digits) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= max_integer_digits) {
    out.append(digits, 0, static_cast<std::size_t>(kk));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    // For 0.00123 the exponent is -3 and kk is -2, so two zeros come before "123".
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    // With a limit of 16, 1e15 is still written out in full, while 1e16 has kk 17 and becomes
    // "1e16".
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out += std::to_string(kk - 1);
  }
}

template <class F>
void append_floating(std::string& out, F value, int max_integer_digits) {
  // JSON has no text for NaN or infinity, so they become null, without a sign.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // signbit also sees the sign of negative zero, which is written as "-0.0".
  if (std::signbit(value)) out.push_back('-');
  const F magnitude = std::fabs(value);
  if (magnitude == 0) {
    out += "0.0";
    return;
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  append_layout(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)), max_integer_digits);
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(kHexDigits[static_cast<unsigned char>(c) >> 4]);
          out.push_back(kHexDigits[static_cast<unsigned char>(c) & 0x0F]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void append_number(std::string& out, double value) { append_floating(out, value, 16); }

void append_number(std::string& out, float value) { append_floating(out, value, 13); }

}  // namespace velmoran::json_text
