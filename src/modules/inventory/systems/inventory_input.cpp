/*
 * Applies the inventory requests a player sent since they were last cleared from the network
 * component. Each tick visits entities that have a network component, an inventory and a
 * transform, builds a short-lived Requester with position, rotation and user id, and runs the
 * requests kind by kind. Swaps change the slots directly and raise their dirty flags, while drops
 * take the stack out and hand it on as an event. The Requester is shared by all requests of one
 * player in a tick, so the owner tag is worked out at most once.
 */
#include "modules/inventory/systems/inventory_input.h"

#include <cmath>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/exchange.h"
#include "modules/inventory/item_stack.h"
#include "modules/network/protos/inventory.msg.h"

namespace velmoran::modules::inventory {
namespace {

void flag_field(ReplicatedField<Slot>& field) {
  field.value.is_dirty = true;
  field.dirty = true;
  field.is_setted = true;
}

// Hat and shield: the cursor's stack goes into the special slot (exchanging
// with what is there) when it is usable by the player and its action is
// `wanted`; an empty cursor takes the special slot's stack.
void swap_special_slot(InventoryComponent& inventory, ReplicatedField<Slot>& special, ItemActionKind wanted,
                       Requester& player) {
  std::optional<ItemStack>& held = inventory.cursor.value.stack;
  // With an empty cursor there is only something to do if the special slot is filled. Taking a
  // stack out skips the lock and action tests, which apply to putting one in.
  if (!held) {
    if (!special.value.stack) return;
  } else {
    if (!player.may_use(*held)) return;
    if (held->item.item_action.kind != wanted) return;
  }
  // One swap covers putting in, taking out and exchanging, since either side may be an empty
  // optional.
  std::swap(held, special.value.stack);
  flag_field(inventory.cursor);
  flag_field(special);
}

// Splits the speed along the rotation, in radians: rotation 0 with speed 2 gives (2, 0).
drop::Vec2f drop_direction(float rotation, float speed) {
  return {std::cos(rotation) * speed, std::sin(rotation) * speed};
}

}  // namespace

std::optional<std::string_view> Requester::owner_tag_once() {
  // The flag is separate from `tag` because "no user id" is also an answer to remember.
  if (!tag_known) {
    tag_known = true;
    if (user_id) tag = owner_tag(*user_id);
  }
  return tag ? std::optional<std::string_view>(*tag) : std::nullopt;
}

bool Requester::may_use(const ItemStack& stack) {
  // A stack without a lock is usable by anyone, and the short circuit avoids working out the tag
  // for it.
  return !stack.lock_hash || stack_usable_by_tag(stack, owner_tag_once());
}

InventoryInputSystem::InventoryInputSystem(const Config& config)
    : drop_speed_(config.f32_or("inventory.drop_speed", 0.0f)),
      search_radius_max_(config.f32_or("interact.search_radius_max", 0.0f)) {}

void InventoryInputSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& users = world.read<authentication::AuthenticationComponent>();
    ecs::join(world.entities(), std::as_const(world.read<network::NetworkComponent>()),
              world.write<InventoryComponent>(), std::as_const(world.read<TransformComponent>()))
        .each([&](ecs::Entity entity, const network::NetworkComponent& network, InventoryComponent& inventory,
                  const TransformComponent& transform) {
          if (network.received.empty()) return;
          Requester player{entity, transform.position.value, transform.rotation.value, std::nullopt, std::nullopt,
                           false};
          // Authentication is not part of the join, so a player without it is still served, only
          // without an owner tag.
          if (const auto* user = users.get(entity)) player.user_id = user->user_id;
          handle_player(world, network, inventory, player);
        });
  });
}

void InventoryInputSystem::handle_player(ecs::World& world, const network::NetworkComponent& network,
                                         InventoryComponent& inventory, Requester& player) {
  // A fixed order by request kind, whatever the order of arrival: selecting
  // comes first and dropping last.
  for_each_request<protos::InputSelectInventoryMessage>(network, [&](const auto& request) {
    // Stored without a range test; every reader of the index tests it.
    const auto index = static_cast<std::uint64_t>(static_cast<std::int64_t>(request.index));
    // An index of -1 becomes 18446744073709551615 here, which the range test in the drop request
    // below turns away.
    if (inventory.active_index.value != index) inventory.active_index.set(index);
  });
  for_each_request<protos::InputSwapHatAndCursor>(network, [&](const auto&) {
    swap_special_slot(inventory, inventory.hat_slot, ItemActionKind::hat, player);
  });
  for_each_request<protos::InputSwapShieldAndCursor>(network, [&](const auto&) {
    swap_special_slot(inventory, inventory.shield_slot, ItemActionKind::shield, player);
  });
  for_each_request<protos::InputSwapItemAndCursor>(network, [&](const auto& request) {
    Grid& grid = inventory.grid;
    if (!grid_index_in_range(request.index, grid.slots.size())) return;
    Slot& slot = grid.slots[static_cast<std::size_t>(request.index)];
    const std::optional<ItemStack>& held = inventory.cursor.value.stack;
    // Nothing on either side means nothing to exchange, so this returns before the grid is marked
    // dirty.
    if (!slot.stack && !held) return;
    // Taking out of the own grid is never refused; putting a stack down is.
    if (held && !player.may_use(*held)) return;
    grid.is_dirty = true;
    exchange_with_cursor(slot, inventory.cursor, request.half);
  });

  handle_bag_requests(world, network, inventory, player);

  const drop::Vec2f position{player.position.x, player.position.y};
  for_each_request<protos::InputDropFromCursor>(network, [&](const auto&) {
    // The flags are raised before the test, so a drop request with an empty cursor still marks the
    // cursor as changed.
    flag_field(inventory.cursor);
    std::optional<ItemStack>& held = inventory.cursor.value.stack;
    if (!held) return;
    ItemStack stack = std::move(*held);
    // Moving out of an optional leaves it filled, so it has to be emptied by hand or the cursor
    // would keep a hollow stack.
    held.reset();
    world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().write(
        drop::DropEvent{std::move(stack), player.entity, position, drop_direction(player.rotation, drop_speed_)});
  });
  for_each_request<protos::InputDropCurrentItem>(network, [&](const auto&) {
    Grid& grid = inventory.grid;
    grid.is_dirty = true;
    // The active index is stored unchecked, so it must be tested before it is used on the grid.
    // The grid is already marked dirty by then, even if nothing is dropped.
    if (inventory.active_index.value >= grid.slots.size()) return;
    Slot& slot = grid.slots[static_cast<std::size_t>(inventory.active_index.value)];
    slot.is_dirty = true;
    if (!slot.stack) return;
    ItemStack stack = std::move(*slot.stack);
    slot.stack.reset();
    world.fetch_mut<ecs::EventChannel<drop::DropFromEntityEvent>>().write(drop::DropFromEntityEvent{
        std::move(stack), player.entity, position, drop_direction(player.rotation, drop_speed_)});
  });
}

}  // namespace velmoran::modules::inventory
