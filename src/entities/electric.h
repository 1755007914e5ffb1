#pragma once
// Electric parts and travolators: what players wire into circuits. Every part
// starts alike (no power given or drawn, switched on, not energized) and its
// section decides what it produces and consumes. The battery and the switch
// are switched on and off by hand; the conductive floor carries power; the
// warm floor warms while powered; the electric door is open while unpowered
// and closed while powered, and has no hand interaction; the wall and the
// spikes hurt what touches them while powered, and the spikes are shown only
// to their team while not energized. A travolator is a part and a boost pad
// at once: powered, it pushes what stands on it along its rotation turned by
// its kind's direction.
#include <numbers>
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
// Whoever builds from the rows below sees the steps of their components.
#include "entities/prefab/electric_steps.h"
#include "entities/prefab/structure_steps.h"
#include "modules/collisiondamage/components.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/electricity/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/regeneration/components.h"
#include "modules/replication/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components of each kind in the order its spawner inserts them.
using SwitchPartSet =
    prefab::Set<modules::interaction::InteractComponent, EntityTypeComponent, TransformComponent,
                modules::electricity::ElectricalComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::minimap::MinimapComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using SwitchPartBundle = SwitchPartSet::Bundle;

using ConductiveFloorSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::electricity::ElectricalComponent,
                modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::tags::TagsComponent>;
using ConductiveFloorBundle = ConductiveFloorSet::Bundle;

using WarmFloorSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::electricity::ElectricalComponent,
                modules::id::IdComponent, modules::environment::HeatComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::tags::TagsComponent>;
using WarmFloorBundle = WarmFloorSet::Bundle;

using ElectricDoorSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::electricity::ElectricalComponent,
                modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::interaction::DoorComponent,
                modules::minimap::MinimapComponent, modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using ElectricDoorBundle = ElectricDoorSet::Bundle;

using ElectricWallSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::electricity::ElectricalComponent,
                modules::collisiondamage::CollisionDamageComponent, modules::damage::MirrorDamageComponent,
                modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::minimap::MinimapComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using ElectricWallBundle = ElectricWallSet::Bundle;

using ElectricSpikesSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::electricity::ElectricalComponent,
                modules::electricity::HideWhenPowerOffComponent, modules::id::IdComponent,
                modules::health::HealthComponent, modules::regeneration::RegenerationComponent,
                modules::physics::PhysicsComponent, modules::collisiondamage::CollisionDamageComponent,
                modules::damage::MirrorDamageComponent, modules::damage::DamageReceiverComponent,
                modules::dropset::DropSetComponent, modules::replication::ReplicationControllerComponent,
                modules::tags::TagsComponent>;
using ElectricSpikesBundle = ElectricSpikesSet::Bundle;

using TravolatorSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::electricity::ElectricalComponent,
                modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent,
                modules::replication::ReplicationControllerComponent, modules::tags::TagsComponent,
                modules::environment::BoostPadComponent>;
using TravolatorBundle = TravolatorSet::Bundle;

// The battery and the switch: anyone may switch them on and off.
inline constexpr modules::interaction::InteractComponent kSwitchInteract{
    .enabled = 1,
    .access = modules::interaction::InteractAccess::Anyone,
    .kind = modules::interaction::InteractKind::ElectricSwitch,
    .extra = 0};

// The push direction of each travolator, added to its rotation (radians):
// at rotation 0, up is +y, down -y, left -x, right +x.
inline constexpr float kTravolatorUpAngle = std::numbers::pi_v<float> / 2.0f;
inline constexpr float kTravolatorDownAngle = -std::numbers::pi_v<float> / 2.0f;
inline constexpr float kTravolatorLeftAngle = std::numbers::pi_v<float>;
inline constexpr float kTravolatorRightAngle = 0.0f;

}  // namespace velmoran::entities
