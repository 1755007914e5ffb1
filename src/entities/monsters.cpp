/*
 * Describes each monster kind as a constant made of its component set, its code and a fix function
 * that picks its behaviour tree. prefab::entry turns these constants into the rows of one table,
 * and monster_prefabs hands that table out as a span. The spider gets the guarded hunter tree, the
 * gnomes and the nightmare the plain one.
 */
#include "entities/monsters.h"

#include "entities/creature_trees.h"
#include "entities/prefab/creature_steps.h"

namespace velmoran::entities {
namespace {

// A template because the gnome and nightmare bundles are different types; std::get by type
// compiles only if the bundle holds exactly one BehaviorComponent.
template <class Bundle>
void hunts(Bundle& bundle) {
  std::get<modules::ai::BehaviorComponent>(bundle).tree = hunter_tree();
}

constexpr prefab::Kind<SpiderSet> kSpider{
    .code = EntityType::Spider,
    .fix = [](SpiderBundle& bundle) { std::get<modules::ai::BehaviorComponent>(bundle).tree = guarded_hunter_tree(); },
};

// The three gnomes are one procedure: only the code differs.
constexpr prefab::Kind<ChristmasGnomeSet> kChristmasGnome1{.code = EntityType::ChristmasGnome1,
                                                           .fix = &hunts<ChristmasGnomeBundle>};
constexpr prefab::Kind<ChristmasGnomeSet> kChristmasGnome2{.code = EntityType::ChristmasGnome2,
                                                           .fix = &hunts<ChristmasGnomeBundle>};
constexpr prefab::Kind<ChristmasGnomeSet> kChristmasGnome3{.code = EntityType::ChristmasGnome3,
                                                           .fix = &hunts<ChristmasGnomeBundle>};

// Listed on every player's minimap under its own icon.
constexpr prefab::Kind<NightmareSet> kNightmare{
    .code = EntityType::Nightmare,
    .minimap = {.icon = entity_type_code(EntityType::Nightmare), .global = true},
    .fix = &hunts<NightmareBundle>,
};

constexpr prefab::PrefabEntry kMonsterEntries[] = {prefab::entry<kSpider>(), prefab::entry<kChristmasGnome1>(),
                                            prefab::entry<kChristmasGnome2>(), prefab::entry<kChristmasGnome3>(),
                                            prefab::entry<kNightmare>()};
// Checked at compile time, so adding, dropping or moving a row here needs the same change in
// families::kMonsters.
static_assert(prefab::rows_make(kMonsterEntries, families::kMonsters),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> monster_prefabs() { return kMonsterEntries; }

}  // namespace velmoran::entities
