/*
 * Tabulates the trap kinds and lays holding traps on victims. lay_trap checks the victim and turns
 * the run-time kind into a row; lay then builds that row's bundle, places it, starts the hold and
 * spawns it. The TrappedEntities record comes last because it needs the entity the spawn returns.
 */
#include "entities/traps.h"

#include <string>
#include <utility>

#include "core/ecs/try_read.h"
#include "modules/traps/held.h"

namespace velmoran::entities {

void traps::start_hidden(TrapBundle& bundle) {
  std::get<modules::visibility::VisibilityComponent>(bundle).visibility.value = 0.0f;
}

namespace {

constexpr prefab::PrefabEntry kTrapEntries[] = {
    prefab::entry<traps::kTrap>(),     prefab::entry<traps::kWebTrap>(),
    prefab::entry<traps::kIceTrap>(),  prefab::entry<traps::kSlimeTrap>(),
    prefab::entry<traps::kCircleOfSacrifices>(),
};
static_assert(prefab::rows_make(kTrapEntries, families::kTraps),
              "the rows must make exactly the kinds of the family's list in entities/families.h, in its order");

// The row is a template argument, so the bundle type follows from it: TrapBundle for kTrap,
// LaidTrapBundle for the web, ice and slime traps.
template <const auto& kind>
ecs::Entity lay(ecs::World& world, ecs::Entity victim, const TransformComponent& at,
                               std::uint64_t victim_id, TrapPlacement placement) {
  // An empty Config stands in when the world has none; being static, it is shared between calls.
  static const Config kNoSettings;
  const Config* own = world.try_fetch<Config>();
  auto bundle = prefab::try_build_kind(kind, entity_config_prefix(kind.code), own != nullptr ? *own : kNoSettings);
  auto& position = std::get<TransformComponent>(bundle).position;
  if (placement == TrapPlacement::copied) {
    position = at.position;
  } else {
    // Only the value is taken over, so the victim's flags stay behind; the copied branch brings
    // them along.
    position.value = at.position.value;
    prefab::fresh(position);
  }
  modules::traps::start_holding(std::get<modules::traps::TrapComponent>(bundle),
                                modules::traps::hold_on(world, victim), victim_id);
  const ecs::Entity trap = prefab::spawn_kind_lazy(world, kind.code, std::move(bundle));
  // A second trap laid on the same victim replaces the entry of the first.
  world.fetch_mut<modules::traps::TrappedEntities>().trap_of[victim] = trap;
  return trap;
}

}  // namespace

std::span<const prefab::PrefabEntry> trap_prefabs() { return kTrapEntries; }

std::optional<ecs::Entity> lay_trap(ecs::World& world, EntityType kind, ecs::Entity victim, TrapPlacement placement) {
  if (!world.is_alive(victim)) return std::nullopt;
  const auto* at = ecs::try_get<TransformComponent>(world, victim);
  const auto* id = ecs::try_get<modules::id::IdComponent>(world, victim);
  if (at == nullptr || id == nullptr) return std::nullopt;
  switch (kind) {
    case EntityType::Trap:
      return lay<traps::kTrap>(world, victim, *at, id->id, placement);
    case EntityType::WebTrap:
      return lay<traps::kWebTrap>(world, victim, *at, id->id, placement);
    case EntityType::IceTrap:
      return lay<traps::kIceTrap>(world, victim, *at, id->id, placement);
    case EntityType::SlimeTrap:
      return lay<traps::kSlimeTrap>(world, victim, *at, id->id, placement);
    // CircleOfSacrifices ends here too: it has a row in the table but is not laid on a victim.
    default:
      return std::nullopt;
  }
}

}  // namespace velmoran::entities
