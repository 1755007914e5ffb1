#pragma once
// The creatures of the winter and the wild: the snowman (a melee fighter that
// gains levels) and Santa (a boss that strikes all around it and throws rings
// of projectiles); the moloch (hurts whatever touches it and reflects
// damage), the buffalo (charges and hurts what it rams) and the tortoise (a
// plain fighter that gains levels); the boar (strikes near, charges far) and
// the turkey and deer (run from what scares them, otherwise wander).
#include <span>

#include "entities/families.h"
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"
#include "modules/collisiondamage/components.h"
#include "modules/minimap/components.h"

namespace velmoran::entities {

// The creature base with experience first, no buffs.
using SnowmanSet = prefab::SetOf<prefab::CreatureExperience, prefab::CreatureBase>;
using SnowmanBundle = SnowmanSet::Bundle;

// The shield and the buffs first, the minimap entry between the regeneration
// and the tags.
using SantaSet =
    prefab::SetOf<prefab::Set<modules::damage::BuiltInShieldComponent>, prefab::CreatureBuffs, prefab::CreatureKind,
                  prefab::CreatureBody, prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals,
                  prefab::CreatureAim, prefab::Set<modules::regeneration::RegenerationComponent>,
                  prefab::Set<modules::minimap::MinimapComponent>,
                  prefab::Set<modules::tags::TagsComponent, modules::physics::PhysicsSyncTransformMarker>,
                  prefab::CreatureCulling>;
using SantaBundle = SantaSet::Bundle;

// Buffs and experience first, the contact and mirror damage between the
// damage receiver and the drops.
using MolochSet = prefab::SetOf<
    prefab::CreatureBuffs, prefab::CreatureExperience, prefab::CreatureKind, prefab::CreatureBody,
    prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals,
    prefab::Set<modules::ai::BehaviorComponent, modules::ai::BehaviorDataComponent, modules::ai::TargetSearchComponent,
                modules::damage::DamageReceiverComponent>,
    prefab::Set<modules::collisiondamage::CollisionDamageComponent, modules::damage::MirrorDamageComponent>,
    prefab::Set<modules::dropset::DropSetComponent>, prefab::CreatureUpkeep, prefab::CreatureCulling>;
using MolochBundle = MolochSet::Bundle;

// Buffs first, the contact damage between the health and the mind.
using BuffaloSet =
    prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureKind, prefab::CreatureBody, prefab::CreatureControl,
                  prefab::CreatureCharacter, prefab::CreatureVitals,
                  prefab::Set<modules::collisiondamage::CollisionDamageComponent>, prefab::CreatureMind,
                  prefab::CreatureCulling>;
using BuffaloBundle = BuffaloSet::Bundle;

// The creature base with buffs and experience first.
using TortoiseSet = prefab::LevelledCreatureSet;
using TortoiseBundle = TortoiseSet::Bundle;

// The forest animals put their buffs after the health and their tree last.
using ForestLead = prefab::SetOf<prefab::CreatureKind, prefab::CreatureBody, prefab::CreatureControl,
                                 prefab::CreatureCharacter, prefab::CreatureVitals, prefab::CreatureBuffs,
                                 prefab::Set<modules::ai::BehaviorDataComponent, modules::ai::TargetSearchComponent,
                                             modules::damage::DamageReceiverComponent,
                                             modules::dropset::DropSetComponent>,
                                 prefab::CreatureUpkeep, prefab::CreatureCulling>;
using ForestAnimalSet = prefab::SetOf<ForestLead, prefab::Set<modules::ai::BehaviorComponent>>;
using ForestAnimalBundle = ForestAnimalSet::Bundle;
// The boar's contact damage comes before its tree.
using BoarSet = prefab::SetOf<ForestLead, prefab::Set<modules::collisiondamage::CollisionDamageComponent,
                                                      modules::ai::BehaviorComponent>>;
using BoarBundle = BoarSet::Bundle;

}  // namespace velmoran::entities
