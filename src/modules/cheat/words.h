#pragma once
// The text handling every administrator command shares: splitting a command
// into words, the wildcard match of role patterns, and the strict number
// readers of command arguments.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::modules::cheat {

// Longer command texts (in-game or posted) are ignored whole.
inline constexpr std::size_t kMaxCommandBytes = 1024;

// The pieces of `text` between every occurrence of `separator`: two in a row
// give an empty word, a leading or trailing one an empty first or last word,
// and the empty text one empty word. Views into `text`.
std::vector<std::string_view> collect_words(std::string_view text, char separator = ' ');

// `*` any run of bytes (also none), `?` exactly one byte, every other byte
// itself; the whole text must match. Case-sensitive; no other byte is special
// (unlike fnmatch, "[" and "\" are plain characters).
bool wildcard_match(std::string_view pattern, std::string_view text);

// An optional "+" or "-" and decimal digits, all of the word, within range.
std::optional<std::int32_t> read_i32(std::string_view word);
// An optional "+" and decimal digits, all of the word, within range.
std::optional<std::uint32_t> read_u32(std::string_view word);
// Decimal notation with sign, fraction and exponent, or inf, infinity, nan in
// any letter case (with a sign); all of the word. A number beyond a double's
// range, too large or too small, does not read.
std::optional<double> read_f64(std::string_view word);
// As read_f64, then narrowed; a finite value beyond a float's range reads as
// infinite.
std::optional<float> read_f32(std::string_view word);

// Words from `first` on joined with single blanks, trimmed of surrounding
// white space.
std::string joined_words(const std::vector<std::string_view>& words, std::size_t first);

// Minutes converted for an answer: truncated toward zero, saturating at the
// bounds of a signed 32-bit integer, 0 for NaN.
std::int32_t whole_minutes(double minutes);

// A number in its shortest exact decimal form without exponent ("120", "1.5").
std::string plain_number(double value);

}  // namespace velmoran::modules::cheat
