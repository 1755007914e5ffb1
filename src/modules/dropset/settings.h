#pragma once
// Reader of an entity kind's drop-set settings.
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/dropset/components.h"

namespace velmoran::modules::dropset {

// The ".dropset.*" keys under `prefix`; each missing or unusable one keeps its field.
void read_dropset_component(DropSetComponent& drops, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::dropset
