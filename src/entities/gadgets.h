#pragma once
// World gadgets: the scaffold standing on a building site while the building
// goes up, one end of a portal pair, a ball that hits push and players pick
// up, an object run by its script, and the circle of return that the
// "return" action brings a player back to. Each is the shared sets and at
// most a few components of its own.
#include <span>

#include "entities/families.h"
#include "entities/components.h"
#include "entities/prefab/prefab.h"
// Whoever builds from the rows below sees the steps of their components.
#include "entities/prefab/gadget_steps.h"
#include "modules/building/components.h"
#include "modules/damage/components.h"
#include "modules/drop/components.h"
#include "modules/dropset/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/physics/components.h"
#include "modules/portal/components.h"
#include "modules/regeneration/components.h"
#include "modules/script/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components in the order the gadget spawners insert them.
using ScaffoldSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::building::ScaffoldComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent,
                modules::tags::TagsComponent>;
using ScaffoldBundle = ScaffoldSet::Bundle;

using PortalSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::portal::PortalComponent, modules::damage::DamageReceiverComponent,
                modules::dropset::DropSetComponent, modules::tags::TagsComponent>;
using PortalBundle = PortalSet::Bundle;

using BallSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::tags::TagsComponent,
                modules::physics::PhysicsSyncTransformMarker, modules::physics::DamageToSpeedComponent,
                modules::drop::DropComponent, modules::interaction::InteractComponent>;
using BallBundle = BallSet::Bundle;

using ScriptableEntitySet = prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent,
                                        modules::tags::TagsComponent, modules::physics::PhysicsComponent,
                                        modules::script::ScriptComponent>;
using ScriptableEntityBundle = ScriptableEntitySet::Bundle;

using CircleOfReturnSet =
    prefab::Set<EntityTypeComponent, modules::id::IdComponent, TransformComponent, modules::physics::PhysicsComponent,
                modules::dropset::DropSetComponent, modules::damage::DamageReceiverComponent,
                modules::minimap::MinimapComponent, modules::health::HealthComponent, modules::tags::TagsComponent>;
using CircleOfReturnBundle = CircleOfReturnSet::Bundle;

// A ball is picked up like a lying item, by anyone.
inline constexpr modules::interaction::InteractComponent kBallInteract{
    .enabled = 1,
    .access = modules::interaction::InteractAccess::Anyone,
    .kind = modules::interaction::InteractKind::Item,
    .extra = 0};

// A ball stands for one "ball" item without durability, no stack behind it.
void fix_ball_drop(BallBundle& bundle);

namespace gadgets {
inline constexpr prefab::Kind<ScaffoldSet> kScaffold{.code = EntityType::Scaffold};
inline constexpr prefab::Kind<PortalSet> kPortal{.code = EntityType::Portal};
inline constexpr prefab::Kind<BallSet> kBall{.code = EntityType::Ball, .interact = kBallInteract,
                                             .fix = &fix_ball_drop};
inline constexpr prefab::Kind<ScriptableEntitySet> kScriptableEntity{.code = EntityType::ScriptableEntity};
// Shown on the minimap as the structures' kind 16.
inline constexpr prefab::Kind<CircleOfReturnSet> kCircleOfReturn{.code = EntityType::CircleOfReturn};
}  // namespace gadgets

}  // namespace velmoran::entities
