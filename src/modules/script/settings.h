#pragma once
#include <string_view>

#include "core/argconfig/config.h"
#include "modules/script/components.h"

namespace velmoran::modules::script {

// Reads "<prefix>.script" as one text into `script`, replacing it; a missing
// key or a value that is no text leaves it as it was.
void read_entity_script(ScriptComponent& component, std::string_view prefix, const Config& config);

}  // namespace velmoran::modules::script
