#pragma once
// The first monsters: the spider, the three Christmas gnomes and the
// nightmare hunt what their target search finds and wander while they have
// no target. The spider and the gnomes gain levels; the gnomes explode; the
// nightmare carries a shield, suffers by day and in light, shows on the
// minimap and is never culled.
#include <span>

#include "entities/families.h"
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"

namespace velmoran::entities {

// The creature set with experience after the buffs.
using SpiderSet = prefab::LevelledCreatureSet;
using SpiderBundle = SpiderSet::Bundle;

// The spider's set with the explosion between health and behaviour.
using ChristmasGnomeSet =
    prefab::SetOf<prefab::CreatureBuffs, prefab::Set<modules::experience::ExperienceComponent>, prefab::CreatureKind,
                  prefab::CreatureBody, prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals,
                  prefab::Set<modules::damage::ExplosionComponent>, prefab::CreatureMind, prefab::CreatureCulling>;
using ChristmasGnomeBundle = ChristmasGnomeSet::Bundle;

// The creature set without culling, with the shield first, day and light
// damage after the body and the minimap entry before the health.
using NightmareSet =
    prefab::SetOf<prefab::Set<modules::damage::BuiltInShieldComponent>, prefab::CreatureKind, prefab::CreatureBuffs,
                  prefab::CreatureBody,
                  prefab::Set<modules::environment::DayDamageComponent, modules::environment::LightDamageComponent>,
                  prefab::CreatureControl, prefab::CreatureCharacter, prefab::MM, prefab::CreatureVitals,
                  prefab::CreatureMind>;
using NightmareBundle = NightmareSet::Bundle;

}  // namespace velmoran::entities
