#pragma once
// The entity factory: the one place where an entity of a given kind is made
// from its settings. For a kind it runs the kind's builder (settings under the
// prefix → component bundle) and then its spawner (bundle → live entity).
//
// Every kind of the kinds table has exactly one prefab: the families' lists
// of kinds are checked against the table when the factory is compiled, so a
// kind without one (or with two) does not build. Making an entity therefore
// never fails; a value its settings cannot take keeps the builder's value of
// that component (logged once per kind and message).
//
// The factory changes the world directly, so it must not run inside a system:
// systems queue a deferred world change that calls it at the next maintenance.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"

namespace velmoran::entities {

// Reads the settings from the world's Config resource (a world without one
// builds every kind from its presets). The prefix names a settings section
// without a trailing dot, normally entity_config_prefix(kind); it is passed to
// the builder unchanged.
ecs::Entity create_entity_of_type(EntityType kind, ecs::World& world, std::string_view prefix);

// The same with a configuration of the caller's own, such as the one-entity
// configuration of a map object ("root" holding the kind's section with the
// object's overrides).
ecs::Entity create_entity_of_type_with_config(EntityType kind, ecs::World& world, std::string_view prefix,
                                              const Config& config);

// Builds the kind from the settings under `prefix` without drawing an id or
// making an entity, for the start-up check; throws settings::SettingsError
// for a value the kind cannot take. A hand-built kind (the player, vehicles,
// seat, monument, slot machines, place) runs its builder's reads instead,
// where a value of the wrong type is refused too. False (nothing checked) for
// a kind that reads no settings (the spectator, spawn point and bag).
bool check_prefab_settings(EntityType kind, std::string_view prefix, const Config& config);

// True for a kind whose entities carry health.
bool prefab_carries_health(EntityType kind);

// True for a kind whose settings section must hold ".health.start_health"
// (the hand-built kinds with health: the player, vehicles, slot machines).
bool prefab_requires_start_health(EntityType kind);

// True for a kind whose entities carry experience and levels (the player and
// the levelling creatures and units): a spawner draws their level from its
// level lists.
bool prefab_carries_experience(EntityType kind);

}  // namespace velmoran::entities
