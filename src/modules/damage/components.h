#pragma once
// The combat records of an entity: which amounts of a hit it takes and what it
// remembers of the hits it took, the share of each hit it sends back, the
// shield it carries without an inventory and the blast it makes when it dies.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/inventory/item_kinds.h"
#include "modules/tags/components.h"

namespace velmoran::modules::damage {

// One weapon hit in a receiver's history.
struct DamageHistoryEntry {
  float amount = 0.0f;
  inventory::ItemType item = inventory::kNoItem;
};

// An entity can be hurt only when it has one. By default it takes the
// `damage` amounts of hits and not their `power` amounts.
struct DamageReceiverComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // The most weapon hits the history keeps; the oldest goes first.
  static constexpr std::size_t kMaxHistory = 51;

  // Hits that came with a weapon, oldest first.
  std::vector<DamageHistoryEntry> damage_history;
  // Attacker of the last credited hit.
  std::optional<ecs::Entity> last_attacker;
  // Time total seconds of the last hit of any kind.
  double last_hit_time = 0.0;
  inventory::ItemType last_item = inventory::kNoItem;
  inventory::ItemType last_second_item = inventory::kNoItem;
  bool takes_damage = true;
  bool takes_power = false;
};

// An entity that loses no health to others; its children are protected with
// it. A god attacker still hurts a god target.
struct GodMarkerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// An attacker whose hits take all the remaining health of what they hit.
struct OneShotMarkerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// The share of each hit the carrier takes that goes back to the attacker.
struct MirrorDamageComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float value = 0.0f;
};

// The shield a creature or building carries without an inventory.
struct BuiltInShieldComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  inventory::ItemType item = inventory::item::Sword;
};

// What an explosive entity does to everything around it when it is destroyed.
struct ExplosionComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  tags::TagMultipliers tag_mul;
  float damage = 0.0f;
  float radius = 0.0f;
  float push = 0.0f;
  // 0 to 1.
  float ignore_shield_chance = 0.0f;
};

}  // namespace velmoran::modules::damage
