#include "entities/animals.h"

#include "entities/creature_trees.h"
#include "entities/prefab/creature_steps.h"

namespace velmoran::entities {
namespace {

void flee_and_wander(FarmAnimalBundle& bundle) {
  std::get<modules::ai::BehaviorComponent>(bundle).tree = fleer_tree();
}

// The four wanderers are one procedure: only the code differs.
constexpr prefab::Kind<FarmAnimalSet> kPig{.code = EntityType::Pig, .fix = &flee_and_wander};
constexpr prefab::Kind<FarmAnimalSet> kChicken{.code = EntityType::Chicken, .fix = &flee_and_wander};
constexpr prefab::Kind<FarmAnimalSet> kRabbit{.code = EntityType::Rabbit, .fix = &flee_and_wander};
constexpr prefab::Kind<FarmAnimalSet> kCow{.code = EntityType::Cow, .fix = &flee_and_wander};

constexpr prefab::Kind<GoldenCowSet> kGoldenCow{
    .code = EntityType::GoldenCow,
    .fix = [](GoldenCowBundle& bundle) { std::get<modules::ai::BehaviorComponent>(bundle).tree = path_walker_tree(); },
};

constexpr prefab::PrefabEntry kAnimalEntries[] = {prefab::entry<kPig>(), prefab::entry<kChicken>(),
                                            prefab::entry<kRabbit>(), prefab::entry<kCow>(),
                                            prefab::entry<kGoldenCow>()};

}  // namespace

std::span<const prefab::PrefabEntry> animal_prefabs() { return kAnimalEntries; }

}  // namespace velmoran::entities
