#include "entities/beasts.h"

#include "entities/creature_trees.h"

namespace velmoran::entities {
namespace {

template <class Bundle, auto tree>
void runs(Bundle& bundle) {
  std::get<modules::ai::BehaviorComponent>(bundle).tree = tree();
}

// A charger's contact damage: only what stands within 60 degrees of its
// facing, and off until its tree starts a charge. Set before the reader, and
// no key names either value.
template <class Bundle>
void charges_frontally(Bundle& bundle) {
  auto& damage = std::get<modules::collisiondamage::CollisionDamageComponent>(bundle);
  damage.sector_low = -2.0f;
  damage.sector_high = -0.5f;
  damage.enabled = false;
}

constexpr prefab::Kind<SnowmanSet> kSnowman{
    .code = EntityType::Snowman,
    .fix = &runs<SnowmanBundle, &guarded_hunter_tree>,
};

// Listed on every player's minimap under its own code.
constexpr prefab::Kind<SantaSet> kSanta{
    .code = EntityType::Santa,
    .minimap = {.icon = entity_type_code(EntityType::Santa), .global = true},
    .fix = &runs<SantaBundle, &santa_tree>,
};

constexpr prefab::Kind<MolochSet> kMoloch{
    .code = EntityType::Moloch,
    .fix = &runs<MolochBundle, &guarded_hunter_tree>,
};

constexpr prefab::Kind<BuffaloSet> kBuffalo{
    .code = EntityType::Buffalo,
    .preset = &charges_frontally<BuffaloBundle>,
    .fix = &runs<BuffaloBundle, &buffalo_tree>,
};

// No give-up check: it fights for as long as it holds a target.
constexpr prefab::Kind<TortoiseSet> kTortoise{
    .code = EntityType::Tortoise,
    .fix = &runs<TortoiseBundle, &hunter_tree>,
};

constexpr prefab::Kind<BoarSet> kBoar{
    .code = EntityType::Boar,
    .preset = &charges_frontally<BoarBundle>,
    .fix = &runs<BoarBundle, &boar_tree>,
};

// The turkey and the deer are one procedure: only the code differs.
constexpr prefab::Kind<ForestAnimalSet> kTurkey{
    .code = EntityType::Turkey,
    .fix = &runs<ForestAnimalBundle, &fleer_tree>,
};
constexpr prefab::Kind<ForestAnimalSet> kDeer{
    .code = EntityType::Deer,
    .fix = &runs<ForestAnimalBundle, &fleer_tree>,
};

constexpr prefab::PrefabEntry kBeastEntries[] = {
    prefab::entry<kSnowman>(),  prefab::entry<kSanta>(), prefab::entry<kMoloch>(),
    prefab::entry<kBuffalo>(),  prefab::entry<kTortoise>(), prefab::entry<kBoar>(),
    prefab::entry<kTurkey>(),   prefab::entry<kDeer>(),
};
static_assert(prefab::rows_make(kBeastEntries, families::kBeasts),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> beast_prefabs() { return kBeastEntries; }

}  // namespace velmoran::entities
