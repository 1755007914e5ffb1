#pragma once
// Which entity a trap holds, asked by the catch step and by the trapping
// shields, and the hold a catch (or a trap laid on its victim) starts.
#include <cstdint>
#include <optional>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "modules/traps/components.h"

namespace velmoran::modules::traps {

// True when a trap holds `entity`:
//   - no entry in `trapped`: false;
//   - the entry's trap has no trap record: true while the trap entity is
//     alive (a trap made this tick gets its record at the next maintenance),
//     otherwise the entry is dropped and the answer is false;
//   - the trap is free or holds another entity: false (the stale entry is
//     dropped);
//   - the held entity is alive with a resurrection counter: true exactly when
//     the trap recorded that counter and it has not moved on;
//   - otherwise: true when the trap recorded no counter.
bool is_held(const ecs::World& world, TrappedEntities& trapped, ecs::Entity entity);
// The same answer for a reader that may not write the table: a stale entry
// stays until a writer's lookup drops it.
bool is_held(const ecs::World& world, const TrappedEntities& trapped, ecs::Entity entity);

// The hold of a catch on `target`: with its resurrection counter when it is
// alive with one.
TrapHold hold_on(const ecs::World& world, ecs::Entity target);

// Puts the trap in the held state on `target`, with the id the clients see:
// `trapped_id` flagged as changed but not yet set, as at a catch.
void start_holding(TrapComponent& trap, TrapHold hold, std::optional<std::uint64_t> target_id);

// Lets the trap go of what it holds: the held entity's entry leaves `trapped`
// when it names this trap, the clients see no trapped id any more and a
// release {trap, none} is written. True when the trap destroys itself on
// release: the caller deletes the trap entity then.
bool release(ecs::Entity trap_entity, TrapComponent& trap, TrappedEntities& trapped,
             ecs::EventChannel<TrapEvent>& events);

}  // namespace velmoran::modules::traps
