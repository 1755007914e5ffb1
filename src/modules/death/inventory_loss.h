#pragma once
// What a dead entity loses: its inventory wears, loses stacks by chance and
// falls to the ground, and a destroyed chest spills the bag that holds its
// items. The death step runs both for every dead entity, after the killer's
// rewards and before the death notice. The items themselves appear later in
// the tick, made by the drop step from the DropEvents written here.
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "modules/drop/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::death {

// Where the drops of an entity without a position fall.
inline constexpr Vec2 kNoDeathPosition{-100.0f, -100.0f};

// The two death settings the inventory loss uses.
struct InventoryLossSettings {
  // Chance that each surviving stack is destroyed instead of dropped.
  float destroy_stack_on_death_chance = 0.0f;
  // Share of an item kind's full durability every wearing stack loses.
  float decrease_durability_on_death = 0.0f;
};

// Wears a stack of a kind with durability by `share` of its kind's full
// durability (the database's record, else the stack's own): the loss is
// truncated toward zero to a 32-bit integer, held to its range, and 0 when it
// is no number; the durability saturates too. Other stacks are left alone.
// True when the stack wears and has no durability left (0 or less).
bool wear_by_share(inventory::ItemStack& stack, float share, const inventory::ItemsDatabase& database);

// Copies of the stacks of the non-empty slots, in slot order.
std::vector<inventory::ItemStack> collect_slot_stacks(std::span<const inventory::Slot> slots);

// The stacks of kinds that do not wear, and those with durability left above 0.
std::vector<inventory::ItemStack> keep_intact_stacks(std::vector<inventory::ItemStack> stacks);

// Each stack is destroyed when its own draw falls below `chance`: 0 (or less,
// or not a number) destroys none, 1 destroys all.
std::vector<inventory::ItemStack> destroy_stacks_by_chance(std::vector<inventory::ItemStack> stacks, float chance);

// Splits by the kind's stack limit: stackable (2 or more) first, single second.
std::pair<std::vector<inventory::ItemStack>, std::vector<inventory::ItemStack>> split_stackable_stacks(
    std::vector<inventory::ItemStack> stacks, const inventory::ItemsDatabase& database);

// Writes one DropEvent per stack: the single stacks in order, then the
// stackable ones merged per kind and owner tag into the first stack of each,
// cut into full stacks and a rest where the sum passes the stack limit. Each
// event scatters in its own random direction.
void drop_stacks(std::vector<inventory::ItemStack> stacks, ecs::Entity source, Vec2 position,
                 const inventory::ItemsDatabase& database, ecs::EventChannel<drop::DropEvent>& drops);

// The dead entity's inventory wears, loses stacks by chance, drops the rest
// and is cleared; nothing happens for an entity whose player state was handed
// to another entity, or without an inventory.
void lose_inventory(ecs::World& world, ecs::Entity dead, std::optional<Vec2> position,
                    const InventoryLossSettings& settings, const inventory::ItemsDatabase& database,
                    ecs::EventChannel<drop::DropEvent>& drops);

// A destroyed chest drops everything in the bag that holds its items and
// leaves it empty; a storage chest bound to an account keeps its contents.
void drop_chest_contents(ecs::World& world, ecs::Entity dead, std::optional<Vec2> position,
                         const inventory::ItemsDatabase& database, ecs::EventChannel<drop::DropEvent>& drops);

}  // namespace velmoran::modules::death
