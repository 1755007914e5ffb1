#pragma once
// The spider nest and the creatures of the swamp. The spider mother hunts
// with a built-in shield, shows on every minimap and leaves her death spawn
// behind; the spider cocoon has no mind and keeps a few of its kinds alive
// next to it. The fitosaur, the swamp monster, the swamp worm, the chimera
// and the hermit crab gain levels and hunt (the worm and the chimera with a
// built-in shield); the geist and the slime act on everything around them
// through an area emitter, and the geist sends projectiles back at their
// shooter.
#include <span>

#include "entities/families.h"
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"
#include "entities/prefab/resource_steps.h"
#include "entities/prefab/structure_steps.h"
#include "entities/prefab/swamp_steps.h"

namespace velmoran::entities {

// The creature base with the shield first, the death spawn after the health
// and the minimap entry after the body it follows.
using SpiderMotherSet =
    prefab::SetOf<prefab::Set<modules::damage::BuiltInShieldComponent>, prefab::CreatureKind, prefab::CreatureBody,
                  prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals,
                  prefab::Set<modules::deathspawn::DeathSpawnComponent>, prefab::CreatureAim,
                  prefab::CreatureUpkeep, prefab::MM, prefab::CreatureCulling>;
using SpiderMotherBundle = SpiderMotherSet::Bundle;

// The body, vitals, drops and the breeding record, tags last.
using SpiderCocoonSet =
    prefab::Set<EntityTypeComponent, TransformComponent, modules::id::IdComponent, modules::health::HealthComponent,
                modules::regeneration::RegenerationComponent, modules::physics::PhysicsComponent,
                modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent,
                modules::farm::FarmSpawnerComponent, modules::tags::TagsComponent>;
using SpiderCocoonBundle = SpiderCocoonSet::Bundle;

// The swamp's order of the creature base: buffs after the health, the tree
// last, after the kind's own components.
using SwampCreatureHead = prefab::SetOf<prefab::CreatureKind, prefab::CreatureBody, prefab::CreatureControl,
                                        prefab::CreatureCharacter, prefab::CreatureVitals, prefab::CreatureBuffs>;
using SwampCreatureMind =
    prefab::Set<modules::ai::BehaviorDataComponent, modules::ai::TargetSearchComponent,
                modules::damage::DamageReceiverComponent, modules::dropset::DropSetComponent>;
using SwampCreatureBase =
    prefab::SetOf<SwampCreatureHead, SwampCreatureMind, prefab::CreatureUpkeep, prefab::CreatureCulling>;
using SwampCreatureTree = prefab::Set<modules::ai::BehaviorComponent>;

// The fitosaur, the swamp monster and the hermit crab: the base with
// experience before the tree.
using SwampHunterSet = prefab::SetOf<SwampCreatureBase, prefab::CreatureExperience, SwampCreatureTree>;
using SwampHunterBundle = SwampHunterSet::Bundle;

// The swamp worm and the chimera: the same with the shield before the
// experience.
using ShieldedSwampHunterSet =
    prefab::SetOf<SwampCreatureBase, prefab::Set<modules::damage::BuiltInShieldComponent>,
                  prefab::CreatureExperience, SwampCreatureTree>;
using ShieldedSwampHunterBundle = ShieldedSwampHunterSet::Bundle;

// The geist: the base, the tree, the reflection, the emitter.
using GeistSet =
    prefab::SetOf<SwampCreatureBase, SwampCreatureTree,
                  prefab::Set<modules::bullet::ReflectBulletComponent, modules::actions::AOEEmitter>>;
using GeistBundle = GeistSet::Bundle;

// The slime: the base, the tree, the emitter.
using SlimeSet = prefab::SetOf<SwampCreatureBase, SwampCreatureTree, prefab::Set<modules::actions::AOEEmitter>>;
using SlimeBundle = SlimeSet::Bundle;

}  // namespace velmoran::entities
