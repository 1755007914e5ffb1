/*
 * Charges for repairs and carries them out in two stages, with the account store's answer between
 * them. send_transactions sends the charge together with an encoded RepairRecord and notes the
 * stack's key as in flight; on a later run finish_answered decodes that record, releases the key
 * and mends the stack or gives the coins back. Durability is untouched until the coins are known
 * to be taken. As the stack may move or vanish meanwhile, the record knows it by kind and key, and
 * its slot index is only a hint.
 */
#include "modules/crafting/systems/repair.h"

#include <algorithm>
#include <optional>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/crafting/log_target.h"
#include "modules/crafting/systems/repair_input.h"
#include "modules/crafting/transaction_records.h"
#include "utils/log.h"

namespace velmoran::modules::crafting {

protos::RepairResponse RepairPipeline::answer(const RepairItemsRequest& request, bool flag, std::uint32_t reason) {
  return repair_answer(request.id, flag, reason);
}

namespace repair_rules {

bool can_pay(RepairView& view, ecs::Entity player, const RepairItemsRequest& request) {
  const backend::UserData* account = view.accounts.account(player);
  // A price equal to the balance passes. This only filters: no coins are held back here, and the
  // later transaction can still fail to take them.
  return account != nullptr && request.price <= account->coins;
}

}  // namespace repair_rules

void RepairItemsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Refunds left from an earlier run go ahead of this run's refunds and charges. Without a
    // channel they stay in the backlog.
    if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>(); channel != nullptr && !refunds_.empty()) {
      refunds_.flush(channel->sender);
    }
    // Settling comes before sending, so keys released by the answers are gone before new ones are
    // added.
    finish_answered(world);
    send_transactions(world);
  });
}

namespace {

// Where the stack a repair was paid for is now.
struct PaidStackPlace {
  // Points into the player's inventory, so it is good only while the slots stay where they are.
  inventory::Slot* slot = nullptr;
  ReplicatedField<inventory::Slot>* field = nullptr;  // the shield or hat slot or the cursor; none: a grid slot
};

// The stack a repair was paid for, by kind and identity, wherever the player
// has put it since the request: the grid slot the request named first, then
// the other grid slots, the shield and hat slots and the cursor. Nothing when
// it has left the inventory (dropped, stored, traded, broken).
std::optional<PaidStackPlace> find_paid_stack(inventory::InventoryComponent& inventory, const RepairRecord& repair) {
  // The test for an empty slot has to come first, as kind and uuid are read from the stack.
  const auto is_paid_stack = [&](const inventory::Slot& slot) {
    return slot.stack && slot.stack->kind() == repair.item && item_key(slot.stack->uuid) == repair.item_key;
  };
  auto& slots = inventory.grid.slots;
  // The index may lie beyond the grid, since such a request means the shield slot: index 99 with a
  // grid of 40 slots skips this shortcut and goes on to the searches below.
  if (repair.slot_index < slots.size() && is_paid_stack(slots[repair.slot_index])) {
    return PaidStackPlace{&slots[repair.slot_index], nullptr};
  }
  for (inventory::Slot& slot : slots) {
    if (is_paid_stack(slot)) return PaidStackPlace{&slot, nullptr};
  }
  for (ReplicatedField<inventory::Slot>* field : {&inventory.shield_slot, &inventory.hat_slot, &inventory.cursor}) {
    if (is_paid_stack(field->value)) return PaidStackPlace{&field->value, field};
  }
  return std::nullopt;
}

}  // namespace

