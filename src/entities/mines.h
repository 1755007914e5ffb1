#pragma once
// Mines. A resource mine fills up with items of one kind over time and hands
// its whole stock to any player who interacts with it; what it yields, how
// fast and how much it holds come from its settings section. A contact mine
// lies hidden from everyone not related to it and goes off when something
// else touches it, leaving behind what its death set draws (a puddle, as the
// bundled settings have it).
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/damage/components.h"
#include "modules/deathoncollision/components.h"
#include "modules/deathspawn/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/mirrordamage/components.h"
#include "modules/physics/components.h"
#include "modules/producer/components.h"
#include "modules/regeneration/components.h"
#include "modules/replication/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"
#include "modules/visibility/components.h"

namespace velmoran::entities {

// GoldMine, RockMine, WoodMine and CopperMine, in the order their spawners
// insert the components.
using ResourceMineSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::physics::PhysicsComponent, modules::environment::MonumentPoweredComponent,
                modules::regeneration::RegenerationComponent, modules::producer::ProducerComponent,
                modules::interaction::InteractComponent, modules::damage::DamageReceiverComponent,
                modules::tags::TagsComponent, modules::minimap::MinimapComponent>;
using ResourceMineBundle = ResourceMineSet::Bundle;

// MineToxic, MineFire, MineSmoke, MineSticky and MineIce.
using ContactMineSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::physics::PhysicsComponent,
                modules::tags::TagsComponent, modules::health::HealthComponent,
                modules::damage::DamageReceiverComponent, modules::mirrordamage::FlammableComponent,
                modules::deathoncollision::MineDeathOnCollisionComponent,
                modules::deathspawn::DeathSpawnComponent, modules::minimap::MinimapComponent,
                modules::replication::ReplicationControllerComponent, modules::visibility::VisibilityComponent>;
using ContactMineBundle = ContactMineSet::Bundle;

}  // namespace velmoran::entities
