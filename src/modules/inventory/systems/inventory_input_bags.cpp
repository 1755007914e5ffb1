// The bag requests of the inventory input: swapping a bag slot with the
// cursor, taking everything or one slot out of a bag, and putting one grid
// slot into a bag.
#include <cstddef>
#include <utility>

#include "core/gameworld/entity_relation.h"
#include "modules/hierarchy/relation_data.h"
#include "modules/inventory/exchange.h"
#include "modules/inventory/grid.h"
#include "modules/inventory/systems/inventory_input.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/teams/team_relations.h"

namespace velmoran::modules::inventory {
namespace {

// Items taken out of a bag become bound to the taker when their kind is
// personal; a taker without a user id leaves them unbound.
bool bind_personal(ItemStack& stack, Requester& player) {
  if (!stack.item.personal || stack.lock_hash) return false;
  const auto tag = player.owner_tag_once();
  if (!tag) return false;
  stack.lock_hash = std::string(*tag);
  return true;
}

// Whether the bag's rule lets the player put this stack in.
bool bag_accepts(const BagComponent& bag, const std::optional<ItemStack>& stack, Requester& player) {
  if (!stack) return true;
  switch (bag.personal_rule) {
    case kBagTakesAnyStack:
      return true;
    case kBagTakesUsableStacks:
      return player.may_use(*stack);
    default:
      return !stack->lock_hash;
  }
}

void flag_bag(BagComponent& bag) {
  bag.grid.dirty = true;
  bag.grid.is_setted = true;
  bag.grid.value.is_dirty = true;
}

// The bag through `id` that the player may change now: resolved, taken for
// writing (which announces a change of it, locked or not) and not locked.
BagComponent* writable_bag(ecs::World& world, const network::NetworkComponent& network, const Requester& player,
                           std::uint64_t id, float search_radius_max) {
  const auto entity = resolve_accessible_entity(world, network, player.entity, player.position, id, search_radius_max);
  if (!entity) return nullptr;
  BagComponent* bag = world.write<BagComponent>().get_mut(*entity);
  if (bag == nullptr || bag->locked) return nullptr;
  return bag;
}

}  // namespace

std::optional<ecs::Entity> resolve_accessible_entity(const ecs::World& world, const network::NetworkComponent& network,
                                                     ecs::Entity player, Vec2 position, std::uint64_t id,
                                                     float search_radius_max) {
  const auto* table = world.try_fetch<id::EntityTable>();
  if (table == nullptr) return std::nullopt;
  const auto entity = table->entity_of(id);
  if (!entity || !world.is_alive(*entity)) return std::nullopt;
  const auto* anchor = world.get<environment::Anchor>(*entity);
  if (anchor == nullptr || !environment::anchor_is_alive(*anchor)) return std::nullopt;
  const auto opened = network.open_bags.find(*entity);
  if (opened == network.open_bags.end()) return std::nullopt;
  const ecs::Entity container = opened->second.container;
  if (container == player) return entity;

  if (!world.is_alive(container)) return std::nullopt;
  const auto* chest = world.get<ChestComponent>(container);
  if (chest == nullptr) return std::nullopt;
  // A private chest shows its owner's storage: nobody else's to use,
  // whatever the chest's interaction allows.
  if (chest->owner && *chest->owner != player) return std::nullopt;
  if (const auto* health = world.get<health::HealthComponent>(container); health && health->health.value <= 0.0f) {
    return std::nullopt;
  }
  const auto* transform = world.get<TransformComponent>(container);
  if (transform == nullptr || !(distance(position, transform->position.value) < search_radius_max)) return std::nullopt;
  const auto* interact = world.get<interaction::InteractComponent>(container);
  if (interact == nullptr) return std::nullopt;
  const teams::TeamManagerRelations teams(world.try_fetch<teams::TeamManager>());
  const hierarchy::EntityRelationData relations{world.read<hierarchy::ChildComponent>(), *table, &teams};
  if (!core::gameworld::entity_relation_with_mode(relations, player, container,
                                                  static_cast<std::uint8_t>(interact->access))) {
    return std::nullopt;
  }
  return entity;
}

void InventoryInputSystem::handle_bag_requests(ecs::World& world, const network::NetworkComponent& network,
                                               InventoryComponent& inventory, Requester& player) {
  for_each_request<protos::InputSwapBagItemAndCursor>(network, [&](const auto& request) {
    BagComponent* bag = writable_bag(world, network, player, request.id, search_radius_max_);
    if (bag == nullptr) return;
    Grid& grid = bag->grid.value;
    if (!grid_index_in_range(request.index, grid.slots.size())) return;
    Slot& slot = grid.slots[static_cast<std::size_t>(request.index)];
    ReplicatedField<Slot>& cursor = inventory.cursor;
    if (!slot.stack && !cursor.value.stack) return;
    if (!bag_accepts(*bag, cursor.value.stack, player)) return;
    // What the player may not use stays in the bag, as with the take requests.
    if (slot.stack && !player.may_use(*slot.stack)) return;
    flag_bag(*bag);
    exchange_with_cursor(slot, cursor, request.half);
    if (cursor.value.stack) bind_personal(*cursor.value.stack, player);
  });

  for_each_request<protos::InputGetAllFromBag>(network, [&](const auto& request) {
    BagComponent* bag = writable_bag(world, network, player, request.id, search_radius_max_);
    if (bag == nullptr) return;
    flag_bag(*bag);
    for (Slot& slot : bag->grid.value.slots) {
      if (!slot.stack) continue;
      if (!player.may_use(*slot.stack)) continue;
      if (!stack_fits_grid(inventory.grid, *slot.stack)) continue;
      slot.is_dirty = true;
      ItemStack stack = std::move(*slot.stack);
      slot.stack.reset();
      bind_personal(stack, player);
      add_stack_to_grid(inventory.grid, std::move(stack));
    }
  });

  for_each_request<protos::InputGetItemFromBag>(network, [&](const auto& request) {
    BagComponent* bag = writable_bag(world, network, player, request.id, search_radius_max_);
    if (bag == nullptr) return;
    Grid& grid = bag->grid.value;
    if (!grid_index_in_range(request.index, grid.slots.size())) return;
    Slot& slot = grid.slots[static_cast<std::size_t>(request.index)];
    if (!slot.stack || !player.may_use(*slot.stack)) return;
    flag_bag(*bag);
    if (!stack_fits_grid(inventory.grid, *slot.stack)) return;
    slot.is_dirty = true;
    ItemStack stack = std::move(*slot.stack);
    slot.stack.reset();
    bind_personal(stack, player);
    add_stack_to_grid(inventory.grid, std::move(stack));
  });

  for_each_request<protos::InputPutItemToBag>(network, [&](const auto& request) {
    BagComponent* bag = writable_bag(world, network, player, request.id, search_radius_max_);
    if (bag == nullptr) return;
    Grid& own = inventory.grid;
    if (!grid_index_in_range(request.index, own.slots.size())) return;
    Slot& slot = own.slots[static_cast<std::size_t>(request.index)];
    if (!bag_accepts(*bag, slot.stack, player)) return;
    if (!slot.stack) return;
    own.is_dirty = true;
    slot.is_dirty = true;
    ItemStack stack = std::move(*slot.stack);
    slot.stack.reset();
    bag->grid.dirty = true;
    bag->grid.is_setted = true;
    // What the bag cannot take goes back where it came from.
    slot.stack = add_stack_to_grid(bag->grid.value, std::move(stack));
  });
}

}  // namespace velmoran::modules::inventory
