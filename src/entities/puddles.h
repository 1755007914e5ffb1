#pragma once
// Puddles: short-lived patches on the ground that hurt what touches them,
// once when the touch begins and again each period while it lasts, until
// their lifetime runs out. Nothing can damage them, and every viewer sees
// them. What they do and how long they last comes from their settings.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
#include "modules/collisiondamage/components.h"
#include "modules/environment/components.h"
#include "modules/id/components.h"
#include "modules/physics/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// PuddleToxic, PuddleFire, PuddleSmoke, PuddleSticky and PuddleIce, in the
// order their spawners insert the components.
using PuddleSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::physics::PhysicsComponent,
                modules::collisiondamage::CollisionDamageComponent, modules::tags::TagsComponent,
                modules::environment::LifetimeComponent>;
using PuddleBundle = PuddleSet::Bundle;

}  // namespace velmoran::entities
