#include "modules/tags/settings.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::tags {

Expected<Tag> parse_tag_name(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < kTagNames.size(); ++i) {
    if (kTagNames[i] == lowered) return static_cast<Tag>(i);
  }
  return fail("no match");
}

Expected<std::vector<Tag>> read_tag_list_setting(const Config& config, std::string_view key) {
  auto names = settings::get_string_list(config, key);
  if (!names) return fail(names.error());
  std::vector<Tag> tags;
  tags.reserve(names->size());
  for (const std::string& name : *names) {
    const auto tag = parse_tag_name(name);
    // An unknown name would make every tag rule of the kind silently wrong.
    if (!tag) throw settings::SettingsError(std::string(key), "\"" + name + "\" names no tag");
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
    values.emplace_back(&name, static_cast<float>(*number));
  }
  TagMultipliers multipliers;
  for (const auto& [name, value] : values) {
    const auto tag = parse_tag_name(*name);
    if (!tag) throw settings::SettingsError(std::string(key), "\"" + *name + "\" names no tag");
    multipliers[*tag] = value;
  }
  return multipliers;
}

void read_value(const Config& config, const std::string& key, std::vector<Tag>& out) {
  if (auto list = read_tag_list_setting(config, key)) out = std::move(*list);
}

void read_value(const Config& config, const std::string& key, TagMultipliers& out) {
  if (auto table = read_tag_multiplier_table(config, key)) out = std::move(*table);
}

void read_tags_component(TagsComponent& tags, std::string_view prefix, const Config& config) {
  if (auto list = read_tag_list_setting(config, settings::settings_key(prefix, ".tags"))) tags.tags = std::move(*list);
}

}  // namespace velmoran::modules::tags
