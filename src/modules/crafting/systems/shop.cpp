/*
 * Carries a purchase from a pending request to the handed-over items, across at least two stages.
 * send_transactions prices each request and sends the charge with the purchase encoded inside it;
 * when the repository answers, finish_answered decodes that record and gives the items or refunds
 * the coins. Because the record travels with the transaction, ShopSystem keeps no list of open
 * purchases; the only work it holds between runs is the refunds in refunds_. The limiting step has
 * to run before the sending, since the count it leaves is the one that is priced.
 */
#include "modules/crafting/systems/shop.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/crafting/accounts_view.h"
#include "modules/crafting/inventory_items.h"
#include "modules/crafting/log_target.h"
#include "modules/crafting/systems/shop_checks.h"
#include "modules/crafting/transaction_records.h"
#include "modules/inventory/item_stack.h"
#include "modules/stats/recording.h"
#include "utils/log.h"

namespace velmoran::modules::crafting {

namespace {

// A database given at construction wins; the process-wide one is looked up at each call, so a
// default-constructed system does not touch it before it is needed.
const inventory::ItemsDatabase& items_database_or_process(const inventory::ItemsDatabase* database) {
  return database != nullptr ? *database : inventory::items_database();
}

}  // namespace

// Lowers counts in place and removes no request. A player without an inventory, or a kind without
// an item record, keeps the count as requested.
void ShopSystemLimitByInventoryPlaces::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* inventories = ecs::try_read<inventory::InventoryComponent>(world);
    ecs::join(world.entities(), world.write<ShopComponent>()).each([&](ecs::Entity player, ShopComponent& shop) {
      for (ShopRequest& request : shop.requests) {
        const auto* inventory = inventories == nullptr ? nullptr : inventories->get(player);
        const auto item = inventory::find_item_record_in(items_database_or_process(database_), request.item_type);
        if (inventory == nullptr || !item) continue;
        const std::uint64_t fits = fitting_count(*inventory, *item, request.count);
        // With 50 requested and room for 12 the count becomes 12; with room for none it becomes 1.
        // The upper bound is the request's own count, so the narrowing cast loses nothing, but
        // std::clamp needs that count to be at least 1, which the input stage ensures.
        request.count = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(fits, 1, request.count));
      }
    });
  });
}

// The order matters: refunds left from earlier runs go first, then the answers, which may add
// refunds, and new charges come last, so coins owed to players get at the channel before new
// purchases do.
void ShopSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (const auto* channel = world.try_fetch<authentication::RepositoryChannel>(); channel != nullptr && !refunds_.empty()) {
      refunds_.flush(channel->sender);
    }
    finish_answered(world);
    send_transactions(world);
  });
}

