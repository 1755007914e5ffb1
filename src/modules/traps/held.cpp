/*
 * Answers whether an entity is held by comparing two records that must agree: the entry in
 * `trap_of` and the trap's own `held`. `entry_of` sorts the entry into one of four cases, which
 * both `is_held` overloads share. `start_holding` changes only the trap, so its caller has to
 * write the table entry, whereas `release` clears both.
 */
#include "modules/traps/held.h"

#include "core/ecs/try_read.h"
#include "modules/resurrection/components.h"

namespace velmoran::modules::traps {
namespace {

enum class Entry { Missing, Stale, Holds, Lapsed };

// What the entry of `entity` in `trapped` says now.
Entry entry_of(const ecs::World& world, const TrappedEntities& trapped, ecs::Entity entity) {
  const auto entry = trapped.trap_of.find(entity);
  if (entry == trapped.trap_of.end()) return Entry::Missing;
  const ecs::Entity trap_entity = entry->second;
  const TrapComponent* trap = ecs::try_get<TrapComponent>(world, trap_entity);
  if (trap == nullptr) return world.is_alive(trap_entity) ? Entry::Holds : Entry::Stale;
  if (!trap->held || trap->held->entity != entity) return Entry::Stale;
  const auto* counter = ecs::try_get<resurrection::ResurrectionComponent>(world, entity);
  // A target caught at count 2 and now at 3 has lapsed. So has one that gained or lost its counter
  // since the catch.
  const bool same_life =
      counter != nullptr ? trap->held->resurrection == counter->counter : !trap->held->resurrection.has_value();
  return same_life ? Entry::Holds : Entry::Lapsed;
}

}  // namespace

bool is_held(const ecs::World& world, TrappedEntities& trapped, ecs::Entity entity) {
  const Entry entry = entry_of(world, trapped, entity);
  // A lapsed entry is kept, because its trap still names the entity and `release` will take it
  // out.
  if (entry == Entry::Stale) trapped.trap_of.erase(entity);
  return entry == Entry::Holds;
}

bool is_held(const ecs::World& world, const TrappedEntities& trapped, ecs::Entity entity) {
  return entry_of(world, trapped, entity) == Entry::Holds;
}

TrapHold hold_on(const ecs::World& world, ecs::Entity target) {
  const auto* counter = ecs::try_get<resurrection::ResurrectionComponent>(world, target);
  return TrapHold{target, counter == nullptr ? std::nullopt : std::optional(counter->counter)};
}

void start_holding(TrapComponent& trap, TrapHold hold, std::optional<std::uint64_t> target_id) {
  trap.held = hold;
  trap.trapped_id.value = target_id;
  trap.trapped_id.dirty = true;
  trap.trapped_id.is_setted = false;
}

bool release(ecs::Entity trap_entity, TrapComponent& trap, TrappedEntities& trapped,
             ecs::EventChannel<TrapEvent>& events) {
  if (trap.held) {
    // Looked up before `held` is reset, which supplies the key. The comparison with `trap_entity`
    // leaves an entry alone that by now belongs to another trap.
    const auto entry = trapped.trap_of.find(trap.held->entity);
    if (entry != trapped.trap_of.end() && entry->second == trap_entity) trapped.trap_of.erase(entry);
  }
  trap.held.reset();
  trap.trapped_id.set(std::nullopt);
  events.write(TrapEvent{trap_entity, std::nullopt});
  return trap.auto_destroy;
}

}  // namespace velmoran::modules::traps
