#pragma once
// Readers of tag names in entity settings.
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "modules/tags/components.h"
#include "utils/expected.h"

namespace velmoran::modules::tags {

// The error every reader of tag names in settings throws for a name that is
// no tag: the parser's failure first, then the key and the name.
settings::SettingsError bad_tag_name(std::string_view key, std::string_view name);

// The list of tag names at `key`, in list order. Fails (the caller keeps its
// list) when the key is missing or is not a list of texts; throws
// settings::SettingsError naming the key when an element names no tag.
Expected<std::vector<Tag>> read_tag_list_setting(const Config& config, std::string_view key);

// The table at `key` from tag name (letter case ignored) to multiplier. Fails
// (the caller keeps its table) when the key is missing, is not a table, or a
// value is not a number; throws settings::SettingsError naming the key when a
// name is no tag.
Expected<TagMultipliers> read_tag_multiplier_table(const Config& config, std::string_view key);

// The settings readers' forms (found by argument lookup from the table rows):
// a list or table that reads replaces the field whole; otherwise it stays.
void read_value(const Config& config, const std::string& key, std::vector<Tag>& out);
void read_value(const Config& config, const std::string& key, TagMultipliers& out);

// "<prefix>.tags" replaces the component's list when it reads.
void read_tags_component(TagsComponent& tags, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::tags
