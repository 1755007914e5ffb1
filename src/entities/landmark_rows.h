#pragma once
// Landmarks built from component sets: the heartstones (a build zone; a
// reward for destroying the foreign one), the score towers, the farms, the
// training mannequins and the lamps. Each stands where its creator put it
// until its health runs out.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "entities/prefab/resource_steps.h"
#include "entities/prefab/steps.h"

namespace velmoran::entities {

// The components in the order the spawners insert them.
using HeartstoneSet =
    prefab::Set<EntityTypeComponent, modules::id::IdComponent, TransformComponent, modules::physics::PhysicsComponent,
                modules::dropset::DropSetComponent, modules::damage::DamageReceiverComponent,
                modules::minimap::MinimapComponent, modules::health::HealthComponent, modules::tags::TagsComponent,
                modules::building::BuildZoneComponent>;
using ForeignHeartStoneSet =
    prefab::Set<EntityTypeComponent, modules::id::IdComponent, TransformComponent, modules::physics::PhysicsComponent,
                modules::dropset::DropSetComponent, modules::damage::DamageReceiverComponent,
                modules::minimap::MinimapComponent, modules::health::HealthComponent, modules::tags::TagsComponent,
                modules::experience::ExpirienceReward, modules::score::ScoreReward>;
// Tower and PremiumTower.
using ScoreTowerSet =
    prefab::Set<EntityTypeComponent, modules::environment::MonumentPoweredComponent, modules::id::IdComponent,
                TransformComponent, modules::physics::PhysicsComponent, modules::score::ScoreGeneratorComponent,
                modules::dropset::DropSetComponent, modules::damage::DamageReceiverComponent,
                modules::health::HealthComponent, modules::minimap::MinimapComponent,
                modules::regeneration::RegenerationComponent, modules::tags::TagsComponent>;
// Farm and ChickenFarm.
using FarmSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent,
                modules::minimap::MinimapComponent, modules::farm::FarmSpawnerComponent, modules::tags::TagsComponent>;
// KnightMannequin and ArcherMannequin: no regeneration.
using MannequinSet =
    prefab::Set<EntityTypeComponent, modules::experience::AdditionalExpirienceComponent, TransformComponent,
                modules::id::IdComponent, modules::health::HealthComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::minimap::MinimapComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
// Lamp and PumpkinLamp: no minimap entry.
using LampSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::night::LightComponent,
                modules::physics::PhysicsComponent, modules::damage::DamageReceiverComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;

}  // namespace velmoran::entities
