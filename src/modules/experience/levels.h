#pragma once
// The level rules of the experience step: the per-level formulas, the
// level-up loop and the saturating experience sum. Health and stamina are
// passed in by the caller (null when the entity has none).
#include <cstdint>

#include "modules/experience/components.h"
#include "modules/health/components.h"
#include "modules/stamina/components.h"

namespace velmoran::modules::experience {

// Below this maximum, health and stamina are not rescaled: the share of the
// old maximum is not a number one can trust.
inline constexpr float kMinRescaleMaximum = 0.01f;

// Applies the formulas of every level above `applied_level` up to `level`, one
// level at a time, each seeing its own `level`. A formula that fails to
// evaluate leaves its stat as it was; the level still counts as applied.
// Health keeps its share of the maximum; from a maximum below 0.01 the
// maximum still changes but health is left alone (no division by ~0).
// Stamina changes only from a maximum of at least 0.01.
void apply_level_formulas(ExperienceComponent& experience, health::HealthComponent* health,
                          stamina::StaminaComponent* stamina);

// `current` + `amount` without wrapping: beyond the signed 32-bit range the
// sum stays at its largest value; a negative sum is 0.
std::int32_t add_experience(std::int32_t current, std::int32_t amount);

// The level-up loop, run when `current_exp` changed: while the experience is
// above the threshold, the surplus carries over into the next level and its
// formulas are applied. At the cap the experience stops at the threshold; a
// threshold of 0 or less ends the loop (it would never be used up). When at
// least one level was gained, health and stamina (from a maximum of at least
// 0.01) are refilled and low-stamina mode ends. Returns the levels gained.
std::int32_t level_up(ExperienceComponent& experience, health::HealthComponent* health,
                      stamina::StaminaComponent* stamina);

}  // namespace velmoran::modules::experience
