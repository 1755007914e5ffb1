#pragma once
// The farm animals: the pig, the chicken, the rabbit and the cow wander about
// and run from what scares them; the golden cow walks from one free spot to
// the next along computed paths. None of them fights back. The home pig and
// the home chicken (bred by farms) behave as the pig does; their young grow
// up into them after a while.
#include <span>

#include "entities/families.h"
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"

namespace velmoran::entities {

// The creature set: the pig, the chicken, the rabbit, the cow and the two
// grown home animals.
using FarmAnimalSet = prefab::CreatureSet;
using FarmAnimalBundle = FarmAnimalSet::Bundle;

// The creature set with the path agent and its input after the input.
using GoldenCowSet =
    prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureKind, prefab::CreatureBody, prefab::CreatureControl,
                  prefab::Set<modules::pathfinding::PathAgent, modules::pathfinding::PathInput>,
                  prefab::CreatureCharacter, prefab::CreatureVitals, prefab::CreatureMind, prefab::CreatureCulling>;
using GoldenCowBundle = GoldenCowSet::Bundle;

// The home animals' young: the creature set with the growing record after
// the kind.
using YoungAnimalSet =
    prefab::SetOf<prefab::CreatureBuffs, prefab::CreatureKind, prefab::Set<modules::grow::GrowingComponent>,
                  prefab::CreatureBody, prefab::CreatureControl, prefab::CreatureCharacter, prefab::CreatureVitals,
                  prefab::CreatureMind, prefab::CreatureCulling>;
using YoungAnimalBundle = YoungAnimalSet::Bundle;

}  // namespace velmoran::entities
