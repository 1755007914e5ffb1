/*
 * Finds a kind by scanning the kind table for lower-cased text, and builds settings prefixes from
 * the same table.
 */
#include "entities/kinds.h"

#include "utils/text.h"

namespace velmoran::entities {
namespace {

constexpr std::size_t kLongestSettingsName = [] {
  std::size_t longest = 0;
  for (const EntityKindRow& row : kEntityKinds) longest = std::max(longest, row.settings_name.size());
  return longest;
}();

}  // namespace

Expected<EntityType> parse_entity_type(std::string_view text) {
  // Sized by the longest settings name, 25 characters, so every name in the table fits; without a
  // length the scan is skipped.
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
