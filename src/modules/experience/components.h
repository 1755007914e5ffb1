#pragma once
// Experience and levels of the entities that grow (the player and the
// levelling creatures and units), and the experience a killed entity is worth.
#include <cstdint>
#include <optional>

#include "core/deserializeable/formula.h"
#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/tags/components.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::experience {

// Builders start from `default_level_formulas()` (settings.h), which compiles
// the five default formulas; a value-initialised component has empty ones.
// The `conf_` values are the names the formulas see when they are evaluated.
struct ExperienceComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  Formula formula_health;   // new maximum health at each level
  Formula formula_exp;      // new next_level_exp at each level
  Formula formula_damage;   // new damage_bonus at each level
  Formula formula_power;    // new power_bonus at each level
  Formula formula_stamina;  // new maximum stamina at each level
  ReplicatedField<std::int32_t> current_exp{0, true, true};  // towards the next level
  ReplicatedField<std::int32_t> level{1, true, true};
  std::uint64_t exp_damage = 2;  // base amounts of the experience grants
  std::uint64_t exp_build = 10;
  std::uint64_t exp_repair = 1;
  std::uint64_t exp_kill = 10;
  std::uint64_t exp_craft = 1;
  std::int32_t next_level_exp = 50;
  float damage_bonus = 0.0f;  // damage multiplier minus one
  float power_bonus = 0.0f;
  std::int32_t applied_level = 0;  // highest level whose formulas were applied
  float conf_health_increase = 2.0f;
  float conf_damage_increase = 0.02f;
  float conf_power_increase = 0.03f;
  float conf_stamina_increase = 3.0f;
  float conf_start_health = 50.0f;
  std::int32_t conf_level_max = 30;  // the level cap
};

// The experience granted to whoever kills the entity.
struct ExpirienceReward {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::int32_t exp = 0;
};

// Extra experience for hitting the entity with something that carries the
// tag (the training mannequins).
struct AdditionalExpirienceComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::int32_t additional_expirience = 0;
  tags::Tag additional_expirience_tag = tags::Tag::Units;
};

// What an experience grant is for; the experience step turns each into an
// amount by its own rule.
enum class ExperienceKind : std::uint32_t {
  Build = 0,
  Craft = 1,
  Damage = 2,  // a hit on an unrelated entity; `amount` carries the level difference
  Kill = 3,    // `amount` plus the receiver's kill experience
  Repair = 4,
  Direct = 5,  // exactly `amount`
};

// One experience grant, written to the world's ExperienceEvent channel.
struct ExperienceEvent {
  ExperienceKind kind = ExperienceKind::Direct;
  std::int32_t amount = 0;
  // The entity the experience is for.
  ecs::Entity entity;
  // The killed entity of a kill grant.
  std::optional<ecs::Entity> source{};
};

// Experience actually granted to an entity by the experience step (before the
// level cap keeps it from counting towards a level); the skill tree collects it.
struct ExperienceIncreasedEvent {
  ecs::Entity entity;
  std::int32_t amount = 0;
};

}  // namespace velmoran::modules::experience
