#pragma once
// The release of a throw, shared by throwing on foot and from a vehicle
// seat: the stamina, then, only while the active slot still holds the stack
// the throw began with, one projectile queued for the world maintenance and
// one unit of the thrown item taken. What differs between the two is data
// (ThrowRelease): the form of the launch, the hat's damage factor, the tags
// and entities the projectile spares, the slot it remembers and a seat's
// speed bonus.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/buff/components.h"
#include "modules/character/deferred_throws.h"
#include "modules/character/rules.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/progression/components.h"
#include "modules/stamina/components.h"
#include "modules/tags/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::character {

// The throwing settings of a state's item; null when the item is none or
// its action is not a "throwingweapon".
const inventory::ThrowingWeaponAction* throwing_action(const std::optional<inventory::ItemInfo>& item);

// Whether the active slot still holds the thrown stack: a stack of `thrown`'s
// kind and durability. A switched slot, a stack gone or swapped for one of
// another durability throws nothing.
bool still_holds_thrown_item(const inventory::InventoryComponent& inventory, const inventory::ItemInfo& thrown);

struct ThrowRelease {
  ThrowForm form = ThrowForm::throw_on_foot;
  StaminaCostMultipliers discounts;
  // The worn hat's factor of the projectile's damage.
  float damage_hat_factor = 1.0f;
  std::vector<tags::Tag> ignore_tags{};
  // Entities the projectile never hits (from a seat: the vehicle).
  std::vector<ecs::Entity> hit_list{};
  // Added to the projectile's speed and range.
  float reach_bonus = 0.0f;
};

struct Thrower {
  ecs::Entity entity;
  std::uint64_t id = 0;
  const TransformComponent& transform;
  inventory::InventoryComponent& inventory;
  stamina::StaminaComponent& stamina;
  const buff::BuffComponent* buffs = nullptr;
  const progression::SkillTreeComponent* skills = nullptr;
};

// The release tick of a throw of `thrown` (the state's copy of the item's
// record, whose action is `action`). True when the projectile was launched
// (and its unit taken).
bool release_throw(const ecs::World& world, const inventory::ThrowingWeaponAction& action,
                   const inventory::ItemInfo& thrown, const ThrowRelease& release, Thrower& thrower, double now,
                   ProjectileMaker make);

}  // namespace velmoran::modules::character
