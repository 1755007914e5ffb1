#pragma once
// The deferred creation of thrown items and grappling hooks: the throw and
// hook forms of the projectile launch (deferred_projectiles.h). A hook also
// ties its grappler's rope to the new hook.
//
//   queue_throw(world, ThrowForm::hook_on_foot, launch);   // from a system
#include <cstdint>

#include "modules/character/deferred_projectiles.h"

namespace velmoran::modules::character {

enum class ThrowForm : std::uint8_t {
  // A "throwingweapon" on foot: weapon kind 345, projectile item kind = the
  // thrown item; `uuid` and `source` of the thrown stack.
  throw_on_foot = 0,
  // A "throwingweapon" from a vehicle seat; `hit_list` holds the vehicle.
  throw_from_seat = 1,
  // A "grappling" item on foot: weapon kind = the hook item, projectile
  // item kind 345; `launcher` is the grappler.
  hook_on_foot = 2,
  // A "grappling" item from a seat; `hit_list` holds the vehicle.
  hook_from_seat = 3,
};

// The row of each throw form. A throw from a seat has no ignore tags of its
// own and keeps the kind's slot; a hook keeps the kind's push, chances,
// `make_fire`, pass-through tags and stack texts. Every form also sets the
// wanted velocity of a projectile that has a VelocityComponent.
const LaunchFields& throw_fields(ThrowForm form);

// Creates the thrown projectile now (world exclusive). For a hook whose kind
// gives it an id, a grappler that is alive and has a GrapplingComponent gets
// `target` = the hook's id and `local_position` = none, both flagged for
// replication, whether it grapples on foot or from a seat.
void spawn_throw(ecs::World& world, ThrowForm form, ProjectileLaunch launch,
                 ProjectileMaker make = &entities::create_entity_of_type);

// Queues spawn_throw for the next world maintenance; safe from a system.
void queue_throw(const ecs::World& world, ThrowForm form, ProjectileLaunch launch,
                 ProjectileMaker make = &entities::create_entity_of_type);

}  // namespace velmoran::modules::character
