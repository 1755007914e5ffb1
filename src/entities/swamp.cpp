#include "entities/swamp.h"

#include <memory>

#include "entities/creature_trees.h"

namespace velmoran::entities {
namespace swamp_rows {
namespace {

using Tree = std::shared_ptr<const core::behavior_tree::BehaviorTree> (*)();

// The kind's tree shape, shared by all its creatures.
template <Tree tree, class Bundle>
void runs(Bundle& bundle) {
  std::get<modules::ai::BehaviorComponent>(bundle).tree = tree();
}

// She never gives up a chase: her attack has no give-up check.
constexpr prefab::Kind<SpiderMotherSet> kSpiderMother{
    .code = EntityType::SpiderMother,
    .minimap = {.icon = entity_type_code(EntityType::SpiderMother), .global = true},
    .fix = &runs<&hunter_tree, SpiderMotherBundle>,
};

constexpr prefab::Kind<SpiderCocoonSet> kSpiderCocoon{.code = EntityType::SpiderCocoon};

// The fitosaur and the swamp monster are one procedure: only the code differs.
constexpr prefab::Kind<SwampHunterSet> kFitosaur{.code = EntityType::Fitosaur,
                                                 .fix = &runs<&guarded_hunter_tree, SwampHunterBundle>};
constexpr prefab::Kind<SwampHunterSet> kSwampMonster{.code = EntityType::SwampMonster,
                                                     .fix = &runs<&guarded_hunter_tree, SwampHunterBundle>};
constexpr prefab::Kind<ShieldedSwampHunterSet> kSwampWorm{
    .code = EntityType::SwampWorm, .fix = &runs<&guarded_hunter_tree, ShieldedSwampHunterBundle>};
constexpr prefab::Kind<ShieldedSwampHunterSet> kChimera{
    .code = EntityType::Chimera, .fix = &runs<&triple_striker_tree, ShieldedSwampHunterBundle>};
constexpr prefab::Kind<SwampHunterSet> kHermitCrab{.code = EntityType::HermitCrab,
                                                   .fix = &runs<&still_hunter_tree, SwampHunterBundle>};

// The geist keeps its target however long the chase (no give-up check) and
// aims what it reflects at the shooter.
constexpr prefab::Kind<GeistSet> kGeist{
    .code = EntityType::Geist,
    .fix =
        [](GeistBundle& bundle) {
          runs<&hunter_tree>(bundle);
          std::get<modules::bullet::ReflectBulletComponent>(bundle).toward_parent = true;
        },
};
constexpr prefab::Kind<SlimeSet> kSlime{.code = EntityType::Slime, .fix = &runs<&guarded_hunter_tree, SlimeBundle>};

constexpr prefab::PrefabEntry kSwampEntries[] = {
    prefab::entry<kSpiderMother>(), prefab::entry<kSpiderCocoon>(), prefab::entry<kFitosaur>(),
    prefab::entry<kSwampMonster>(), prefab::entry<kSwampWorm>(),    prefab::entry<kChimera>(),
    prefab::entry<kHermitCrab>(),   prefab::entry<kGeist>(),        prefab::entry<kSlime>(),
};
static_assert(prefab::rows_make(kSwampEntries, families::kSwamp),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace
}  // namespace swamp_rows

std::span<const prefab::PrefabEntry> swamp_prefabs() { return swamp_rows::kSwampEntries; }

}  // namespace velmoran::entities