// Each answer ends in one of three ways: not paid, handed over, or paid but refunded. Other kinds
// of response in the queue are skipped. The channel may be null here, and is passed on to the
// refund as it is.
void ShopSystem::finish_answered(ecs::World& world) {
  const auto* answers = world.try_fetch<authentication::ResponseQueue>();
  if (answers == nullptr) return;
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  const AccountsView accounts(world);
  auto& networks = world.write<network::NetworkComponent>();
  auto* adds = world.try_fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>();
  for (const authentication::RepositoryResponse& answer : answers->answers) {
    const auto* done = std::get_if<authentication::response::ShopTransactionDone>(&answer);
    if (done == nullptr) continue;
    const auto purchase = decode_purchase(done->purchase);
    if (!purchase) continue;
    auto* network = networks.get_mut(done->entity);
    // Without a finished coin change there is nothing to give or to pay back, so the purchase ends
    // with the answer alone, if the player still has a network component.
    if (!done->coins.is_done()) {
      if (network != nullptr) {
        network::queue_message(*network, ShopPipeline::answer_id(purchase->id, false, ShopPipeline::kNotPaid));
      }
      continue;
    }
    // A crate or key bought is that crate or key, not the logs whose record it borrows.
    auto item = inventory::find_item_record_in(items_database_or_process(database_), purchase->item);
    // All three are tested before anything is applied, so a purchase is never half handed over:
    // either the balance, items, statistic and answer all follow, or the refund below does.
    if (network != nullptr && item && adds != nullptr) {
      accounts.apply_coins(done->uid, done->coins.value);
      inventory::ItemStack stack = inventory::make_item_stack(std::move(*item), purchase->count);
      stack.source = done->uid;  // the buyer
      adds->write(inventory::InventoryAddEvent{std::move(stack), "shop", done->entity, true});
      stats::record_statistic_for(
          world, done->entity,
          stats::statistic_event(stats::StatisticKind::Shop, static_cast<std::uint16_t>(purchase->item)));
      network::queue_message(*network, ShopPipeline::answer_id(purchase->id, true, ShopPipeline::kBought));
      // Keeps a purchase that was handed over from reaching the refund.
      continue;
    }
    // Paid, but there is nobody to hand the items to (the buyer left before
    // the store answered) or nothing to hand over: the coins go back.
    const bool refunded = accounts.refund(refunds_, channel, done->uid, done->entity, purchase->price, done->coins.value);
    const std::string_view why = network == nullptr ? "left before it was handed over" : "it has no item record";
    if (refunded) {
      VLOG_WARN(kLogTarget, "{} paid {} coins for {} x{} but {}: refunded", done->uid, purchase->price,
                inventory::item_type_display_name(purchase->item), purchase->count, why);
    } else {
      VLOG_ERROR(kLogTarget, "{} paid {} coins for {} x{} but {}; the refund could not be sent", done->uid,
                 purchase->price, inventory::item_type_display_name(purchase->item), purchase->count, why);
    }
    if (network != nullptr) {
      network::queue_message(*network, ShopPipeline::answer_id(purchase->id, false, ShopPipeline::kNotPaid));
    }
  }
}

// The price is worked out anew here, as a request carries only its id, kind and count. Players
// without a network component are still walked, so their requests are charged and cleared too;
// they just get no answer.
void ShopSystem::send_transactions(ecs::World& world) {
  const auto* products = world.try_fetch<Products>();
  const auto* events = world.try_fetch<gameevents::EventManager>();
  const auto* channel = world.try_fetch<authentication::RepositoryChannel>();
  const AccountsView accounts(world);
  auto& networks = world.write<network::NetworkComponent>();
  ecs::join(world.entities(), world.write<ShopComponent>(), ecs::maybe(networks))
      .each([&](ecs::Entity player, ShopComponent& shop, network::NetworkComponent* network) {
        for (const ShopRequest& request : shop.requests) {
          const backend::UserData* account = accounts.account(player);
          // Stays empty when there is no product list, the kind is not in it or the total is out
          // of range; each of these ends in the same refusal as a failed send.
          std::optional<std::int32_t> price;
          if (products != nullptr) {
            if (const auto found = products->products.find(request.item_type); found != products->products.end()) {
              price = total_price(sale_price(found->second.price, events), request.count);
            }
          }
          bool sent = false;
          if (price && account != nullptr && channel != nullptr) {
            authentication::request::ShopTransaction transaction;
            transaction.uid = account->id;
            transaction.session_token = account->session_token;
            transaction.purchase = encode_purchase(PurchaseRecord{request.id, request.item_type, request.count, *price});
            transaction.entity = player;
            // A total of 21 coins is sent as -21. total_price yields 0 to 2^31-1, so the negation
            // cannot overflow.
            transaction.delta = -*price;
            sent = channel->sender.send(std::move(transaction)) == authentication::SendStatus::sent;
          }
          if (!sent) {
            VLOG_WARN(kLogTarget, "shop request of {} refused: the coin transaction could not be sent", player);
            if (network != nullptr) network::queue_message(*network, ShopPipeline::answer(request, false, ShopPipeline::kNotPaid));
          }
        }
        // Every request has by now been sent or refused, so clearing the list keeps the next run
        // from charging it again. It has to wait until the loop over the list is done.
        shop.requests.clear();
      });
}

}  // namespace velmoran::modules::crafting
