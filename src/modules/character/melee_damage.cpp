#include "modules/character/melee_damage.h"

#include <algorithm>
#include <memory>

namespace velmoran::modules::character {

void append_melee_damage(std::vector<damage::DamageEvent>& out, std::span<const ecs::Entity> hits,
                         std::optional<ecs::Entity> skip, ecs::Entity attacker,
                         const inventory::MeleeWeaponAction& action, inventory::ItemType weapon_kind,
                         MeleeDamageForm form) {
  for (const ecs::Entity target : hits) {
    if (skip && target == *skip) continue;
    damage::DamageEvent& event = out.emplace_back();
    event.damage = action.damage;
    event.power = action.power;
    event.push = action.push;
    event.fire_chance = form.fire && action.make_fire ? kMeleeFireChance : 0.0f;
    event.ignore_shield_chance = action.ignore_shield_chance;
    event.critical_chance = action.critical_chance;
    event.item = weapon_kind;
    event.second_item = inventory::kNoItem;
    event.tag = action.tag;
    event.redirectable = form.redirect && action.redirect;
    event.from = attacker;
    event.to = target;
    if (form.extras) {
      // An empty table multiplies nothing: it needs no copy.
      if (!action.tag_mul.empty()) event.tag_mul = std::make_unique<tags::TagMultipliers>(action.tag_mul);
      if (action.action) event.action = std::make_unique<actions::FreeFormChanceAction>(*action.action);
    }
  }
}

std::vector<damage::DamageEvent> collect_vehicle_strike_damage_events(std::span<const ecs::Entity> hits,
                                                                      ecs::Entity vehicle, ecs::Entity attacker,
                                                                      const inventory::ItemInfo& weapon) {
  std::vector<damage::DamageEvent> events;
  const auto* melee = weapon.item_action.get<inventory::MeleeWeaponAction>();
  if (melee == nullptr || std::all_of(hits.begin(), hits.end(), [&](ecs::Entity e) { return e == vehicle; })) {
    return events;
  }
  events.reserve(4);
  append_melee_damage(events, hits, vehicle, attacker, *melee, weapon.item_type, kSeatMelee);
  return events;
}

}  // namespace velmoran::modules::character
