#pragma once
// What the factory keeps of a kind's prefab: one row per kind. Light on
// purpose (no component set), so that the factory and the lists of the
// families need none of the families' headers.
#include <cstddef>
#include <span>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/entity.h"
#include "entities/kinds.h"

namespace velmoran::ecs {
class World;
}  // namespace velmoran::ecs

namespace velmoran::entities::prefab {

struct PrefabEntry {
  EntityType kind;
  // Builds and spawns.
  ecs::Entity (*make)(ecs::World& world, std::string_view prefix, const Config& config);
  // Builds (or reads the settings of a hand-built kind) without drawing an
  // id; throws settings::SettingsError. None for a kind that reads no settings.
  void (*check)(std::string_view prefix, const Config& config);
  // The kind carries health (and dies at once without a start value).
  bool carries_health;
  // The kind carries experience: a spawner gives it a level from its lists.
  bool carries_experience;
  // The start-up check stops on a section of the kind without
  // ".health.start_health" (the kinds built from component sets are only
  // warned about).
  bool requires_start_health = false;
};

// Whether the rows make exactly `kinds`, in that order: each family checks
// its rows against the list of kinds it declares.
constexpr bool rows_make(std::span<const PrefabEntry> rows, std::span<const EntityType> kinds) {
  if (rows.size() != kinds.size()) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind != kinds[i]) return false;
  }
  return true;
}

}  // namespace velmoran::entities::prefab
