#pragma once
// Readers of tag names in entity settings.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/tags/components.h"
#include "utils/expected.h"

namespace velmoran::modules::tags {

// The list of tag names at `key`, in list order. Fails (the caller keeps its
// list) when the key is missing or is not a list of texts; throws
// settings::SettingsError naming the key when an element names no tag.
Expected<std::vector<Tag>> read_tag_list_setting(const Config& config, std::string_view key);

// "<prefix>.tags" replaces the component's list when it reads.
void read_tags_component(TagsComponent& tags, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::tags
