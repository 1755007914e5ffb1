#include "modules/character/throw_release.h"

#include <utility>

#include "modules/character/launch_aim.h"

namespace velmoran::modules::character {

const inventory::ThrowingWeaponAction* throwing_action(const std::optional<inventory::ItemInfo>& item) {
  if (!item || item->item_action.kind != inventory::ItemActionKind::throwingweapon) return nullptr;
  return item->item_action.get<inventory::ThrowingWeaponAction>();
}

bool still_holds_thrown_item(const inventory::InventoryComponent& inventory, const inventory::ItemInfo& thrown) {
  const auto& slots = inventory.grid.slots;
  const std::uint64_t active = inventory.active_index.value;
  if (active >= slots.size() || !slots[active].stack) return false;
  const inventory::ItemInfo& held = slots[active].stack->item;
  return held.item_type == thrown.item_type && held.durability == thrown.durability;
}

bool release_throw(const ecs::World& world, const inventory::ThrowingWeaponAction& action,
                   const inventory::ItemInfo& thrown, const ThrowRelease& release, Thrower& thrower, double now,
                   ProjectileMaker make) {
  inventory::InventoryComponent& inventory = thrower.inventory;
  spend_action_stamina(release.discounts, action.stamina, thrower.stamina, &inventory, thrower.buffs,
                       thrower.skills, now);
  if (!still_holds_thrown_item(inventory, thrown)) return false;

  const inventory::ItemStack& stack = *inventory.grid.slots[inventory.active_index.value].stack;
  const LaunchAim aim = launch_aim(thrower.transform, action.bullet_offset);
  ProjectileLaunch launch;
  launch.prefix = entities::entity_config_prefix(action.bullet_entity_type);
  launch.ignore_tags = release.ignore_tags;
  launch.hit_list = release.hit_list;
  launch.uuid = stack.uuid;
  launch.passthrough_tags = action.passthrough_tags;
  launch.source = stack.source;
  launch.launcher = thrower.entity;
  launch.position = aim.position;
  launch.direction = aim.direction;
  launch.slot = inventory.active_index.value;
  launch.launcher_id = thrower.id;
  launch.item = inventory::kNoItem;
  launch.second_item = thrown.item_type;
  launch.push = action.push;
  launch.damage = action.damage * release.damage_hat_factor;
  launch.distance = action.distance + release.reach_bonus;
  launch.critical_chance = action.critical_chance;
  launch.durability = thrown.durability;
  launch.ignore_shield_chance = action.ignore_shield_chance;
  launch.speed = action.bullet_speed + release.reach_bonus;
  launch.kind = action.bullet_entity_type;
  launch.make_fire = action.make_fire;
  launch.allow_redirect = action.allow_redirect;
  queue_throw(world, release.form, std::move(launch), make);
  take_units(inventory, thrown.item_type, 1, TakeFrom::ActiveSlotFirst);
  return true;
}

}  // namespace velmoran::modules::character
