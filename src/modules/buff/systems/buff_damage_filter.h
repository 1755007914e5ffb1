#pragma once
// The buffs of both sides of a hit: fire resistance and immunity of the
// target, its resistance, the attacker's high damage, burning weapons and
// the ranged-damage buff for guns and throwing weapons.
#include <array>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/damage/damage_event.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::buff {

// Added to a hit's fire chance by a burning attacker; the sum is not capped.
inline constexpr float kFireBuffFireChance = 0.16f;

class BuffDamageFilterSystem {
 public:
  static constexpr std::string_view name = "buff_damage_filter";
  static constexpr std::string_view timer_name = "BuffDamageFilterSystem";
  using Reads = ecs::Types<BuffComponent>;
  using Writes = ecs::Types<damage::DamageEvents, core::gameworld::PerfStatistics>;
  // A hit changes only when its target or source has buffs.
  using RunsIfAny = ecs::Types<BuffComponent>;

  // "buffs.rangeddamage.damage_mul", "buffs.resist.damage_mul",
  // "buffs.highdamage.damage_mul"; which item kinds shoot or are thrown, from
  // the process-wide items database.
  explicit BuffDamageFilterSystem(const Config& config);
  // The same with a given database.
  BuffDamageFilterSystem(const Config& config, const inventory::ItemsDatabase& database);

  void run(ecs::World& world);

 private:
  float ranged_damage_ = 0.0f;
  float resist_ = 0.0f;
  float high_damage_ = 0.0f;
  // Per item kind: its action is a ranged, triple-bullet or throwing weapon.
  // The last entry is "no item", never ranged.
  std::array<bool, inventory::kNoItem + 1> ranged_{};
  std::vector<damage::DamageEvent> pending_;  // never filled
};

}  // namespace velmoran::modules::buff
