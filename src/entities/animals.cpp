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

// The grown home animals are the pig's procedure with their own code.
constexpr prefab::Kind<FarmAnimalSet> kHomePig{.code = EntityType::HomePig, .fix = &flee_and_wander};
constexpr prefab::Kind<FarmAnimalSet> kHomeChicken{.code = EntityType::HomeChicken, .fix = &flee_and_wander};

// The young grow into their own grown kind unless ".spawner.entity_type"
// names another creature.
template <EntityType grown>
void grows_into(YoungAnimalBundle& bundle) {
  std::get<modules::grow::GrowingComponent>(bundle).entity_type = grown;
}
void young_flees_and_wanders(YoungAnimalBundle& bundle) {
  std::get<modules::ai::BehaviorComponent>(bundle).tree = fleer_tree();
}
constexpr prefab::Kind<YoungAnimalSet> kHomePigSmall{
    .code = EntityType::HomePigSmall, .preset = &grows_into<EntityType::HomePig>, .fix = &young_flees_and_wanders};
constexpr prefab::Kind<YoungAnimalSet> kHomeChickenSmall{.code = EntityType::HomeChickenSmall,
                                                         .preset = &grows_into<EntityType::HomeChicken>,
                                                         .fix = &young_flees_and_wanders};

constexpr prefab::Kind<GoldenCowSet> kGoldenCow{
    .code = EntityType::GoldenCow,
    .fix = [](GoldenCowBundle& bundle) { std::get<modules::ai::BehaviorComponent>(bundle).tree = path_walker_tree(); },
};

constexpr prefab::PrefabEntry kAnimalEntries[] = {
    prefab::entry<kPig>(),     prefab::entry<kChicken>(),     prefab::entry<kRabbit>(),
    prefab::entry<kCow>(),     prefab::entry<kGoldenCow>(),   prefab::entry<kHomePig>(),
    prefab::entry<kHomeChicken>(), prefab::entry<kHomePigSmall>(), prefab::entry<kHomeChickenSmall>(),
};
static_assert(prefab::rows_make(kAnimalEntries, families::kAnimals),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> animal_prefabs() { return kAnimalEntries; }

}  // namespace velmoran::entities
