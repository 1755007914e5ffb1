#pragma once
// The damage world with what hats and special weapons look at: inventories
// (hat, shield, held item), health with its maximum, kills, owned units and a
// recorder of owned-unit spawns.
#include <cstdint>
#include <optional>
#include <vector>

#include "entities/components.h"
#include "modules/damage/damage_world.h"
#include "modules/experience/components.h"
#include "modules/hierarchy/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/transform/components.h"
#include "utils/random.h"

namespace velmoran::modules::damage::testing {

inline inventory::ItemStack stack_of(inventory::ItemType kind, std::uint64_t count = 1) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 100;
  return inventory::make_item_stack(info, count);
}

// One call of the owned-unit spawn.
struct OwnedUnitSpawn {
  entities::EntityType kind;
  Vec2 position;
  ecs::Entity owner;
  std::uint64_t owner_id = 0;
  std::optional<std::int32_t> level;
};

// Owned-unit spawns are recorded here instead of queued; tests clear it.
inline std::vector<OwnedUnitSpawn>& recorded_spawns() {
  static std::vector<OwnedUnitSpawn> spawns;
  return spawns;
}
inline void record_owned_unit_spawn(ecs::World&, entities::EntityType kind, Vec2 position, ecs::Entity owner,
                                    std::uint64_t owner_id, std::optional<std::int32_t> level) {
  recorded_spawns().push_back({kind, position, owner, owner_id, level});
}

// True when the running thread's generator is where `before` was: no draw taken since.
inline bool no_draw_since(const random::Generator& before) { return random::thread_generator() == before; }

struct HatWorld : DamageWorld {
  inventory::InventoryComponent& inventory_of(ecs::Entity e) {
    world.register_component<inventory::InventoryComponent>();
    if (!world.has<inventory::InventoryComponent>(e)) world.insert(e, inventory::InventoryComponent{});
    return *world.get_mut<inventory::InventoryComponent>(e);
  }
  void wear(ecs::Entity e, inventory::ItemType hat) { inventory_of(e).hat_slot.value.stack = stack_of(hat); }
  void take_hat_off(ecs::Entity e) { inventory_of(e).hat_slot.value.stack.reset(); }
  // Puts a stack of `kind` into the selected grid slot and makes it the active item.
  void hold(ecs::Entity e, inventory::ItemType kind) {
    auto& inventory = inventory_of(e);
    inventory.active_item_type.value = kind;
    if (kind != inventory::kNoItem && kind != inventory::item::Hand) {
      inventory.grid.slots[inventory.active_index.value].stack = stack_of(kind);
    }
  }
  void set_health(ecs::Entity e, float health, float max_health) {
    world.register_component<health::HealthComponent>();
    health::HealthComponent hp;
    hp.health.value = health;
    hp.max_health.value = max_health;
    world.insert(e, hp);
  }
  void place(ecs::Entity e, Vec2 position) {
    TransformComponent transform;
    transform.position.value = position;
    world.insert(e, transform);
  }
  // A character at `position` with health 0, last hit by `killer`.
  ecs::Entity victim_of(ecs::Entity killer, Vec2 position = {3.0f, 4.0f}) {
    const ecs::Entity victim = receiver(0.0f);
    world.get_mut<DamageReceiverComponent>(victim)->last_attacker = killer;
    place(victim, position);
    tag(victim, {tags::Tag::Characters});
    return victim;
  }
  // A live entity of `kind` listed among `owner`'s children.
  ecs::Entity unit_of(ecs::Entity owner, entities::EntityType kind) {
    const ecs::Entity unit = world.create_entity();
    world.insert(unit, entities::EntityTypeComponent{kind});
    if (!world.has<hierarchy::ParentComponent>(owner)) world.insert(owner, hierarchy::ParentComponent{});
    world.get_mut<hierarchy::ParentComponent>(owner)->children.push_back(unit);
    return unit;
  }
  void set_level(ecs::Entity e, std::int32_t level) {
    experience::ExperienceComponent experience;
    experience.level.value = level;
    world.insert(e, std::move(experience));
  }
  std::uint64_t id(ecs::Entity e) const { return world.get<id::IdComponent>(e)->id; }
};

}  // namespace velmoran::modules::damage::testing
