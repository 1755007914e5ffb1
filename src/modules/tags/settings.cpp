#include "modules/tags/settings.h"

#include <cctype>
#include <string>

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

void read_tags_component(TagsComponent& tags, std::string_view prefix, const Config& config) {
  if (auto list = read_tag_list_setting(config, settings::settings_key(prefix, ".tags"))) tags.tags = std::move(*list);
}

}  // namespace velmoran::modules::tags
