#pragma once
// Fire and the things that catch it: a fire burns what touches it, warms its
// surroundings and goes out after a while without fuel; powder and barrels
// are flammable (every hit they take asks for a fire where they stand), and a
// barrel explodes and breaks into drops.
//
// The fire system makes its fires while it runs: it builds a fire with
// `build_fire`, writes the fire's point into the bundle's transform and
// spawns it with `spawn_fire_lazy`. The factory builds and spawns all three
// kinds like any other.
#include <optional>
#include <span>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/breakable/components.h"
#include "modules/damage/components.h"
#include "modules/environment/components.h"
#include "modules/fire/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/mirrordamage/components.h"
#include "modules/physics/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The settings section the fire system builds its fires from.
inline constexpr std::string_view kFireSettingsPrefix = "entities.fire";

// The components in the order the spawners insert them. A fire has no health,
// damage receiver, regeneration, drop set or minimap entry.
using FireSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent,
                            modules::physics::PhysicsComponent, modules::fire::FireComponent,
                            modules::environment::HeatComponent, modules::tags::TagsComponent>;
using FireBundle = FireSet::Bundle;

// Powder and barrels take hits but neither regenerate, drop sets nor show on
// the minimap.
using PowderSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent,
                              modules::physics::PhysicsComponent, modules::tags::TagsComponent,
                              modules::health::HealthComponent, modules::damage::DamageReceiverComponent,
                              modules::mirrordamage::FlammableComponent>;
using PowderBundle = PowderSet::Bundle;

using BarrelSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent,
                              modules::physics::PhysicsComponent, modules::tags::TagsComponent,
                              modules::health::HealthComponent, modules::damage::DamageReceiverComponent,
                              modules::mirrordamage::FlammableComponent, modules::damage::ExplosionComponent,
                              modules::breakable::BreakComponent>;
using BarrelBundle = BarrelSet::Bundle;

// A fire touching nothing yet, with a fresh id and the body, period, hit,
// burning time, heat and tags of the section; a value no fire can take keeps
// the builder's value (logged once). The section is read once per
// settings revision.
FireBundle build_fire(std::string_view prefix, const Config& config);

// Creates the entity with its components now; needs the world exclusively.
ecs::Entity spawn_fire(ecs::World& world, FireBundle bundle);

// Creates the entity now (it is alive at once) and queues its components for
// the next world maintenance. Safe to call from a running system.
ecs::Entity spawn_fire_lazy(ecs::World& world, FireBundle bundle);

}  // namespace velmoran::entities
