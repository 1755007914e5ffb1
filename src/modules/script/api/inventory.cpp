// Scripts working on an entity's inventory (clear, take, give, test, top up)
// and hurting entities. Inventory changes take effect at once and reach the
// client through the inventory replication; a hit joins the tick's damage
// list for the damage pipeline of the next dispatch.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/damage/damage_event.h"
#include "modules/damage/damage_kind.h"
#include "modules/inventory/components.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/items_database.h"
#include "modules/script/api/common.h"

namespace velmoran::modules::script::api {
namespace inventory_functions {

using inventory::InventoryComponent;
using inventory::ItemType;
using rhai::Value;

// The inventory of ENTITY, or null when it is not alive or has none.
InventoryComponent* inventory_of(ecs::World& world, ecs::Entity entity) {
  if (!world.has_storage<InventoryComponent>()) return nullptr;
  return world.get_mut<InventoryComponent>(entity);
}

// The kind an item name names, in any letter case.
std::optional<ItemType> item_kind(const Value& name) {
  auto kind = inventory::parse_item_type(name.as_string());
  if (!kind) return std::nullopt;
  return *kind;
}

bool holds(const ReplicatedField<inventory::Slot>& field, ItemType kind) {
  return field.value.stack && field.value.stack->kind() == kind;
}

// What the inventory holds of KIND as the script functions count it: the grid
// stacks' counts, and one each for a hat or shield slot holding the kind. The
// cursor does not count. The sum stops at the 64-bit maximum.
std::uint64_t item_count(const InventoryComponent& inventory, ItemType kind) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t count = (holds(inventory.hat_slot, kind) ? 1 : 0) + (holds(inventory.shield_slot, kind) ? 1 : 0);
  for (const inventory::Slot& slot : inventory.grid.slots) {
    if (!slot.stack || slot.stack->kind() != kind) continue;
    count = slot.stack->count > kMax - count ? kMax : count + slot.stack->count;
  }
  return count;
}

// Gives COUNT new items of KIND with a new identity; what does not fit is
// lost. A kind the items database holds no record of gives nothing.
void give_items(InventoryComponent& inventory, ItemType kind, std::uint64_t count) {
  std::optional<inventory::ItemInfo> record = inventory::find_item_record(kind);
  if (!record) return;
  (void)inventory::put_items_into_inventory(inventory, inventory::make_item_stack(std::move(*record), count));
}

void empty_field(ReplicatedField<inventory::Slot>& field) {
  field.value.stack.reset();
  field.value.is_dirty = true;
  field.is_setted = true;
  field.dirty = true;
}

// HOW_MUCH as the 32-bit float of the damage list; finite amounts beyond its
// range keep its largest value rather than overflow.
float damage_amount(double how_much) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (how_much > kMax) return std::numeric_limits<float>::max();
  if (how_much < -kMax) return std::numeric_limits<float>::lowest();
  return static_cast<float>(how_much);
}

}  // namespace inventory_functions

void add_inventory_functions(FunctionList& list, const ScriptTypes& types) {
  using inventory_functions::inventory_of;
  using inventory_functions::item_kind;
  using rhai::Kind;
  using rhai::NativeCall;
  using rhai::Value;
  const std::vector<rhai::Param> item_params = {entity_param(types), kind_param(Kind::String), kind_param(Kind::Int)};

  list.push_back({"inventory_ensure_has_item", item_params, [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    inventory::InventoryComponent* inventory = inventory_of(*world, entity_arg(call, types, 1));
                    const auto kind = item_kind(call.arg(2));
                    const std::int64_t wanted = call.arg(3).as_int();
                    if (inventory == nullptr || !kind || wanted <= 0) return Value();
                    const std::uint64_t held = inventory_functions::item_count(*inventory, *kind);
                    const auto target = static_cast<std::uint64_t>(wanted);
                    if (held < target) inventory_functions::give_items(*inventory, *kind, target - held);
                    return Value();
                  }});

  list.push_back({"inventory_has_item", item_params, [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    const inventory::InventoryComponent* inventory = inventory_of(*world, entity_arg(call, types, 1));
                    const auto kind = item_kind(call.arg(2));
                    if (inventory == nullptr || !kind) return Value(false);
                    const std::int64_t wanted = call.arg(3).as_int();
                    if (wanted <= 0) return Value(true);
                    return Value(inventory_functions::item_count(*inventory, *kind) >= static_cast<std::uint64_t>(wanted));
                  }});

  list.push_back({"inventory_clear", {entity_param(types)}, [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    inventory::InventoryComponent* inventory = inventory_of(*world, entity_arg(call, types, 1));
                    if (inventory == nullptr) return Value(false);
                    // The active index and the shown kinds stay as they are.
                    inventory_functions::empty_field(inventory->cursor);
                    inventory_functions::empty_field(inventory->hat_slot);
                    inventory_functions::empty_field(inventory->shield_slot);
                    inventory->grid.is_dirty = true;
                    for (inventory::Slot& slot : inventory->grid.slots) {
                      slot.is_dirty = true;
                      slot.stack.reset();
                    }
                    return Value(true);
                  }});

  list.push_back({"inventory_give_item", item_params, [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    inventory::InventoryComponent* inventory = inventory_of(*world, entity_arg(call, types, 1));
                    const auto kind = item_kind(call.arg(2));
                    const std::int64_t count = call.arg(3).as_int();
                    if (inventory == nullptr || !kind || count <= 0) return Value();
                    inventory_functions::give_items(*inventory, *kind, static_cast<std::uint64_t>(count));
                    return Value();
                  }});

  list.push_back({"inventory_take_item", item_params, [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    inventory::InventoryComponent* inventory = inventory_of(*world, entity_arg(call, types, 1));
                    const auto kind = item_kind(call.arg(2));
                    const std::int64_t count = call.arg(3).as_int();
                    if (inventory == nullptr || !kind || count <= 0) return Value();
                    // All or nothing; the script is not told which.
                    (void)inventory::take_items_of_kind(*inventory, *kind, static_cast<std::uint64_t>(count));
                    return Value();
                  }});

  list.push_back({"send_damage", {entity_param(types), entity_param(types), rhai::Param::any()},
                  [types](NativeCall& call) {
                    LockedWorld world(call, types);
                    auto* hits = world->try_fetch_mut<damage::DamageEvents>();
                    if (hits == nullptr) return Value();
                    // Neither entity is checked: the damage pipeline decides what the hit does.
                    damage::DamageEvent hit;
                    hit.from = entity_arg(call, types, 1);
                    hit.to = entity_arg(call, types, 2);
                    hit.damage = inventory_functions::damage_amount(number_of(call.arg(3)).value_or(0.0));
                    hit.tag = damage::DamageKind::world;
                    hit.ignore_relation = true;
                    hit.no_credit = true;
                    hits->events.push_back(std::move(hit));
                    return Value();
                  }});
}

}  // namespace velmoran::modules::script::api
