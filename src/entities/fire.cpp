/*
 * Binds the three component sets to their kind codes and publishes them as the family's rows. Only
 * the fire also has named build and spawn functions; they use the same kFireRow as its factory
 * row, so both ways share one definition.
 */
#include "entities/fire.h"

#include <utility>

#include "entities/prefab/fire_steps.h"
#include "entities/prefab/steps.h"

namespace velmoran::entities {

namespace {

constexpr prefab::Kind<FireSet> kFireRow{.code = EntityType::Fire};
constexpr prefab::Kind<PowderSet> kPowderRow{.code = EntityType::Powder};
constexpr prefab::Kind<BarrelSet> kBarrelRow{.code = EntityType::Barrel};

constexpr prefab::PrefabEntry kFireFamily[] = {prefab::entry<kFireRow>(), prefab::entry<kPowderRow>(),
                                               prefab::entry<kBarrelRow>()};
static_assert(prefab::rows_make(kFireFamily, families::kFire),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

}  // namespace

FireBundle build_fire(std::string_view prefix, const Config& config) {
  return prefab::try_build_kind(kFireRow, prefix, config);
}

ecs::Entity spawn_fire(ecs::World& world, FireBundle bundle) {
  return prefab::spawn_kind(world, EntityType::Fire, std::move(bundle));
}

// The bundle is given away here, so the caller has to write the fire's point into its transform
// before this call.
ecs::Entity spawn_fire_lazy(ecs::World& world, FireBundle bundle) {
  return prefab::spawn_kind_lazy(world, EntityType::Fire, std::move(bundle));
}

std::span<const prefab::PrefabEntry> fire_prefabs() { return kFireFamily; }

}  // namespace velmoran::entities
