#include "entities/pads.h"

#include "entities/prefab/steps.h"

namespace velmoran::entities {
namespace {

// The two spike kinds differ only in their code (and their section).
constexpr prefab::Kind<SpikesSet> kWoodSpikes{.code = EntityType::WoodSpikes};
constexpr prefab::Kind<SpikesSet> kDeadWoodSpikes{.code = EntityType::DeadWoodSpikes};
// Pushes along the way it faces: no direction offset.
constexpr prefab::Kind<BoostPadSet> kBoostPad{.code = EntityType::BoostPad};
// The platform reads no setting of its own.
constexpr prefab::Kind<PlatformSet> kPlatform{.code = EntityType::Platform};

constexpr prefab::PrefabEntry kPadEntries[] = {prefab::entry<kWoodSpikes>(), prefab::entry<kDeadWoodSpikes>(),
                                            prefab::entry<kBoostPad>(), prefab::entry<kPlatform>()};
static_assert(prefab::rows_make(kPadEntries, families::kPads),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

std::span<const prefab::PrefabEntry> pad_prefabs() { return kPadEntries; }

}  // namespace velmoran::entities