void RepairItemsSystem::finish_answered(ecs::World& world) {
  const auto* answers = world.try_fetch<authentication::ResponseQueue>();
  if (answers == nullptr) return;
  const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  const AccountsView accounts(world);
  auto& networks = world.write<network::NetworkComponent>();
  auto& repairs = world.write<RepairItemsComponent>();
  auto* inventories =
      world.has_storage<inventory::InventoryComponent>() ? &world.write<inventory::InventoryComponent>() : nullptr;
  for (const authentication::RepositoryResponse& answer : answers->answers) {
    // The queue carries answers to other requests too; those are passed over.
    const auto* done = std::get_if<authentication::response::RepairTransactionDone>(&answer);
    if (done == nullptr) continue;
    const auto repair = decode_repair(done->repair);
    if (!repair) continue;
    // Whatever the answer, the stack may be repaired again from now on.
    if (auto* pending = repairs.get_mut(done->entity)) {
      // This happens before the outcome is looked at, so a failed payment frees the stack as well.
      // A key left behind would make the input step refuse further repairs of it.
      if (const auto at = std::ranges::find(pending->in_flight, repair->item_key); at != pending->in_flight.end()) {
        pending->in_flight.erase(at);
      }
    }
    auto* network = networks.get_mut(done->entity);
    // No coins were taken, so there is nothing to refund and the stack stays as it is.
    if (!done->coins.is_done()) {
      if (network != nullptr) {
        network::queue_message(*network, repair_answer(repair->id, false, RepairPipeline::kNotPaid));
      }
      continue;
    }

    auto* inventory = inventories == nullptr ? nullptr : inventories->get_mut(done->entity);
    const inventory::ItemInfo* record = inventory::find_item_info(database, repair->item);
    // Looked up again because the full durability is needed for mending; without a positive one
    // the repair ends in the refund below.
    const bool repairable = record != nullptr && record->durability > 0;
    const auto place = inventory != nullptr && repairable ? find_paid_stack(*inventory, *repair) : std::nullopt;
    if (place) {
      accounts.apply_coins(done->uid, done->coins.value);
      // Sets the full value whatever wear came after the quote: a stack quoted at 40 of 100 and
      // since worn to 35 goes to 100 for the price already paid.
      place->slot->stack->item.durability = record->durability;
      place->slot->is_dirty = true;
      // A slot outside the grid is wrapped in a field with flags of its own, while a grid slot is
      // reported through the grid's flag; the slot's own flag is set in both cases.
      if (place->field != nullptr) {
        place->field->dirty = true;
        place->field->is_setted = true;
      } else {
        inventory->grid.is_dirty = true;
      }
      if (network != nullptr) network::queue_message(*network, repair_answer(repair->id, true, RepairPipeline::kRepaired));
      continue;
    }

    // Paid, but the item is no longer the player's to mend: the coins go back.
    const bool refunded = accounts.refund(refunds_, channel, done->uid, done->entity, repair->price, done->coins.value);
    if (refunded) {
      VLOG_WARN(kLogTarget, "{} paid {} coins for a repair of {} that could not be carried out: refunded", done->uid,
                repair->price, inventory::item_type_display_name(repair->item));
    } else {
      VLOG_ERROR(kLogTarget, "{} paid {} coins for a repair of {} that could not be carried out; the refund could not be sent",
                 done->uid, repair->price, inventory::item_type_display_name(repair->item));
    }
    // The answer tells an item that cannot be repaired (6) from a stack that was not found (5),
    // whether or not the refund went out.
    if (network != nullptr) {
      network::queue_message(*network, repair_answer(repair->id, false,
                                                     repairable ? kRepairRefusedEmptySlot : kRepairRefusedNotRepairable));
    }
  }
}

void RepairItemsSystem::send_transactions(ecs::World& world) {
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  const AccountsView accounts(world);
  const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
  auto& networks = world.write<network::NetworkComponent>();
  ecs::join(world.entities(), world.write<RepairItemsComponent>(), ecs::maybe(networks))
      .each([&](ecs::Entity player, RepairItemsComponent& repairs, network::NetworkComponent* network) {
        for (const RepairItemsRequest& request : repairs.requests) {
          const backend::UserData* account = accounts.account(player);
          const auto* inventory = inventories == nullptr ? nullptr : inventories->get(player);
          // Resolves the index just as the input step did, with the shield slot standing in for
          // any index beyond the grid.
          const inventory::Slot* slot = inventory == nullptr ? nullptr : &repair_slot(*inventory, request.slot_index);
          bool sent = false;
          if (account != nullptr && channel != nullptr && slot != nullptr && slot->stack) {
            // Kind and key are read from the stack lying in the slot now, and it is this stack
            // that finish_answered will look for.
            const std::uint64_t key = item_key(slot->stack->uuid);
            authentication::request::RepairTransaction transaction;
            transaction.repair = encode_repair(
                RepairRecord{request.id, request.slot_index, slot->stack->kind(), request.price, key});
            transaction.uid = account->id;
            transaction.session_token = account->session_token;
            transaction.entity = player;
            // A charge is a negative change: a price of 25 is sent as -25.
            transaction.delta = -request.price;
            sent = channel->sender.send(std::move(transaction)) == authentication::SendStatus::sent;
            // Noted only once the transaction is sent. For an unsent one no answer would come to
            // release the key.
            if (sent) repairs.in_flight.push_back(key);
          }
          if (!sent) {
            VLOG_WARN(kLogTarget, "repair request of {} refused: the coin transaction could not be sent", player);
            if (network != nullptr) {
              network::queue_message(*network, RepairPipeline::answer(request, false, RepairPipeline::kNotPaid));
            }
          }
        }
        // Sent requests live on in their encoded records and unsent ones have been refused, so
        // keeping either would charge or answer them again.
        repairs.requests.clear();
      });
}

}  // namespace velmoran::modules::crafting
