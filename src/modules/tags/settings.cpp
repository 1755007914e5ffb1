/*
 * Turns tag names in the settings into tag values, as a list or as a table of factors. The readers
 * tell two kinds of failure apart: a value that is absent or of the wrong shape comes back as a
 * failed result, while an unknown tag name throws. The `read_value` overloads replace the output
 * only after a complete read and otherwise leave the matter to the strict-mode check.
 */
#include "modules/tags/settings.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"
#include "utils/text.h"

namespace velmoran::modules::tags {

namespace {

// Worked out at compile time, so a longer name added to the table enlarges the buffer below by
// itself; at present it is 27.
constexpr std::size_t kLongestTagName = [] {
  std::size_t longest = 0;
  for (std::string_view name : kTagNames) longest = std::max(longest, name.size());
  return longest;
}();

}  // namespace

Expected<Tag> parse_tag_name(std::string_view text) {
  // Every tag name is ASCII, so a text whose Unicode lower-case form is not
  // ASCII (or is longer than every name) matches none.
  std::array<char, kLongestTagName> buffer{};
  if (const auto length = lower_ascii_form(text, buffer)) {
    const std::string_view lowered(buffer.data(), *length);
    // The position in the name table is the tag's value, so the table must keep the order of the
    // enum.
    for (std::size_t i = 0; i < kTagNames.size(); ++i) {
      if (kTagNames[i] == lowered) return static_cast<Tag>(i);
    }
  }
  return fail("no match");
}

settings::SettingsError bad_tag_name(std::string_view key, std::string_view name) {
  return settings::SettingsError(
      std::string(key),
      settings::SettingsError::Whole{"called `Result::unwrap()` on an `Err` value: \"no match\" (" + std::string(key) +
                                     ": \"" + std::string(name) + "\" names no tag)"});
}

Expected<std::vector<Tag>> read_tag_list_setting(const Config& config, std::string_view key) {
  auto names = settings::get_string_list(config, key);
  if (!names) return fail(names.error());
  std::vector<Tag> tags;
  tags.reserve(names->size());
  for (const std::string& name : *names) {
    const auto tag = parse_tag_name(name);
    // An unknown name would make every tag rule of the kind silently wrong.
    if (!tag) throw bad_tag_name(key, name);
    // Order and repeats are kept as the settings give them.
    tags.push_back(*tag);
  }
  return tags;
}

Expected<TagMultipliers> read_tag_multiplier_table(const Config& config, std::string_view key) {
  const ConfigNode* table = config.node(key);
  if (table == nullptr) return fail("not found");
  if (!table->is_table()) return fail("not a table");
  // The table reads as a whole before any name is looked at: one value that
  // is no number drops it, whatever its names.
  std::vector<std::pair<const std::string*, float>> values;
  values.reserve(table->entries.size());
  for (const auto& [name, entry] : table->entries) {
    const auto number = json_to_f64(entry.value);
    if (!number) return fail("\"" + name + "\" is not a number");
    // Only the address of the name is stored; it stays valid because the configuration is not
    // changed while this function runs.
    values.emplace_back(&name, static_cast<float>(*number));
  }
  TagMultipliers multipliers;
  for (const auto& [name, value] : values) {
    const auto tag = parse_tag_name(*name);
    if (!tag) throw bad_tag_name(key, *name);
    // Names that differ only in case give the same tag, so with "Spider" and "spider" the one
    // visited later sets the factor.
    multipliers[*tag] = value;
  }
  return multipliers;
}

void read_value(const Config& config, const std::string& key, std::vector<Tag>& out) {
  if (auto list = read_tag_list_setting(config, key)) {
    out = std::move(*list);
  } else {
    // Reached for a failed result only; an unknown name leaves as an exception. If this call
    // returns, `out` still holds its earlier value, so a caller can set defaults beforehand.
    settings::refuse_when_strict(config, key, "a list of tag names");
  }
}

void read_value(const Config& config, const std::string& key, TagMultipliers& out) {
  if (auto table = read_tag_multiplier_table(config, key)) {
    out = std::move(*table);
  } else {
    settings::refuse_when_strict(config, key, "a table of numbers by tag name");
  }
}

// With the prefix "wolf", the list is looked up under the key that settings_key builds from "wolf"
// and ".tags".
void read_tags_component(TagsComponent& tags, std::string_view prefix, const Config& config) {
  read_value(config, settings::settings_key(prefix, ".tags"), tags.tags);
}

}  // namespace velmoran::modules::tags
