#include "modules/script/settings.h"

#include <string>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::script {

void read_entity_script(ScriptComponent& component, std::string_view prefix, const Config& config) {
  if (auto text = config.get_string(settings::settings_key(prefix, ".script"))) component.script = std::move(*text);
}

}  // namespace velmoran::modules::script
