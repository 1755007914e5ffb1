/*
 * Ties each hostile or wild creature kind to its component set and its tree, and lists the results
 * as the family's prefab rows. A row is a compile-time constant that holds only a function pointer
 * for the tree; the tree itself is fetched when that function runs on a creature's bundle.
 */
#include "entities/creatures.h"

#include <memory>

#include "entities/creature_trees.h"
#include "entities/prefab/creature_steps.h"

namespace velmoran::entities {
namespace {

using Tree = std::shared_ptr<const core::behavior_tree::BehaviorTree> (*)();

// The kind's tree shape, shared by all its creatures.
template <Tree tree, class Bundle>
void runs(Bundle& bundle) {
  // Getting the component by type compiles only if the bundle holds exactly one BehaviorComponent.
  // The creature shares ownership of the tree and must not expect a private copy.
  std::get<modules::ai::BehaviorComponent>(bundle).tree = tree();
}

// The bundle named in `runs` must be that of the row's set, or the function pointer does not fit
// `fix`.
constexpr prefab::Kind<HunterSet> kBat{.code = EntityType::Bat, .fix = &runs<&hunter_tree, HunterBundle>};
constexpr prefab::Kind<SkeletonSet> kSkeleton{.code = EntityType::Skeleton,
                                              .fix = &runs<&guarded_hunter_tree, SkeletonBundle>};
// Same set as the bat; the tree alone makes it strike twice.
constexpr prefab::Kind<HunterSet> kWerewolf{.code = EntityType::Werewolf,
                                            .fix = &runs<&double_striker_tree, HunterBundle>};
constexpr prefab::Kind<BearSet> kBear{.code = EntityType::Bear, .fix = &runs<&area_striker_tree, BearBundle>};
constexpr prefab::Kind<HunterSet> kRedSpider{.code = EntityType::RedSpider,
                                             .fix = &runs<&hunter_tree, HunterBundle>};
constexpr prefab::Kind<Shadow1Set> kShadow1{.code = EntityType::Shadow1, .fix = &runs<&hunter_tree, Shadow1Bundle>};
// Both shadows hold the same components in a different order, which makes their bundles distinct
// types, so each needs its own instance of `runs`.
constexpr prefab::Kind<Shadow2Set> kShadow2{.code = EntityType::Shadow2, .fix = &runs<&hunter_tree, Shadow2Bundle>};
constexpr prefab::Kind<HunterSet> kWolf{.code = EntityType::Wolf, .fix = &runs<&guarded_hunter_tree, HunterBundle>};
constexpr prefab::Kind<BearSet> kWhiteBear{.code = EntityType::WhiteBear,
                                           .fix = &runs<&white_area_striker_tree, BearBundle>};
constexpr prefab::Kind<WildCreatureSet> kPenguin{.code = EntityType::Penguin,
                                                 .fix = &runs<&fleer_tree, WildCreatureBundle>};
// Shares the penguin's set but hunts where the penguin flees: the tree decides that, not the set.
constexpr prefab::Kind<WildCreatureSet> kZombie{.code = EntityType::Zombie,
                                                .fix = &runs<&hunter_tree, WildCreatureBundle>};
constexpr prefab::Kind<HedgehogSet> kHedgehog{.code = EntityType::Hedgehog,
                                              .fix = &runs<&fleer_tree, HedgehogBundle>};
constexpr prefab::Kind<HunterSet> kChristmasDeer{.code = EntityType::ChristmasDeer,
                                                 .fix = &runs<&hunter_tree, HunterBundle>};

constexpr prefab::PrefabEntry kCreatureEntries[] = {
    prefab::entry<kBat>(),       prefab::entry<kSkeleton>(), prefab::entry<kWerewolf>(),
    prefab::entry<kBear>(),      prefab::entry<kRedSpider>(), prefab::entry<kShadow1>(),
    prefab::entry<kShadow2>(),   prefab::entry<kWolf>(),     prefab::entry<kWhiteBear>(),
    prefab::entry<kPenguin>(),   prefab::entry<kZombie>(),   prefab::entry<kHedgehog>(),
    prefab::entry<kChristmasDeer>(),
};
// Order counts too: swapping the bat and the skeleton above stops the build, even though no kind
// is missing.
static_assert(prefab::rows_make(kCreatureEntries, families::kCreatures),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

// The rows have static storage, so the factory can keep pointers to them after the span is gone.
std::span<const prefab::PrefabEntry> creature_prefabs() { return kCreatureEntries; }

}  // namespace velmoran::entities
