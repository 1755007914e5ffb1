#pragma once
// Doors: buildings that block movement while closed and let bodies through
// while open. The four hand doors open and close by a player's interaction;
// the diamond door opens by itself while someone who may pass stands in its
// sensor, and offers no interaction.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
// Whoever builds from the rows below sees the steps of their components.
#include "entities/prefab/structure_steps.h"
#include "modules/autodoors/components.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/regeneration/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components in the order the door spawners insert them.
using HandDoorSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::regeneration::RegenerationComponent,
                modules::interaction::DoorComponent, modules::interaction::InteractComponent,
                modules::damage::DamageReceiverComponent, modules::minimap::MinimapComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using HandDoorBundle = HandDoorSet::Bundle;

using AutomaticDoorSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::regeneration::RegenerationComponent,
                modules::interaction::DoorComponent, modules::autodoors::AutomaticDoorComponent,
                modules::physics::SensorComponent, modules::damage::DamageReceiverComponent,
                modules::minimap::MinimapComponent, modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using AutomaticDoorBundle = AutomaticDoorSet::Bundle;

// A hand door is offered to the players the entity relation test relates to
// it (its owner's team), as a door.
inline constexpr modules::interaction::InteractComponent kHandDoorInteract{
    .enabled = 1,
    .access = modules::interaction::InteractAccess::Related,
    .kind = modules::interaction::InteractKind::Door,
    .extra = 0};

// The rows; every door shows on the minimap as the structures' kind 16.
namespace doors {
inline constexpr prefab::Kind<HandDoorSet> kWoodDoor{.code = EntityType::WoodDoor, .interact = kHandDoorInteract};
inline constexpr prefab::Kind<HandDoorSet> kDeadDoor{.code = EntityType::DeadDoor, .interact = kHandDoorInteract};
inline constexpr prefab::Kind<HandDoorSet> kGoldenDoor{.code = EntityType::GoldenDoor, .interact = kHandDoorInteract};
inline constexpr prefab::Kind<HandDoorSet> kTimeriteDoor{.code = EntityType::TimeriteDoor, .interact = kHandDoorInteract};
inline constexpr prefab::Kind<AutomaticDoorSet> kDiamondDoor{.code = EntityType::DiamondDoor};
}  // namespace doors

}  // namespace velmoran::entities
