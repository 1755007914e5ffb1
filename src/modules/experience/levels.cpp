/*
 * Turns experience points into levels and levels into stats. level_up spends current_exp against
 * next_level_exp and calls apply_level_formulas after each level gained; that function moves
 * applied_level towards level and writes the new bonuses, threshold and maxima. Because the
 * formulas also set next_level_exp, each pass of the level-up loop compares against a fresh
 * threshold.
 */
#include "modules/experience/levels.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "core/deserializeable/formula.h"

namespace velmoran::modules::experience {
namespace {

// What a level formula can name: `target` (the stat it produces), `clamp01(x)`
// and the values of the level being applied.
struct LevelNames {
  const ExperienceComponent& experience;
  std::int32_t level;
  // A copy taken before the level's formulas run. The health and stamina formulas run after
  // formula_exp has replaced the component's threshold, yet this name still gives them the earlier
  // one.
  double next_level_exp;
  double target = 0.0;

  std::optional<double> operator()(std::string_view name, std::span<const double> args) const {
    if (name == "clamp01") {
      if (args.size() != 1) return std::nullopt;
      return std::min(std::max(args[0], 0.0), 1.0);
    }
    // Apart from clamp01, names are plain values: `level` with an argument gives no value, just as
    // an unknown name does.
    if (!args.empty()) return std::nullopt;
    if (name == "target") return target;
    if (name == "conf_damage_increase") return experience.conf_damage_increase;
    if (name == "conf_health_increase") return experience.conf_health_increase;
    if (name == "conf_level_max") return experience.conf_level_max;
    if (name == "conf_power_increase") return experience.conf_power_increase;
    if (name == "conf_stamina_increase") return experience.conf_stamina_increase;
    if (name == "conf_start_health") return experience.conf_start_health;
    if (name == "level") return level;
    if (name == "next_level_exp") return next_level_exp;
    return std::nullopt;
  }
};

std::optional<double> evaluate(const Formula& formula, LevelNames& names, double target) {
  // One LevelNames serves all the formulas of a level, so `target` must be replaced before each
  // evaluation or a formula would build on another stat.
  names.target = target;
  auto value = formula.evaluate(names);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace

void apply_level_formulas(ExperienceComponent& experience, health::HealthComponent* health,
                          stamina::StaminaComponent* stamina) {
  while (experience.applied_level < experience.level.value) {
    // Raised before the formulas run, so they see the level being reached, and the loop ends even
    // if they all fail. With applied_level 2 and level 4, the passes run for 3 and 4.
    experience.applied_level += 1;
    LevelNames names{experience, experience.applied_level, static_cast<double>(experience.next_level_exp)};
    if (auto v = evaluate(experience.formula_damage, names, experience.damage_bonus)) {
      experience.damage_bonus = static_cast<float>(*v);
    }
    if (auto v = evaluate(experience.formula_power, names, experience.power_bonus)) {
      experience.power_bonus = static_cast<float>(*v);
    }
    if (auto v = evaluate(experience.formula_exp, names, experience.next_level_exp)) {
      experience.next_level_exp = formula_result_to_i32(*v);
    }
    if (health != nullptr) {
      const float old_max = health->max_health.value;
      const float new_max = static_cast<float>(evaluate(experience.formula_health, names, old_max).value_or(old_max));
      // The share comes from the maximum before this level: 50 of 100 with a new maximum of 120
      // becomes 60.
      if (old_max >= kMinRescaleMaximum) health->health.set(health->health.value / old_max * new_max);
      health->max_health.set(new_max);
    }
    if (stamina != nullptr) {
      const float old_max = stamina->max_stamina.value;
      const float new_max =
          static_cast<float>(evaluate(experience.formula_stamina, names, old_max).value_or(old_max));
      if (old_max >= kMinRescaleMaximum) {
        stamina->stamina.set(stamina->stamina.value / old_max * new_max);
        stamina->max_stamina.set(new_max);
      }
    }
  }
}

std::int32_t add_experience(std::int32_t current, std::int32_t amount) {
  // Widened to 64 bits before adding: 2147483600 + 100 gives 2147483700, which is then cut to
  // 2147483647.
  const std::int64_t sum = static_cast<std::int64_t>(current) + amount;
  if (sum < 0) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t level_up(ExperienceComponent& experience, health::HealthComponent* health,
                      stamina::StaminaComponent* stamina) {
  std::int32_t gained = 0;
  while (experience.current_exp.value > experience.next_level_exp) {
    experience.current_exp.dirty = true;
    if (experience.next_level_exp <= 0) break;
    if (experience.level.value >= experience.conf_level_max) {
      experience.current_exp.set(experience.next_level_exp);
      break;
    }
    // The old threshold must be subtracted before the formulas replace it. With the default
    // formula, level 1 has threshold 230: 500 experience leaves 270 at level 2, whose threshold is
    // 360, so the loop stops.
    experience.current_exp.set(experience.current_exp.value - experience.next_level_exp);
    experience.level.set(experience.level.value + 1);
    ++gained;
    apply_level_formulas(experience, health, stamina);
  }
  if (gained > 0) {
    // Done after the loop, so the refill uses the maximum of the last level gained.
    if (health != nullptr) health->health.set(health->max_health.value);
    if (stamina != nullptr && stamina->max_stamina.value >= kMinRescaleMaximum) {
      stamina->stamina.set(stamina->max_stamina.value);
      stamina->low_mode = false;
    }
  }
  return gained;
}

}  // namespace velmoran::modules::experience
