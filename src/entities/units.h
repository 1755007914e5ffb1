#pragma once
// The AI units: fighters that keep to an anchor (their parent, or the post
// they guard), walk back to it by path, fight what their target search finds
// with the weapon of their settings and gain levels. All eight kinds carry
// the unit set and the one unit tree (unit_tree.h); they differ in their
// code, in whether they start guarding a post, and in a few extra components.
#include <span>

#include "entities/families.h"
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"
#include "entities/prefab/unit_steps.h"
#include "modules/environment/components.h"
#include "modules/hierarchy/components.h"
#include "modules/interaction/components.h"
#include "modules/minimap/components.h"
#include "modules/pathfinding/components.h"
#include "modules/physics/components.h"

namespace velmoran::entities {

// ---- the unit set, in insertion order --------------------------------------
// buffs, kind and id, place, the moving character with its mind's records,
// what it searches and gains, the physics sync marker. A kind adds its extra
// components between the pieces.
namespace unit_set {
using Buffs = prefab::Set<modules::buff::BuffComponent>;
using Head = prefab::Set<EntityTypeComponent, modules::physics::VelocityComponent, modules::id::IdComponent>;
using Place = prefab::Set<InitialPositionComponent, TransformComponent>;
using Character =
    prefab::Set<modules::physics::PhysicsComponent, modules::character::InputComponent,
                modules::character::CharacterComponent, modules::character::SpeedComponent,
                modules::health::HealthComponent, modules::pathfinding::PathAgent, modules::pathfinding::PathInput,
                modules::ai_unit::UnitBehaviorComponent, modules::ai_unit::UnitBehaviorDataComponent>;
using Mind = prefab::Set<modules::ai::TargetSearchComponent, modules::damage::DamageReceiverComponent,
                         modules::experience::ExperienceComponent, modules::minimap::MinimapComponent,
                         modules::hierarchy::ParentComponent, modules::regeneration::RegenerationComponent,
                         modules::tags::TagsComponent>;
using Sync = prefab::Set<modules::physics::PhysicsSyncTransformMarker>;

using Predicted = prefab::Set<modules::physics::PredictedTransformComponent>;
using Interact = prefab::Set<modules::interaction::InteractComponent>;
using Platform = prefab::Set<modules::environment::PlatformInstigatorComponent>;
}  // namespace unit_set

// Mercenary: the unit set with the predicted transform after the buffs.
using MercenarySet = prefab::SetOf<unit_set::Buffs, unit_set::Predicted, unit_set::Head, unit_set::Place,
                                   unit_set::Character, unit_set::Mind, unit_set::Sync>;
// Guard: the mercenary's set with its interaction record after the unit data.
using GuardSet = prefab::SetOf<unit_set::Buffs, unit_set::Predicted, unit_set::Head, unit_set::Place,
                               unit_set::Character, unit_set::Interact, unit_set::Mind, unit_set::Sync>;
// Archer: the mercenary's set with its platform contacts after the tags.
using ArcherSet = prefab::SetOf<unit_set::Buffs, unit_set::Predicted, unit_set::Head, unit_set::Place,
                                unit_set::Character, unit_set::Mind, unit_set::Platform, unit_set::Sync>;
// GuardArcher: both the guard's and the archer's extras.
using GuardArcherSet =
    prefab::SetOf<unit_set::Buffs, unit_set::Predicted, unit_set::Head, unit_set::Place, unit_set::Character,
                  unit_set::Interact, unit_set::Mind, unit_set::Platform, unit_set::Sync>;
// Shadow1Unit: day and light damage after the transform.
using Shadow1UnitSet =
    prefab::SetOf<unit_set::Buffs, unit_set::Head, unit_set::Place,
                  prefab::Set<modules::environment::DayDamageComponent, modules::environment::LightDamageComponent>,
                  unit_set::Character, unit_set::Mind, unit_set::Sync>;
// Shadow2Unit: day and light damage after the id.
using Shadow2UnitSet =
    prefab::SetOf<unit_set::Buffs, unit_set::Head,
                  prefab::Set<modules::environment::DayDamageComponent, modules::environment::LightDamageComponent>,
                  unit_set::Place, unit_set::Character, unit_set::Mind, unit_set::Sync>;
// WolfUnit: day damage and drop sets after the transform.
using WolfUnitSet = prefab::SetOf<unit_set::Buffs, unit_set::Head, unit_set::Place,
                                  prefab::Set<modules::environment::DayDamageComponent, modules::dropset::DropSetComponent>,
                                  unit_set::Character, unit_set::Mind, unit_set::Sync>;
// WallBreaker: the guard archer's set with the built-in shield after the
// predicted transform.
using WallBreakerSet =
    prefab::SetOf<unit_set::Buffs, unit_set::Predicted, prefab::Set<modules::damage::BuiltInShieldComponent>,
                  unit_set::Head, unit_set::Place, unit_set::Character, unit_set::Interact, unit_set::Mind,
                  unit_set::Platform, unit_set::Sync>;

}  // namespace velmoran::entities
