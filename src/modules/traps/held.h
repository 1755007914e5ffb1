#pragma once
// Which entity a trap holds, asked by the catch step and by the web-trap
// shield, and the traps made already holding their victim (ice and web traps
// of the shields).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/traps/components.h"
#include "modules/transform/components.h"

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

// The hold of a catch on `target`: with its resurrection counter when it is
// alive with one.
TrapHold hold_on(const ecs::World& world, ecs::Entity target);

// Puts the trap in the held state on `target`, with the id the clients see:
// `trapped_id` flagged as changed but not yet set, as at a catch.
void start_holding(TrapComponent& trap, TrapHold hold, std::optional<std::uint64_t> target_id);

// One trap entity of a kind as its prefab makes it: the component bundle read
// from the kind's settings section, whose trap record and transform the
// caller fills in before it is spawned through the kind's deferred spawner.
class TrapBundle {
 public:
  virtual ~TrapBundle() = default;
  virtual TrapComponent& trap() = 0;
  virtual TransformComponent& transform() = 0;
  // Creates the entity now; its components arrive at the next world
  // maintenance. Safe inside a running system.
  virtual ecs::Entity spawn_lazy(ecs::World& world) = 0;
};

// Reads a fresh bundle of one trap kind from the world's settings; null when
// the kind cannot be made.
using TrapBundleSource = std::function<std::unique_ptr<TrapBundle>(const ecs::World& world)>;

// Makes a trap that already holds `target`: the bundle's trap record holds it
// (see `hold_on`, `start_holding`) with `target_id` for the clients, the trap
// is spawned lazily from the bundle and `trapped` maps the target to it.
// The caller places the bundle's transform first. Gives the new trap.
ecs::Entity spawn_holding_trap(ecs::World& world, TrappedEntities& trapped, ecs::Entity target,
                               std::optional<std::uint64_t> target_id, TrapBundle& bundle);

// The web trap of the spider shield: `spawn_holding_trap` with a WebTrap bundle.
inline ecs::Entity spawn_holding_web_trap(ecs::World& world, TrappedEntities& trapped, ecs::Entity target,
                                          std::optional<std::uint64_t> target_id, TrapBundle& web_trap) {
  return spawn_holding_trap(world, trapped, target, target_id, web_trap);
}

}  // namespace velmoran::modules::traps
