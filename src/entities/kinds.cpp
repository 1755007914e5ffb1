#include "entities/kinds.h"

namespace velmoran::entities {
namespace {

constexpr std::size_t kLongestSettingsName = [] {
  std::size_t longest = 0;
  for (const EntityKindRow& row : kEntityKinds) longest = std::max(longest, row.settings_name.size());
  return longest;
}();

// The settings names are ASCII, so a text can only match if its lower-case form
// is ASCII too. Under the Unicode lower-case mapping that leaves the ASCII
// letters and digits and one more character: the Kelvin sign (U+212A, UTF-8
// E2 84 AA), which lower-cases to k. Every other non-ASCII character
// lower-cases to something non-ASCII (İ to i followed by a combining dot), so
// the text matches no name. Returns the lowered length, or nothing when the
// text cannot match.
std::optional<std::size_t> lower_ascii_form(std::string_view text, std::array<char, kLongestSettingsName>& out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    char lowered = 0;
    if (byte < 0x80) {
      lowered = (byte >= 'A' && byte <= 'Z') ? char(byte - 'A' + 'a') : char(byte);
      i += 1;
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
      lowered = 'k';
      i += 3;
    } else {
      return std::nullopt;
    }
    if (n == out.size()) return std::nullopt;
    out[n++] = lowered;
  }
  return n;
}

}  // namespace

Expected<EntityType> parse_entity_type(std::string_view text) {
  std::array<char, kLongestSettingsName> buffer{};
  const auto length = lower_ascii_form(text, buffer);
  if (length) {
    const std::string_view lowered(buffer.data(), *length);
    for (const EntityKindRow& row : kEntityKinds) {
      if (row.settings_name == lowered) return row.type;
    }
  }
  return fail("no match");
}

std::string entity_config_prefix(EntityType type) {
  std::string prefix = "entities.";
  prefix += entity_type_name(type);
  return prefix;
}

}  // namespace velmoran::entities
