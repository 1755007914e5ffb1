#pragma once
// The trap services the actions use, over the world that `lay_trap` and the
// held-entity test need whole: whether a trap holds an entity, laying a trap
// on a victim, and releasing the trap that holds one. Nothing else of the
// world is reached through it (in particular not the pending invocations).
// Empty in a world without TrappedEntities: then nobody is held and nothing
// is laid.
#include <optional>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/traps/components.h"

namespace velmoran::modules::actions {

class TrapWorld {
 public:
  TrapWorld() = default;
  explicit TrapWorld(ecs::World& world);

  explicit operator bool() const { return trapped_ != nullptr; }

  // True while a trap holds `entity`, counting a trap laid this tick whose
  // components are not inserted yet.
  bool holds(ecs::Entity entity) const;
  // Lays a trap of `kind` holding `victim` at its position (entities/traps.h);
  // the trap entity exists at once and is recorded as the victim's trap.
  std::optional<ecs::Entity> lay(entities::EntityType kind, ecs::Entity victim) const;
  // The trap recorded for `victim`, if any (it may hold nobody any more).
  std::optional<ecs::Entity> trap_of(ecs::Entity victim) const;
  // Frees `victim` from `trap` when the trap has its record: it lets go (the
  // clients see it free, a release event is written, a self-destroying trap
  // is deleted at the next maintenance) and the victim's entry leaves the
  // table. A trap laid this tick, still without its record, is left alone.
  void release(ecs::Entity trap, ecs::Entity victim) const;

 private:
  ecs::World* world_ = nullptr;
  traps::TrappedEntities* trapped_ = nullptr;
};

}  // namespace velmoran::modules::actions
