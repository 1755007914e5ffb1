#include "modules/trade/settlement.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "modules/inventory/grid.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::trade {
namespace {

std::optional<Vec2> position_of(const ecs::World& world, ecs::Entity entity) {
  const auto* transform = world.get<TransformComponent>(entity);
  if (transform == nullptr) return std::nullopt;
  return transform->position.value;
}

TradeSide new_side(ecs::World& world, ecs::Entity trader) {
  inventory::MadeBag made = inventory::make_bag_now(world, new_trade_bag());
  return TradeSide{.trader = trader,
                   .bag = made.bag,
                   .bag_handle = std::move(made.token),
                   .ready = false,
                   .last_position = position_of(world, trader).value_or(Vec2{})};
}

// How many items of `kind` the inventory holds: the grid's counts, and one
// for a hat or shield slot holding the kind.
std::uint32_t held_count(const inventory::InventoryComponent& inventory, inventory::ItemType kind) {
  std::uint64_t sum = 0;
  for (const inventory::Slot& slot : inventory.grid.slots) {
    if (slot.stack && slot.stack->kind() == kind) sum += slot.stack->count;
  }
  if (inventory.hat_slot.value.stack && inventory.hat_slot.value.stack->kind() == kind) ++sum;
  if (inventory.shield_slot.value.stack && inventory.shield_slot.value.stack->kind() == kind) ++sum;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

// What did not go into the inventory, in the order it is dropped: the stacks
// kept on their own, then one stack per merged kind.
struct Leftovers {
  std::vector<inventory::ItemStack> single;
  std::map<inventory::ItemType, inventory::ItemStack> merged;

  void keep_apart(inventory::ItemStack stack) { single.push_back(std::move(stack)); }
  void merge(inventory::ItemStack stack) {
    if (stack.stack_limit() < 2) {
      keep_apart(std::move(stack));
      return;
    }
    const auto [at, fresh] = merged.try_emplace(stack.kind(), stack);
    if (!fresh) at->second.count += stack.count;
  }
  bool empty() const { return single.empty() && merged.empty(); }
};

}  // namespace

inventory::BagComponent new_trade_bag() {
  inventory::BagComponent bag;
  bag.grid = ReplicatedField<inventory::Grid>(inventory::new_grid(kTradeBagSlots), true, true);
  bag.locked = false;
  bag.personal_rule = kTradeBagPersonalRule;
  return bag;
}

Trade open_trade(ecs::World& world, ecs::Entity from, ecs::Entity to, TradeClock::time_point now) {
  TradeSide side_a = new_side(world, from);
  TradeSide side_b = new_side(world, to);
  return Trade{.changed_at = now, .side_a = std::move(side_a), .side_b = std::move(side_b), .state = TradeState::New};
}

std::string shortest_decimal(double value) {
  char text[400];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc{}) return std::to_string(value);
  return std::string(text, end);
}

void exchange_bags(ecs::World& world, const Trade& trade) {
  auto* analytics = world.try_fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
  if (analytics == nullptr) return;
  const auto& bags = world.read<inventory::BagComponent>();
  for (const TradeSide* side : {&trade.side_a, &trade.side_b}) {
    const inventory::BagComponent* bag = bags.get(side->bag);
    if (bag == nullptr) continue;
    std::map<inventory::ItemType, double> sums;
    for (const inventory::Slot& slot : bag->grid.value.slots) {
      if (!slot.stack) continue;
      const auto limit = std::max<std::uint64_t>(slot.stack->stack_limit(), 1);
      sums[slot.stack->kind()] += static_cast<double>(slot.stack->count) / static_cast<double>(limit);
    }
    for (const auto& [kind, sum] : sums) {
      analytics->write(accounts::AnalyticsEvent{
          side->trader,
          std::string("trade_items"),
          {{"type", inventory::item_type_name_string(kind)}, {"sum", shortest_decimal(sum)}}});
    }
  }
}

