#pragma once
// A player's score, the score a killed entity is worth to its killer, and the
// score a score tower earns its owner.
#include <cstdint>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"
#include "utils/saturating.h"

namespace velmoran::modules::score {

struct ScoreReward {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::int32_t score = 0;
};

// A score tower: `score` for its owner on every pass of the score
// generator, times `monument_modifier` while a monument links the tower.
struct ScoreGeneratorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::uint32_t score = 0;
  float monument_modifier = 0.0f;
};

// The player's score (sent to the player alone) and the highest score it
// reached in this life.
struct ScoreComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::uint32_t> score{0, true, false};
  std::uint32_t best_score = 0;
};

// Adds to the score, held at 4294967295 instead of wrapping round to a small
// score; the highest score follows it up.
inline void add_to_score(ScoreComponent& component, std::uint32_t amount) {
  component.score.set(saturating_add(component.score.value, amount));
  if (component.score.value > component.best_score) component.best_score = component.score.value;
}

// The score as the signed number it stands for: the stored bits wrap like a
// signed 32-bit value, so a score that went below zero reads negative here
// rather than as a number above two billion. Rankings compare this value.
inline std::int32_t signed_score(const ScoreComponent& component) {
  return static_cast<std::int32_t>(component.score.value);
}

}  // namespace velmoran::modules::score
