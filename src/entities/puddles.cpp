#include "entities/puddles.h"

#include "entities/prefab/steps.h"

namespace velmoran::entities {
namespace {

// The five puddles differ only in their code (and their section). Without
// ".lifetime" a puddle is gone at the lifetime step's first pass.
constexpr prefab::Kind<PuddleSet> kPuddleToxic{.code = EntityType::PuddleToxic};
constexpr prefab::Kind<PuddleSet> kPuddleFire{.code = EntityType::PuddleFire};
constexpr prefab::Kind<PuddleSet> kPuddleSmoke{.code = EntityType::PuddleSmoke};
constexpr prefab::Kind<PuddleSet> kPuddleSticky{.code = EntityType::PuddleSticky};
constexpr prefab::Kind<PuddleSet> kPuddleIce{.code = EntityType::PuddleIce};

constexpr prefab::PrefabEntry kPuddleEntries[] = {prefab::entry<kPuddleToxic>(), prefab::entry<kPuddleFire>(),
                                                  prefab::entry<kPuddleSmoke>(), prefab::entry<kPuddleSticky>(),
                                                  prefab::entry<kPuddleIce>()};
static_assert(prefab::rows_make(kPuddleEntries, families::kPuddles),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> puddle_prefabs() { return kPuddleEntries; }

}  // namespace velmoran::entities
