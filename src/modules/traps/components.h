#pragma once
// A trap catches the first suitable entity that touches it, hurts it once and
// holds it until the held entity dies, loses its body or comes back from death.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/tags/components.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::traps {

// The entity a trap holds. `resurrection` is the held entity's resurrection
// count at the catch, when it had one: the hold ends once the count moves on.
struct TrapHold {
  ecs::Entity entity;
  std::optional<std::uint32_t> resurrection;
};

struct TrapComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // A target must carry at least one of them.
  std::vector<tags::Tag> tags;
  // Dealt once, at the catch.
  float damage = 0.0f;
  // The trap entity is deleted when it lets go.
  bool auto_destroy = false;
  // The held entity's id, for the clients; none while the trap is free.
  ReplicatedField<std::optional<std::uint64_t>> trapped_id{std::nullopt, true, false};
  // None: the trap is free.
  std::optional<TrapHold> held;
};

// World resource: the trap that holds each held entity, one trap per entity.
// A catch (and a trap made already holding) writes the entry; the trap's
// release takes it out again, and an entry whose trap is gone leaves at the
// next lookup (`is_held`).
struct TrappedEntities {
  std::unordered_map<ecs::Entity, ecs::Entity> trap_of;
};

// A catch: {trap, target}; a release: {trap, none}.
struct TrapEvent {
  ecs::Entity trap;
  std::optional<ecs::Entity> target;
};

}  // namespace velmoran::modules::traps
