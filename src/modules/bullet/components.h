#pragma once
// Projectiles in flight (arrows, knives, balls, potions, grenades, hooks,
// boomerangs). A projectile's owner is the parent named by its ChildComponent.
// Its BulletComponent holds the kind's settings, the values of the shot that
// the launcher writes, and the state the projectile step keeps in flight.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "entities/kinds.h"
#include "modules/actions/entries.h"
#include "modules/damage/damage_kind.h"
#include "modules/inventory/item_kinds.h"
#include "modules/tags/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::bullet {

// How a projectile flies: a normal one ends at its first stopping hit or its
// range; a boomerang turns back to its owner instead.
enum class MovementMode : std::uint8_t { Normal = 0, Boomerang = 1 };

using actions::ActionEntry;

struct BulletComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Queued for the owner, aimed at the hit entity, on every damaging hit.
  std::optional<ActionEntry> collider;
  // Queued for the owner, aimed at the projectile's position, when it is
  // destroyed by a hit or at the end of its range.
  std::optional<ActionEntry> death;
  // Copied into every hit.
  std::optional<tags::TagMultipliers> tag_mul;
  // Inventory slot the launched item came from; a returning boomerang's item
  // goes back there when it is empty.
  std::uint64_t slot = 0;
  double flight_time = 0.0;
  // Time total of the last reflection by a reflecting entity.
  double last_redirect = 0.0;
  // The launcher's value, carried into the hit and removal events.
  std::optional<std::uint32_t> link;
  // Source and identity of the launched stack, given to a returned item.
  std::optional<std::string> source;
  // A target related to the owner that carries any of these is not hit.
  std::vector<tags::Tag> ignore_tags;
  // Never hit (again).
  std::vector<ecs::Entity> hit_list;
  std::vector<entities::EntityType> ignore_types;
  // Targets carrying any of these are damaged but do not stop the projectile.
  std::vector<tags::Tag> passthrough_tags;
  std::string uuid;
  float push = 0.0f;
  float damage = 0.0f;
  // Range from the start position.
  float distance = 0.0f;
  float critical_chance = 0.0f;
  // Written into the velocity every tick (spinning boomerangs).
  float angular_speed = 0.0f;
  // Of the launched item; a returning boomerang gives it back one point lower.
  std::int32_t durability = 0;
  float ignore_shield_chance = 0.0f;
  inventory::ItemType item = inventory::kNoItem;
  inventory::ItemType second_item = inventory::kNoItem;
  // The item a returning boomerang gives back.
  inventory::ItemType return_type = inventory::item::Sword;
  damage::DamageKind tag = damage::DamageKind::melee;
  // A damaging hit asks for a fire at the target one time in ten.
  bool make_fire = false;
  MovementMode movement_mode = MovementMode::Normal;
  bool returning = false;
  // A returning boomerang reached its owner.
  bool caught = false;
  // Can be reflected; cleared by a reflecting entity.
  bool allow_redirect = false;
};

// Carried by entities that reflect projectiles whose `allow_redirect` is set:
// towards the entity's parent, or back the way they came.
struct ReflectBulletComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  bool toward_parent = false;
};

// A damaging hit on an entity that takes damage.
struct BulletHitEntityEvent {
  ecs::Entity target;
  ecs::Entity owner;
  std::optional<std::uint32_t> link;
  // The projectile's position in the target's own frame.
  Vec2 offset;
  entities::EntityType kind = entities::EntityType::Arrow;
};

// A normal projectile removed at the end of its range.
struct BulletRemovedEvent {
  ecs::Entity owner;
  std::optional<std::uint32_t> link;
  entities::EntityType kind = entities::EntityType::Arrow;
};

}  // namespace velmoran::modules::bullet
