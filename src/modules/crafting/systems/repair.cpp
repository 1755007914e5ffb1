#include "modules/crafting/systems/repair.h"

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
  return account != nullptr && request.price <= account->coins;
}

}  // namespace repair_rules

void RepairItemsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    finish_answered(world);
    send_transactions(world);
  });
}

void RepairItemsSystem::finish_answered(ecs::World& world) {
  const auto* answers = world.try_fetch<authentication::ResponseQueue>();
  if (answers == nullptr) return;
  const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
  const AccountsView accounts(world);
  auto& networks = world.write<network::NetworkComponent>();
  auto* inventories =
      world.has_storage<inventory::InventoryComponent>() ? &world.write<inventory::InventoryComponent>() : nullptr;
  for (const authentication::RepositoryResponse& answer : answers->answers) {
    const auto* done = std::get_if<authentication::response::RepairTransactionDone>(&answer);
    if (done == nullptr) continue;
    const auto repair = decode_repair(done->repair);
    if (!repair) continue;
    const bool paid = done->coins.is_done();
    if (paid) accounts.apply_coins(done->uid, done->coins.value);
    auto* network = networks.get_mut(done->entity);
    auto* inventory = inventories == nullptr ? nullptr : inventories->get_mut(done->entity);
    bool repaired = false;
    if (paid && inventory != nullptr) {
      inventory::Slot& slot = repair_slot(*inventory, repair->slot_index);
      const inventory::ItemInfo* record = inventory::find_item_info(database, repair->item);
      // The player may have moved or swapped the item while the coins were taken.
      if (slot.stack && slot.stack->kind() == repair->item && item_key(slot.stack->uuid) == repair->item_key &&
          record != nullptr && record->durability > 0) {
        slot.stack->item.durability = record->durability;
        slot.is_dirty = true;
        if (repair->slot_index < inventory->grid.slots.size()) {
          inventory->grid.is_dirty = true;
        } else {
          inventory->shield_slot.dirty = true;
        }
        repaired = true;
      }
    }
    if (paid && !repaired) {
      VLOG_WARN(kLogTarget, "{} paid {} coins for a repair of {} that could not be carried out", done->uid,
                repair->price, inventory::item_type_display_name(repair->item));
    }
    if (network != nullptr) {
      network::queue_message(*network, repair_answer(repair->id, repaired, repaired ? RepairPipeline::kRepaired
                                                                                    : RepairPipeline::kNotPaid));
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
          const inventory::Slot* slot = inventory == nullptr ? nullptr : &repair_slot(*inventory, request.slot_index);
          bool sent = false;
          if (account != nullptr && channel != nullptr && slot != nullptr && slot->stack) {
            authentication::request::RepairTransaction transaction;
            transaction.repair = encode_repair(RepairRecord{request.id, request.slot_index, slot->stack->kind(),
                                                            request.price, item_key(slot->stack->uuid)});
            transaction.uid = account->id;
            transaction.session_token = account->session_token;
            transaction.entity = player;
            transaction.delta = -request.price;
            sent = channel->sender.send(std::move(transaction)) == authentication::SendStatus::sent;
          }
          if (!sent) {
            VLOG_WARN(kLogTarget, "repair request of {} refused: the coin transaction could not be sent", player);
            if (network != nullptr) {
              network::queue_message(*network, RepairPipeline::answer(request, false, RepairPipeline::kNotPaid));
            }
          }
        }
        repairs.requests.clear();
      });
}

}  // namespace velmoran::modules::crafting
