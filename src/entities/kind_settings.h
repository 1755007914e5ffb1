#pragma once
// Entity kind lists in the settings, read the one way every module reads them.
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/kinds.h"

namespace velmoran::entities {

// The kinds named at `key`, a list of kind names: nothing when the key is
// missing or holds no list of texts; a name that is no kind throws
// settings::SettingsError naming the key ("names no entity kind "<name>""),
// which stops start-up.
std::optional<std::vector<EntityType>> read_entity_kind_list(const Config& config, const std::string& key);

}  // namespace velmoran::entities
