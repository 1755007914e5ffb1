#pragma once
// How visible an entity is to others, from 0 (hidden) to 1 (fully visible);
// clients draw it faded or hidden, and replication leaves a nearly invisible
// entity out of strangers' views.
#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::visibility {

struct VisibilityComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<float> visibility{1.0f, true, false};
  // Time total seconds at which the entity was last revealed.
  double last_reveal = 0.0;
  // While set, the stealth step neither raises nor lowers `visibility`
  // (except through the illusion hat).
  bool locked = false;
  // Shown to nobody but the entity's own client, whatever `visibility` says.
  bool hidden = false;
};

}  // namespace velmoran::modules::visibility
