#pragma once
// Small stateless text functions shared by several subsystems: Unicode
// lower-casing and trimming, the edit distance between two names, grapheme
// truncation and stepping, the removal of line separators, the debug form of
// a text, the player-data storage key of a game mode and the network-mode
// parser. Texts are UTF-8; invalid bytes count as one U+FFFD character each.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/expected.h"

namespace velmoran {

// How the server reaches its players: it accepts connections itself, or it
// works behind a relay service.
enum class NetworkMode : std::uint8_t { Host = 0, Relay = 1 };

// Full Unicode lower-casing (the one-to-many mapping of U+0130 and the
// final-sigma rule included).
std::string to_lower_unicode(std::string_view text);
// The same lower-case form, appended to `out`: no allocation beyond the
// growth of `out`.
void append_lower_unicode(std::string& out, std::string_view text);

// The lower-case form of a text that can only match ASCII names (settings
// names of kinds): the Unicode lower-case mapping of the text when that is
// ASCII, written into `out`, with its length; nothing when the lowered text
// would not be ASCII or would not fit `out` (it then matches no such name).
std::optional<std::size_t> lower_ascii_form(std::string_view text, std::span<char> out);

// The debug form of an optional text in log lines and error messages:
// Some(<the text's debug form, below>) or None.
std::string optional_debug_text(std::optional<std::string_view> text);

// The debug form of a text in log lines: the text in double quotes, with a
// backslash, a double quote, tab, line feed, carriage return and NUL written
// as \\, \", \t, \n, \r and \0, every other character that is not
// printable (controls, format characters, line and paragraph separators,
// white space other than the blank, private-use, surrogate and unassigned
// code points) and a combining mark at the very start as \u{<lower-case
// hex>}, and an invalid byte as \x<two hex digits>.
std::string debug_text(std::string_view text);
// The same escapes appended to `out`, without the quotes and leaving double
// quotes as they are: a text that cannot break the line it is written into.
void append_debug_escaped(std::string& out, std::string_view text);

// The text without Unicode white space at either end.
std::string_view trim_unicode(std::string_view text);

// True for a code point with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);

// Edit distance in Unicode characters (insert, delete, substitute: 1 each).
std::size_t levenshtein_distance(std::string_view a, std::string_view b);

// Distance between two player or item names: both lower-cased and trimmed, then
// 0 when equal, else their Levenshtein distance. No threshold is applied here.
std::size_t name_distance(std::string_view a, std::string_view b);

// Keeps the first `n` extended grapheme clusters of `text`. A cluster is never
// cut, so the result's byte length may be far larger than `n`.
void truncate_graphemes(std::string& text, std::size_t n);

// Number of extended grapheme clusters in `text`.
std::size_t count_graphemes(std::string_view text);

// True for a character with the Unicode Alphabetic property or a numeric
// general category (decimal digits, letter numbers, other numbers).
bool is_alphanumeric(char32_t c);

// The characters of `text` for which `keep` is true, in their order; an
// invalid byte counts as one U+FFFD.
std::string keep_characters(std::string_view text, bool (*keep)(char32_t c));

// Where the extended grapheme cluster that starts at byte `pos` ends (`pos`
// must be where a cluster starts); text.size() when `pos` is at the end.
std::size_t grapheme_end(std::string_view text, std::size_t pos);

// Removes every U+2028 (line separator), U+2029 (paragraph separator) and
// U+000B (vertical tab); line feeds and carriage returns stay.
void remove_line_separators(std::string& text);

// The game modes that keep their player data apart from the ordinary modes.
inline constexpr std::uint32_t kGameModeVizedivizi = 5;
inline constexpr std::uint32_t kGameModeMode036 = 6;

// The storage key of player data `name` under game mode number `game_mode`:
// "vizedivizi_<name>" in mode 5, "mode036_<name>" in mode 6, else `name`.
std::string game_mode_storage_prefix(std::string_view name, std::uint32_t game_mode);

// "host" or "relay" in any letter case (no trimming); anything else fails with "no match".
Expected<NetworkMode> parse_network_mode(std::string_view text);

}  // namespace velmoran
