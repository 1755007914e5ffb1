#pragma once
// The damage of a melee strike: one DamageEvent per hit entity, built from
// the weapon's melee settings. The strike on foot and the strike from a
// vehicle seat share it; they differ only in what the hits carry besides
// the weapon's numbers (the form).
#include <optional>
#include <span>
#include <vector>

#include "core/ecs/entity.h"
#include "modules/damage/damage_event.h"
#include "modules/inventory/item_info.h"

namespace velmoran::modules::character {

// The fire chance of a hit with a weapon that makes fire.
inline constexpr float kMeleeFireChance = 0.16f;

struct MeleeDamageForm {
  // A weapon with `make_fire` gives its hits kMeleeFireChance, else 0.
  bool fire = false;
  // The hits may be redirected when the weapon's `redirect` is set.
  bool redirect = true;
  // The weapon's tag multipliers and on-hit action travel with each hit.
  bool extras = false;
};

// From a vehicle seat: the weapon's numbers and its redirect flag only.
inline constexpr MeleeDamageForm kSeatMelee{.fire = false, .redirect = true, .extras = false};

// On foot: fire, tag multipliers and the on-hit action too; the redirect
// flag only while the player still holds the weapon that started the strike.
constexpr MeleeDamageForm on_foot_melee(bool held_item_changed) {
  return {.fire = true, .redirect = !held_item_changed, .extras = true};
}

// Appends to `out`, in the order of `hits`, one event from `attacker` to each
// hit entity other than `skip`: damage, power, push, the critical and
// shield-piercing chances and the damage tag of `action`, the item kind
// `weapon_kind` and no second item.
void append_melee_damage(std::vector<damage::DamageEvent>& out, std::span<const ecs::Entity> hits,
                         std::optional<ecs::Entity> skip, ecs::Entity attacker,
                         const inventory::MeleeWeaponAction& action, inventory::ItemType weapon_kind,
                         MeleeDamageForm form);

// The damage of a strike from a vehicle seat: one event per entry of `hits`
// (the attacker already taken out), in their order, an entry that occurs
// twice giving two; every occurrence of `vehicle`, the one the attacker's
// seat belongs to, is left out. The events carry the numbers, damage tag and
// redirect flag of `weapon`'s melee settings and its item kind; no fire, no
// tag multipliers and no on-hit action. A weapon without melee settings, or
// hits that hold nothing but the vehicle, give no events (and allocate
// nothing).
std::vector<damage::DamageEvent> collect_vehicle_strike_damage_events(std::span<const ecs::Entity> hits,
                                                                      ecs::Entity vehicle, ecs::Entity attacker,
                                                                      const inventory::ItemInfo& weapon);

}  // namespace velmoran::modules::character
