#pragma once
// Floors: the tiles players lay to walk on. The plain floor and its twelve
// decorative kinds share one shape; only the code (and the section) differs,
// and the section decides size, collision group, health and drops. No floor
// shows on the minimap or can be interacted with.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/physics/components.h"
#include "modules/regeneration/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components in the order the floor spawners insert them.
using FloorSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent,
                modules::tags::TagsComponent>;
using FloorBundle = FloorSet::Bundle;

}  // namespace velmoran::entities
