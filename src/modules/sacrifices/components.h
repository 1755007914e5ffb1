#pragma once
// A circle of sacrifices: a trap that records the entity its trap takes hold
// of as its target, drains it and, once the target is gone, performs a drawn
// native action on the players around it (or on itself).
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/tags/components.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::sacrifices {

struct SacrificesComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The target's id, for the clients; none while the circle holds nothing or
  // when the target has no id. Starts flagged for the first update, not set.
  ReplicatedField<std::optional<std::uint64_t>> target_id{std::nullopt, false, true};
  // The entity being sacrificed. The record outlives the trap's hold: it
  // lasts until the sacrifice completes.
  std::optional<ecs::Entity> target;
  // The target's entity kind code when it was taken; 0 while empty.
  std::uint16_t target_type = 0;
  // The target's tags when it was taken; none when it carried none.
  std::optional<std::vector<tags::Tag>> target_tags;
};

}  // namespace velmoran::modules::sacrifices
