/*
 * Adjusts hits by the buffs of both sides. The constructor reads three multipliers and marks, per
 * item kind, whether its action is a ranged one. The callback that run gives to the damage filter
 * runner changes its hit in place, first by the target's buffs, then by the source's, so the
 * multipliers stack.
 */
#include "modules/buff/systems/buff_damage_filter.h"

#include "core/argconfig/settings_reader.h"
#include "core/ecs/try_read.h"
#include "modules/damage/filter_chain.h"

namespace velmoran::modules::buff {

BuffDamageFilterSystem::BuffDamageFilterSystem(const Config& config)
    : BuffDamageFilterSystem(config, inventory::items_database()) {}

BuffDamageFilterSystem::BuffDamageFilterSystem(const Config& config, const inventory::ItemsDatabase& database)
    : ranged_damage_(settings::tuning_f32(config, "buffs.rangeddamage.damage_mul")),
      resist_(settings::tuning_f32(config, "buffs.resist.damage_mul")),
      high_damage_(settings::tuning_f32(config, "buffs.highdamage.damage_mul")) {
  // Stops short of kNoItem, whose entry thus stays false, as do those of kinds the database
  // doesn't know.
  for (std::size_t kind = 0; kind < inventory::kNoItem; ++kind) {
    const inventory::ItemInfo* info = inventory::find_item_info(database, static_cast<inventory::ItemType>(kind));
    if (info == nullptr) continue;
    switch (info->item_action.kind) {
      case inventory::ItemActionKind::rangedweapon:
      case inventory::ItemActionKind::triplebulletweapon:
      case inventory::ItemActionKind::throwingweapon: ranged_[kind] = true; break;
      default: break;
    }
  }
}

void BuffDamageFilterSystem::run(ecs::World& world) {
  const auto* buffs = ecs::try_read<BuffComponent>(world);
  damage::run_damage_filter<damage::filter_rules("buff_damage_filter")>(
      world, timer_name, pending_, [&](damage::DamageEvent& hit, std::vector<damage::DamageEvent>&) {
        if (const BuffComponent* target = ecs::try_get(buffs, hit.to)) {
          // Fire resistance and immunity to the environment both stop fire;
          // the second is looked at only without the first.
          const bool fire_proof =
              has_buff(*target, BuffKind::FireResist) || has_buff(*target, BuffKind::NoEnvironmentEffects);
          if (fire_proof && hit.tag == damage::DamageKind::fire) hit.damage = 0.0f;
          if (has_buff(*target, BuffKind::NoDamage)) hit.damage = 0.0f;
          // Multiplies what is left, so a hit already set to 0 stays 0; 100 with a resist_ of 0.5
          // and a high_damage_ of 1.5 ends as 75.
          if (has_buff(*target, BuffKind::Resist)) hit.damage *= resist_;
        }
        const BuffComponent* source = ecs::try_get(buffs, hit.from);
        // A hit whose source has no buffs leaves here with the target's changes kept.
        if (source == nullptr) return;
        if (has_buff(*source, BuffKind::HighDamage)) hit.damage *= high_damage_;
        if (has_buff(*source, BuffKind::Fire)) hit.fire_chance += kFireBuffFireChance;
        // The size check keeps an item number beyond the table from being used as an index;
        // kNoItem itself is a valid index and reads false.
        if (has_buff(*source, BuffKind::RangedDamage) && hit.item < ranged_.size() && ranged_[hit.item]) {
          hit.damage *= ranged_damage_;
        }
      });
}

}  // namespace velmoran::modules::buff
