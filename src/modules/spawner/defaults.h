#pragma once
// The presets of the 29 spawner kinds, one table: what each spawner makes,
// how long it waits and where it puts what it makes, before its settings.
#include <optional>
#include <span>

#include "entities/kinds.h"
#include "modules/spawner/components.h"

namespace velmoran::modules::spawner {

struct SpawnerPreset {
  entities::EntityType spawner;
  entities::EntityType ty;
  double timeout;
  double timer;  // the first attempt comes after this many seconds
  float radius;
  SpawnMode mode;
  SpawnPositionMode position_mode;
  // Levels 1, 2 and 3 with the weights 75, 15 and 10; without, no levels.
  // Given exactly to the spawners of kinds that carry experience (the only
  // kinds that draw a level).
  bool levels;
};

std::span<const SpawnerPreset> spawner_presets();

// The preset component of a spawner kind (no instance); none for a kind that
// is no spawner.
std::optional<SpawnerComponent> preset_spawner_component(entities::EntityType spawner_kind);

}  // namespace velmoran::modules::spawner
