#pragma once
// Buildings that act on what touches them: the spikes hurt what runs into
// them and return part of the damage they take, the boost pad speeds up what
// crosses it, and the platform is a floor piece that characters stand on.
// None shows on the minimap or can be interacted with.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/collisiondamage/components.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/physics/components.h"
#include "modules/platform/components.h"
#include "modules/regeneration/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components of each kind in insertion order.
using SpikesSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::collisiondamage::CollisionDamageComponent, modules::damage::MirrorDamageComponent,
                modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent,
                modules::tags::TagsComponent>;
using SpikesBundle = SpikesSet::Bundle;

using BoostPadSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::physics::PhysicsComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::damage::DamageReceiverComponent,
                modules::environment::BoostPadComponent>;
using BoostPadBundle = BoostPadSet::Bundle;

using PlatformSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::platform::PlatformComponent, modules::damage::DamageReceiverComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using PlatformBundle = PlatformSet::Bundle;

}  // namespace velmoran::entities
