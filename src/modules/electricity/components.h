#pragma once
// Electrical parts and what the electricity network tells about them.
// Light on purpose: the vacuum chests, hazards, heat sources, pads, doors and
// replication all test a part's power. The grid the network is built on is
// in grid.h.
#include <cstdint>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::electricity {

// One electrical part. It is powered while enabled and energized and not
// overloaded; the electricity step files it into its grid cell and joins it
// into a network while `state_changed` is set, which a new part starts with.
// Tracked: the electricity step learns of new, changed and removed parts
// from the storage's change events.
struct ElectricalComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  static constexpr bool ecs_tracked = true;

  // What the part adds to and draws from its network while it is enabled.
  std::int32_t produce_power = 0;
  std::int32_t consume_power = 0;
  ReplicatedField<bool> energized{false, true, false};
  ReplicatedField<bool> overload{false, true, false};
  ReplicatedField<bool> enabled{true, true, false};
  bool state_changed = true;
};

// The one power test: enabled and energized and not overloaded.
inline bool is_powered(const ElectricalComponent& part) {
  return part.enabled.value && part.energized.value && !part.overload.value;
}

// The same for an entity that may have no part: one without is always on.
inline bool is_powered_or_unwired(const ElectricalComponent* part) { return part == nullptr || is_powered(*part); }

// Marks a part that is sent to every client while energized and only to its
// owner's team while not.
struct HideWhenPowerOffComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// Written by the electricity step once for each part it filed anew or whose
// `energized` or `overload` it changed.
struct ElectricalPowerChangedEvent {
  ecs::Entity entity;
};

}  // namespace velmoran::modules::electricity
