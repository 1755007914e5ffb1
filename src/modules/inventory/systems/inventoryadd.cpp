/*
 * Works through the pending add events one at a time, so each sees the inventory as the earlier
 * ones left it. Coins go through pay_coins to the repository queue, other kinds into the
 * inventory, and a rest that finds no room becomes a drop event or a notice. The reader and the
 * backlog of coin changes are members that carry over between runs, so the same system object has
 * to be kept from tick to tick.
 */
#include "modules/inventory/systems/inventoryadd.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "backend_client/account_operations.h"
#include "modules/inventory/grid.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::inventory {

std::int32_t coin_amount(std::uint64_t count) {
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  // Compared in 64 bits before narrowing: 3000000000 becomes 2147483647, where a plain cast would
  // give -1294967296.
  return static_cast<std::int32_t>(count < kMost ? count : kMost);
}

std::uint32_t grid_count_of(const InventoryComponent& inventory, ItemType kind) {
  std::uint64_t total = 0;
  for (const Slot& slot : inventory.grid.slots) {
    if (slot.stack && slot.stack->kind() == kind) total += slot.stack->count;
  }
  return static_cast<std::uint32_t>(total);
}

// Reaches the session in two lookups, entity to user id and user id to cached user, and pays
// nothing if either fails.
void InventoryAddSystem::pay_coins(ecs::World& world, const InventoryAddEvent& event) {
  const auto* account = world.get<authentication::AuthenticationComponent>(event.entity);
  if (account == nullptr) return;
  const auto& users = world.fetch<authentication::AuthCache>().users;
  const auto user = users.find(account->user_id);
  if (user == users.end()) return;  // not signed in here (any more): the coins are lost

  const std::int32_t amount = coin_amount(event.stack.count);
  if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>()) {
    // A full queue keeps the change for the next run; its operation id makes
    // a resend count once. A closed channel loses it, as every other request.
    (void)coin_changes_.send(channel->sender, authentication::request::ChangeCoins{
        user->second.data.id, user->second.data.session_token, event.entity, amount, false,
        backend::new_operation_id()});
  }
  // Written whether or not the change could be sent above, so it records coins received, not
  // payments confirmed. The count is the limited amount, not the raw stack count.
  world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().write(accounts::AnalyticsEvent{
      event.entity,
      std::string("coin_receive"),
      {{"count", std::to_string(amount)}, {"reason", "inventory_add"}}});
}

void InventoryAddSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& adds = world.fetch_mut<ecs::EventChannel<InventoryAddEvent>>();
    if (!reader_.valid()) reader_ = adds.register_reader();
    // Stands before the early return below, so held-over coin changes are retried even on ticks
    // without new add events.
    if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>(); channel != nullptr && !coin_changes_.empty()) {
      coin_changes_.flush(channel->sender);
    }
    // Copied out: the channels written below are others, but the stacks are
    // handed on by value anyway.
    const auto pending = adds.read(reader_);
    if (pending.empty()) return;
    const std::vector<InventoryAddEvent> events(pending.begin(), pending.end());

    auto& inventories = world.write<InventoryComponent>();
    auto& quests = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>();
    for (const InventoryAddEvent& event : events) {
      InventoryComponent* inventory = inventories.get_mut(event.entity);
      if (inventory == nullptr) continue;  // gone, or nothing to hold items in

      const ItemType kind = event.stack.kind();
      if (kind == item::Coin) {
        pay_coins(world, event);
      } else if (kind != item::Nothing) {
        if (std::optional<ItemStack> rest = put_items_into_inventory(*inventory, event.stack)) {
          const auto* transform = world.get<TransformComponent>(event.entity);
          if (event.drop_overflow) {
            // A drop needs a position, so it is written only for a receiver with a transform; it
            // starts at the receiver with zero velocity.
            if (transform != nullptr) {
              const Vec2 at = transform->position.value;
              world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().write(
                  drop::DropEvent{std::move(*rest), event.entity, {at.x, at.y}, {0.0f, 0.0f}});
            }
          } else if (auto* network = world.get_mut<network::NetworkComponent>(event.entity)) {
            protos::RPCSystemMessage notice;
            notice.message = "system.inventory.full";
            network::queue_message(*network, std::move(notice));
          }
        }
      }
      // Reached for every kind, coins and items that found no room included. The count is the
      // total now in the grid, not the amount added: 30 held and 5 more placed there report 35.
      quests.write(progression::QuestEvent{.entity = event.entity,
                                           .count = grid_count_of(*inventory, kind),
                                           .kind = progression::kQuestItemCount,
                                           .a = static_cast<std::uint16_t>(kind)});
    }
  });
}

}  // namespace velmoran::modules::inventory
