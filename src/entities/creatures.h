#pragma once
// The hostile and wild creatures: the bat, the red spider, the two shadows,
// the skeleton, the Christmas deer, the werewolf, the bear, the wolf, the
// white bear, the penguin, the zombie and the hedgehog. Each is the creature
// base with buffs, most with experience and culling, a few with one or two
// components of their own; each fights (or flees) by its tree shape
// (creature_trees.h).
#include <span>

#include "entities/families.h"
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"

namespace velmoran::entities {

// Buffs, experience and the creature base: the bat, the red spider, the
// werewolf, the wolf and the Christmas deer.
using HunterSet = prefab::LevelledCreatureSet;
using HunterBundle = HunterSet::Bundle;

// The hunter's set with the death spawn after the drops.
using SkeletonSet =
    prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureExperience, prefab::CreatureKind, prefab::CreatureBody,
                  prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals, prefab::CreatureAim,
                  prefab::Set<modules::deathspawn::DeathSpawnComponent>, prefab::CreatureUpkeep,
                  prefab::CreatureCulling>;
using SkeletonBundle = SkeletonSet::Bundle;

// The hunter's set with the built-in shield first: the two bears.
using BearSet = prefab::SetOf<prefab::Set<modules::damage::BuiltInShieldComponent>, prefab::LevelledCreatureSet>;
using BearBundle = BearSet::Bundle;

using DayAndLightDamage =
    prefab::Set<modules::environment::DayDamageComponent, modules::environment::LightDamageComponent>;

// Buffs and the creature base without culling, day and light damage after
// the speed.
using Shadow1Set = prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureKind, prefab::CreatureBody,
                                 prefab::CreatureControl, prefab::CreatureCharacter, DayAndLightDamage,
                                 prefab::CreatureVitals, prefab::CreatureMind>;
using Shadow1Bundle = Shadow1Set::Bundle;

// The same with day and light damage after the health.
using Shadow2Set = prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureKind, prefab::CreatureBody,
                                 prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals,
                                 DayAndLightDamage, prefab::CreatureMind>;
using Shadow2Bundle = Shadow2Set::Bundle;

// Buffs and the creature base: the penguin and the zombie.
using WildCreatureSet = prefab::CreatureSet;
using WildCreatureBundle = WildCreatureSet::Bundle;

// Buffs and the creature base with the mirror damage after the health.
using HedgehogSet = prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureKind, prefab::CreatureBody,
                                  prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals,
                                  prefab::Set<modules::damage::MirrorDamageComponent>, prefab::CreatureMind,
                                  prefab::CreatureCulling>;
using HedgehogBundle = HedgehogSet::Bundle;

}  // namespace velmoran::entities
