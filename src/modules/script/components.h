#pragma once
// The records of scripted entities: the script an entity runs, and the image
// a script gives it.
#include <cstdint>
#include <optional>
#include <string>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::script {

// The script an entity runs: a text that begins with "@" names a script file
// (the rest of the text), any other text is the script's source.
struct ScriptComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The id of the entity's registered script in the script engine; absent
  // until its registration succeeds.
  std::optional<std::uint64_t> script_id;
  std::string script;
};

// The picture a script shows on its entity (`set_entity_image`): an image
// name drawn on a layer at a scale; replicated to the entity's viewers.
struct ImageComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::string> image;
  ReplicatedField<std::string> layer;
  ReplicatedField<float> scale_x;
  ReplicatedField<float> scale_y;
};

}  // namespace velmoran::modules::script
