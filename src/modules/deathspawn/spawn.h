#pragma once
// The drawing of a death-spawn entry and the deferred spawns: an entity of a
// kind made from its settings and placed, after the dispatch, at the next
// world maintenance. Nothing is returned to the caller: the new entity does
// not exist during the rest of the tick's dispatch.
#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/deathspawn/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::deathspawn {

// A draw r from 0 to 100 (101 values) picks the first entry whose running sum
// of chances passes r; none when the list ends first.
std::optional<std::vector<EntityCount>> pick_entity_set_entry(const DeathSpawnComponent& component);

// Queues the creation of an entity of `kind` from "entities.<kind name>" at
// `position`. A kind made without a transform stays where its builder put
// it, logged once per kind.
void spawn_entity_at(ecs::World& world, entities::EntityType kind, Vec2 position);

// The same, and the new entity becomes a child of `parent` (unless its
// builder already gave it a parent) and takes `level` when it has experience.
// This is the owned-unit spawn of the dark sword's shadows and the druid hat's
// wolves.
void spawn_child_entity_at(ecs::World& world, entities::EntityType kind, Vec2 position, ecs::Entity parent,
                           std::uint64_t parent_id, std::optional<std::int32_t> level);

// The form of spawn_child_entity_at, so that the systems queueing owned units
// can be handed a recorder in tests.
using OwnedUnitSpawner = void (*)(ecs::World& world, entities::EntityType kind, Vec2 position, ecs::Entity parent,
                                  std::uint64_t parent_id, std::optional<std::int32_t> level);

// The level of a unit raised for `owner`: half the owner's level (rounded
// down), at least 1; none when the owner has no experience.
std::optional<std::int32_t> owned_unit_level(const ecs::World& world, ecs::Entity owner);

// How many of `children` are alive with an entity kind among `kinds`.
std::size_t count_live_children_of_kind(const ecs::World& world, std::span<const ecs::Entity> children,
                                        std::span<const entities::EntityType> kinds);

}  // namespace velmoran::modules::deathspawn
