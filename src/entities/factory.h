#pragma once
// The entity factory: the one place where an entity of a given kind is made
// from its settings. For a kind it runs the kind's builder (settings under the
// prefix → component bundle) and then its spawner (bundle → live entity).
//
// Not every kind has its prefab yet. For such a kind the factory creates no
// entity at all (never a half-built one), logs "entity kind X has no prefab
// yet" once per kind and process, and returns nothing; that is why the result
// is optional. Once every kind has its prefab the result is always an entity.
//
// The factory changes the world directly, so it must not run inside a system:
// systems queue a deferred world change that calls it at the next maintenance.
#include <optional>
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
std::optional<ecs::Entity> create_entity_of_type(EntityType kind, ecs::World& world, std::string_view prefix);

// The same with a configuration of the caller's own, such as the one-entity
// configuration of a map object ("root" holding the kind's section with the
// object's overrides).
std::optional<ecs::Entity> create_entity_of_type_with_config(EntityType kind, ecs::World& world,
                                                             std::string_view prefix, const Config& config);

// True when the factory can make entities of this kind.
bool has_prefab(EntityType kind);

// Builds the kind from the settings under `prefix` without drawing an id or
// making an entity, for the start-up check; throws settings::SettingsError
// for a value the kind cannot take. False (nothing checked) for a kind not
// built from component sets.
bool check_prefab_settings(EntityType kind, std::string_view prefix, const Config& config);

// True for a kind built from component sets whose set holds health.
bool prefab_carries_health(EntityType kind);

}  // namespace velmoran::entities