void settle_trade_side(ecs::World& world, const TradeSide& side, ecs::Entity other) {
  std::vector<inventory::ItemStack> taken;
  {
    inventory::BagComponent* bag = world.write<inventory::BagComponent>().get_mut(side.bag);
    if (bag == nullptr) return;
    bag->grid.dirty = true;
    bag->grid.is_setted = true;
    bag->grid.value.is_dirty = true;
    for (inventory::Slot& slot : bag->grid.value.slots) {
      if (!slot.stack) continue;
      slot.is_dirty = true;
      taken.push_back(std::move(*slot.stack));
      slot.stack.reset();
    }
  }
  if (taken.empty()) return;

  Leftovers leftovers;
  // A trader deleted in this tick keeps its inventory only until the world's
  // maintenance: what it would take in is dropped instead.
  inventory::InventoryComponent* inventory =
      world.is_dying(side.trader) ? nullptr : world.write<inventory::InventoryComponent>().get_mut(side.trader);
  if (inventory != nullptr) {
    auto* quests = world.try_fetch_mut<ecs::EventChannel<progression::QuestEvent>>();
    for (inventory::ItemStack& stack : taken) {
      const inventory::ItemType kind = stack.kind();
      if (std::optional<inventory::ItemStack> rest = inventory::put_items_into_inventory(*inventory, std::move(stack))) {
        leftovers.merge(std::move(*rest));
      }
      if (quests != nullptr) {
        quests->write(progression::QuestEvent{.entity = side.trader,
                                              .count = held_count(*inventory, kind),
                                              .kind = kQuestTradeItems,
                                              .a = kind});
      }
    }
  } else {
    for (inventory::ItemStack& stack : taken) leftovers.keep_apart(std::move(stack));
  }
  if (leftovers.empty()) return;

  // Nothing is destroyed: with neither player in the world any more, the
  // items fall where the trader last stood.
  std::optional<Vec2> place = position_of(world, side.trader);
  if (!place) place = position_of(world, other);
  const Vec2 at = place.value_or(side.last_position);
  auto* drops = world.try_fetch_mut<ecs::EventChannel<drop::DropEvent>>();
  if (drops == nullptr) return;
  const auto drop = [&](inventory::ItemStack stack) {
    drops->write(drop::DropEvent{std::move(stack), side.trader, {at.x, at.y}, {0.0f, 0.0f}});
  };
  for (inventory::ItemStack& stack : leftovers.single) drop(std::move(stack));
  for (auto& [kind, stack] : leftovers.merged) drop(std::move(stack));
}

void settle_and_release(ecs::World& world, Trade& trade) {
  settle_trade_side(world, trade.side_a, trade.side_b.trader);
  settle_trade_side(world, trade.side_b, trade.side_a.trader);
  // The bags leave the traders' open bags with the trade, so that entries do
  // not pile up trade after trade.
  for (const ecs::Entity trader : {trade.side_a.trader, trade.side_b.trader}) {
    if (auto* network = world.get_mut<network::NetworkComponent>(trader)) {
      network->open_bags.erase(trade.side_a.bag);
      network->open_bags.erase(trade.side_b.bag);
    }
  }
  trade.side_a.bag_handle.reset();
  trade.side_b.bag_handle.reset();
}

void settle_trades_of(ecs::World& world, ecs::Entity player) {
  auto* book = world.try_fetch_mut<TradeBook>();
  if (book == nullptr) return;
  const auto is_part = [&](const Trade& trade) {
    return trade.side_a.trader == player || trade.side_b.trader == player;
  };
  // A player takes part in one trade at most; the loop does not rely on it.
  std::vector<Trade> ending;
  for (auto at = std::find_if(book->trades.begin(), book->trades.end(), is_part); at != book->trades.end();
       at = std::find_if(book->trades.begin(), book->trades.end(), is_part)) {
    ending.push_back(std::move(*at));
    book->trades.erase(at);
  }
  for (Trade& trade : ending) settle_and_release(world, trade);
}

}  // namespace velmoran::modules::trade
