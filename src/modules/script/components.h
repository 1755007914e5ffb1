#pragma once
// The script an entity runs: a text that begins with "@" names a script file
// (the rest of the text), any other text is the script's source.
#include <cstdint>
#include <optional>
#include <string>

#include "core/ecs/component.h"

namespace velmoran::modules::script {

struct ScriptComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The id of the entity's registered script in the script engine; absent
  // until its registration succeeds.
  std::optional<std::uint64_t> script_id;
  std::string script;
};

}  // namespace velmoran::modules::script
