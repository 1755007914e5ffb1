#pragma once
// Loot crates and easter eggs: containers that a key of their `key_type`
// opens once, after which they give their crate sets through their drop-set
// component. The seven kinds share one set and one build; only their codes
// and sections differ.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/damage/components.h"
#include "modules/dropset/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/lootbox/components.h"
#include "modules/physics/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// In insertion order. A crate neither heals nor shows on the minimap.
using CrateSet = prefab::Set<modules::lootbox::CrateComponent, EntityTypeComponent, TransformComponent,
                             modules::id::IdComponent, modules::physics::PhysicsComponent,
                             modules::dropset::DropSetComponent, modules::tags::TagsComponent,
                             modules::health::HealthComponent, modules::damage::DamageReceiverComponent>;
using CrateBundle = CrateSet::Bundle;

}  // namespace velmoran::entities
