#pragma once
// The world's natural resources and obstacles: trees, stones and ores, ferns,
// cacti and bushes that players hit to gather items, blocks of ice, and the
// two holiday trees. Every kind's settings section gives what sets it apart
// (shape, health, the item it yields and how many, drops, recovery); the
// rows only fix the component sets and the minimap entries.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"

namespace velmoran::entities {

// The thirteen standard kinds (trees, stones, ores, the black fern), in the
// order their spawners insert the components.
using StandardResourceSet =
    prefab::Set<EntityTypeComponent, modules::id::IdComponent, TransformComponent, modules::physics::PhysicsComponent,
                modules::health::HealthComponent, modules::environment::GatheringComponent,
                modules::environment::RecoverComponent, modules::dropset::DropSetComponent,
                modules::replication::ReplicationControllerComponent, modules::damage::DamageReceiverComponent,
                modules::minimap::StaticMinimapComponent, modules::tags::TagsComponent>;
// The diamond: shown on the minimap on its own, at night only.
using MinimapResourceSet = prefab::SetOf<StandardResourceSet, prefab::MM>;
// The cactus: hurts what touches it and mirrors hits.
using ContactResourceSet =
    prefab::SetOf<StandardResourceSet,
                  prefab::Set<modules::collisiondamage::CollisionDamageComponent, modules::damage::MirrorDamageComponent>>;
// Gathered, never destroyed: no health, drops or recovery.
using BushSet = prefab::Set<EntityTypeComponent, modules::id::IdComponent, TransformComponent,
                            modules::physics::PhysicsComponent, modules::environment::GatheringComponent,
                            modules::damage::DamageReceiverComponent, modules::tags::TagsComponent>;
// Destroyed for its drops, yields nothing when hit, hurts what touches it.
using DesertBushSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::damage::DamageReceiverComponent,
                modules::collisiondamage::CollisionDamageComponent, modules::damage::MirrorDamageComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
// An obstacle that breaks: health, no yield, no drops.
using IceSet = prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent,
                           modules::health::HealthComponent, modules::physics::PhysicsComponent,
                           modules::damage::DamageReceiverComponent, modules::tags::TagsComponent>;
// A landmark that takes no damage at all.
using BigHolidayTreeSet = prefab::Set<EntityTypeComponent, modules::minimap::MinimapComponent, modules::id::IdComponent,
                                      TransformComponent, modules::physics::PhysicsComponent, modules::tags::TagsComponent>;

}  // namespace velmoran::entities
