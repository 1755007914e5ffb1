#pragma once
// The farm animals: the pig, the chicken, the rabbit and the cow wander about
// and run from what scares them; the golden cow walks from one free spot to
// the next along computed paths. None of them fights back.
#include <span>

#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"

namespace velmoran::entities {

// The creature set: the pig, the chicken, the rabbit and the cow.
using FarmAnimalSet = prefab::CreatureSet;
using FarmAnimalBundle = FarmAnimalSet::Bundle;

// The creature set with the path agent and its input after the input.
using GoldenCowSet =
    prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureKind, prefab::CreatureBody, prefab::CreatureControl,
                  prefab::Set<modules::pathfinding::PathAgent, modules::pathfinding::PathInput>,
                  prefab::CreatureCharacter, prefab::CreatureVitals, prefab::CreatureMind, prefab::CreatureCulling>;
using GoldenCowBundle = GoldenCowSet::Bundle;

// The five kinds' rows for the factory.
std::span<const prefab::PrefabEntry> animal_prefabs();

}  // namespace velmoran::entities
