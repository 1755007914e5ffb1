#pragma once
// The hits of a tick. Damage sources append `DamageEvent`s to the damage list;
// the damage filters change, remove or add events in place; `damage_receive`
// applies what is left to health, appending one `HealthLossEvent` per applied
// loss; `damage_clear_events` empties both lists late in the tick.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ecs/entity.h"
#include "modules/actions/components.h"
#include "modules/damage/damage_kind.h"
#include "modules/inventory/item_kinds.h"
#include "modules/tags/components.h"

namespace velmoran::modules::damage {

// The kind of source a hit comes from. Values 0 and 8 have no name: they are
// carried unchanged.
using DamageTag = DamageKind;

// One pending hit. The rarely set per-tag factors and chance action live out
// of line so that the list stays compact; the event owns both.
struct DamageEvent {
  // Per-tag factors for `damage` (never `power`), compounded over the tags the
  // target carries (self-hits are left alone).
  std::unique_ptr<tags::TagMultipliers> tag_mul;
  // A native action run for the attacker when the hit lands.
  std::unique_ptr<actions::FreeFormChanceAction> action;
  float damage = 0.0f;  // taken by receivers of the "damage" type
  float power = 0.0f;   // taken by receivers of the "power" type
  float push = 0.0f;    // knock-back impulse along attacker -> target
  float fire_chance = 0.0f;
  float ignore_shield_chance = 0.0f;
  float critical_chance = 0.0f;
  inventory::ItemType item = inventory::kNoItem;  // the weapon's kind
  inventory::ItemType second_item = inventory::kNoItem;
  DamageTag tag = static_cast<DamageTag>(0);
  bool redirectable = false;
  bool no_mirror = false;
  ecs::Entity from;  // the attacker; equals `to` for self-inflicted and world damage
  ecs::Entity to;    // the entity hit
  bool ignore_relation = false;  // apply even between related entities
  bool no_credit = false;        // leave the target's last-hit record alone

  DamageEvent() = default;
  DamageEvent(DamageEvent&&) noexcept = default;
  DamageEvent& operator=(DamageEvent&&) noexcept = default;
  // A copy (a mirrored or redirected hit) copies the out-of-line parts too.
  DamageEvent(const DamageEvent& other) { *this = other; }
  DamageEvent& operator=(const DamageEvent& other) {
    if (this == &other) return *this;
    tag_mul = other.tag_mul ? std::make_unique<tags::TagMultipliers>(*other.tag_mul) : nullptr;
    action = other.action ? std::make_unique<actions::FreeFormChanceAction>(*other.action) : nullptr;
    damage = other.damage;
    power = other.power;
    push = other.push;
    fire_chance = other.fire_chance;
    ignore_shield_chance = other.ignore_shield_chance;
    critical_chance = other.critical_chance;
    item = other.item;
    second_item = other.second_item;
    tag = other.tag;
    redirectable = other.redirectable;
    no_mirror = other.no_mirror;
    from = other.from;
    to = other.to;
    ignore_relation = other.ignore_relation;
    no_credit = other.no_credit;
    return *this;
  }
};

// One applied health loss.
struct HealthLossEvent {
  inventory::ItemType item = inventory::kNoItem;
  inventory::ItemType second_item = inventory::kNoItem;
  ecs::Entity from;
  ecs::Entity to;
  float health_before = 0.0f;
  float health_after = 0.0f;  // never below 0
  float max_health = 0.0f;
};

// World resource: the hits of the tick, in the order they were appended.
struct DamageEvents {
  std::vector<DamageEvent> events;
};

// World resource: the health losses `damage_receive` applied this tick.
struct HealthLossEvents {
  std::vector<HealthLossEvent> events;
};

}  // namespace velmoran::modules::damage
