#include "modules/trade/systems/trade_system.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/inventory/bag.h"
#include "modules/network/protos/trade.msg.h"
#include "modules/trade/trade_notice.h"
#include "utils/log.h"

namespace velmoran::modules::trade {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::trade";

using network::NetworkComponent;

// Calls `handle(client, message)` for each received message of type T, over
// the clients in entity order and each one's messages in arrival order. A
// message tagged with T's type that holds anything else is skipped.
template <class T, class F>
void for_each_received(const ecs::World& world, F&& handle) {
  for (auto [client, network] : ecs::join(world.entities(), world.read<NetworkComponent>())) {
    for (const network::AnyMessage& received : network.received) {
      if (const T* message = received.as<T>()) handle(client, *message);
    }
  }
}

bool fit_to_trade(const ecs::World& world, ecs::Entity player) {
  const auto* health = world.get<health::HealthComponent>(player);
  return health != nullptr && health->health.value > 0.0f;
}

bool is_side(const Trade& trade, ecs::Entity player) {
  return trade.side_a.trader == player || trade.side_b.trader == player;
}

Trade* first_trade_of(TradeBook& book, ecs::Entity player) {
  const auto at = std::find_if(book.trades.begin(), book.trades.end(),
                               [&](const Trade& trade) { return is_side(trade, player); });
  return at == book.trades.end() ? nullptr : &*at;
}

bool sees(const ecs::World& world, ecs::Entity viewer, ecs::Entity seen) {
  const auto* network = world.get<NetworkComponent>(viewer);
  return network != nullptr && network->in_view.contains(seen);
}

bool holds_both_bags(const ecs::World& world, ecs::Entity trader, const Trade& trade) {
  const auto* network = world.get<NetworkComponent>(trader);
  return network != nullptr && network->open_bags.contains(trade.side_a.bag) &&
         network->open_bags.contains(trade.side_b.bag);
}

bool in_reach(const ecs::World& world, const TradeRequest& request) {
  if (!sees(world, request.from, request.to) || !sees(world, request.to, request.from)) return false;
  const auto* from = world.get<TransformComponent>(request.from);
  const auto* to = world.get<TransformComponent>(request.to);
  return from != nullptr && to != nullptr && distance(from->position.value, to->position.value) <= kTradeDistance;
}

std::optional<std::uint64_t> id_of(const ecs::World& world, ecs::Entity entity) {
  const auto* id = world.get<id::IdComponent>(entity);
  return id != nullptr ? std::optional(id->id) : std::nullopt;
}

void remember_positions(const ecs::World& world, TradeBook& book) {
  for (Trade& trade : book.trades) {
    for (TradeSide* side : {&trade.side_a, &trade.side_b}) {
      if (const auto* transform = world.get<TransformComponent>(side->trader)) {
        side->last_position = transform->position.value;
      }
    }
  }
}

// Sends a new or changed trade to both players; a new one also enters both
// bags in each player's open bags, each with its own trader as container (so
// the partner's bag is seen, never changed). False when an entity named has
// no id: the trade is to be closed.
bool send_trade(ecs::World& world, Trade& trade) {
  const TradeSide& a = trade.side_a;
  const TradeSide& b = trade.side_b;
  const auto a_id = id_of(world, a.trader);
  const auto b_id = id_of(world, b.trader);
  const auto a_bag = id_of(world, a.bag);
  const auto b_bag = id_of(world, b.bag);
  if (!a_id || !b_id || !a_bag || !b_bag) return false;

  auto& networks = world.write<NetworkComponent>();
  NetworkComponent* a_network = networks.get_mut(a.trader);
  NetworkComponent* b_network = networks.get_mut(b.trader);
  if (a_network == nullptr || b_network == nullptr) {
    VLOG_ERROR(kLogTarget, "Player must be checked before");
    return false;
  }
  const bool opening = trade.state == TradeState::New;
  // Each player also sees both bags (their contents reach the client through
  // bag replication) while the trade lasts: shown beside the player's own
  // view, anchored at the player, until the bag is gone.
  const auto enter_bags = [&](NetworkComponent& network, ecs::Entity viewer) {
    network.open_bags[a.bag] = network::OpenBag{a.trader, kTradeDistance};
    network.open_bags[b.bag] = network::OpenBag{b.trader, kTradeDistance};
    network.attached.push_back(network::AttachedView{a.bag, viewer, kTradeDistance});
    network.attached.push_back(network::AttachedView{b.bag, viewer, kTradeDistance});
  };
  network::queue_message(*a_network, open_trade_notice(*b_id, *b_bag, *a_bag, b.ready, a.ready));
  if (opening) enter_bags(*a_network, a.trader);
  network::queue_message(*b_network, open_trade_notice(*a_id, *a_bag, *b_bag, a.ready, b.ready));
  if (opening) enter_bags(*b_network, b.trader);
  return true;
}

struct Acceptance {
  TradeClock::time_point at;
  ecs::Entity from;
  ecs::Entity to;
};

}  // namespace

void TradeSystem::run(ecs::World& world) {
  if (world.fetch<gamemode::GameModeResource>().mode == gamemode::GameMode::BattleRoyale) return;
  core::gameworld::timed_run(world, timer_name, [&] { run_steps(world, world.fetch_mut<TradeBook>()); });
}

void TradeSystem::run_steps(ecs::World& world, TradeBook& book) {
  const auto& table = world.fetch<id::EntityTable>();
  auto& requests = book.requests;
  auto& trades = book.trades;
  const auto open = [](TradeState state) { return state != TradeState::Closed; };
  const auto between = [](const TradeRequest& r, ecs::Entity x, ecs::Entity y) {
    return (r.from == x && r.to == y) || (r.from == y && r.to == x);
  };
  const auto involves = [](const TradeRequest& r, ecs::Entity x) { return r.from == x || r.to == x; };
  remember_positions(world, book);

  // Requests asked.
  for_each_received<protos::PlayerTradeRequest>(world, [&](ecs::Entity player, const auto& message) {
    const auto asked = table.entity_of(message.id);
    if (!asked || *asked == player) return;
    if (std::any_of(requests.begin(), requests.end(),
                    [&](const TradeRequest& r) { return between(r, player, *asked); })) {
      return;
    }
    if (first_trade_of(book, player) != nullptr || first_trade_of(book, *asked) != nullptr) return;
    requests.push_back(TradeRequest{clock_(), player, *asked, TradeState::New});
  });

  // Health: both players must be alive and fit, for a request and for a trade.
  for (TradeRequest& request : requests) {
    if (open(request.state) && !(fit_to_trade(world, request.from) && fit_to_trade(world, request.to))) {
      request.state = TradeState::Closed;
    }
  }
  for (Trade& trade : trades) {
    if (open(trade.state) && !(fit_to_trade(world, trade.side_a.trader) && fit_to_trade(world, trade.side_b.trader))) {
      trade.state = TradeState::Closed;
    }
  }

  // Bags: both players hold both bags open and both bags exist; a change of
  // either bag's content restarts the ready delay and clears the ready flags.
  {
    const auto now = clock_();
    const auto& bags = world.read<inventory::BagComponent>();
    for (Trade& trade : trades) {
      if (!open(trade.state)) continue;
      const inventory::BagComponent* bag_a = bags.get(trade.side_a.bag);
      const inventory::BagComponent* bag_b = bags.get(trade.side_b.bag);
      if (!holds_both_bags(world, trade.side_a.trader, trade) || !holds_both_bags(world, trade.side_b.trader, trade) ||
          bag_a == nullptr || bag_b == nullptr) {
        trade.state = TradeState::Closed;
        continue;
      }
      if (!bag_a->grid.dirty && !bag_b->grid.dirty) continue;
      trade.changed_at = now;
      const bool was_ready = trade.side_a.ready || trade.side_b.ready;
      trade.side_a.ready = false;
      trade.side_b.ready = false;
      if (was_ready && trade.state == TradeState::Sent) trade.state = TradeState::Changed;
    }
  }

  // Requests, distance and sight.
  for (TradeRequest& request : requests) {
    if (open(request.state) && !in_reach(world, request)) request.state = TradeState::Closed;
  }

  // Ready flags.
  {
    const auto now = clock_();
    for_each_received<protos::PlayerTradeReady>(world, [&](ecs::Entity player, const auto& message) {
      Trade* trade = first_trade_of(book, player);
      if (trade == nullptr || (trade->state != TradeState::Changed && trade->state != TradeState::Sent)) return;
      if (std::chrono::duration_cast<std::chrono::seconds>(now - trade->changed_at) < kReadyDelay) return;
      TradeSide& side = trade->side_a.trader == player ? trade->side_a : trade->side_b;
      if (side.ready == message.ready) return;
      side.ready = message.ready;
      if (trade->state == TradeState::Sent) trade->state = TradeState::Changed;
    });
  }

  // Acceptances. An acceptance naming an unknown player is skipped alone: the
  // acceptances and refusals around it in the same tick still count.
  std::vector<Acceptance> accepted;
  {
    const auto now = clock_();
    for_each_received<protos::PlayerTradeAccept>(world, [&](ecs::Entity player, const auto& message) {
      const auto asking = table.entity_of(message.from);
      if (!asking) return;
      const auto at = std::find_if(requests.begin(), requests.end(), [&](const TradeRequest& r) {
        return r.from == *asking && r.to == player;
      });
      if (at == requests.end()) return;
      const TradeState state = at->state;
      *at = requests.back();
      requests.pop_back();
      if (state != TradeState::Sent) return;
      for (TradeRequest& other : requests) {
        if (involves(other, *asking) || involves(other, player)) other.state = TradeState::Closed;
      }
      accepted.push_back(Acceptance{now, *asking, player});
    });
  }
  for (const Acceptance& acceptance : accepted) {
    trades.push_back(open_trade(world, acceptance.from, acceptance.to, acceptance.at));
  }

  // Refusals: of a request, or of the open trade with that player.
  for_each_received<protos::PlayerTradeRefuse>(world, [&](ecs::Entity player, const auto& message) {
    const auto other = table.entity_of(message.from);
    if (!other) return;
    const auto request = std::find_if(requests.begin(), requests.end(), [&](const TradeRequest& r) {
      return r.from == *other && r.to == player;
    });
    if (request != requests.end()) request->state = TradeState::Closed;
    if (Trade* trade = first_trade_of(book, player)) {
      const ecs::Entity partner = trade->side_a.trader == player ? trade->side_b.trader : trade->side_a.trader;
      if (partner == *other) trade->state = TradeState::Closed;
    }
  });

  // Completion: both ready, so each side takes the other's bag; the
  // settlement below hands each player what he received.
  for (Trade& trade : trades) {
    if ((trade.state != TradeState::Changed && trade.state != TradeState::Sent) || !trade.side_a.ready ||
        !trade.side_b.ready) {
      continue;
    }
    std::swap(trade.side_a.bag, trade.side_b.bag);
    std::swap(trade.side_a.bag_handle, trade.side_b.bag_handle);
    trade.state = TradeState::Closed;
    exchange_bags(world, trade);
    // Both are saved in the next tick, so that a crash cannot leave one
    // player's record from before the exchange beside the other's from after.
    for (const TradeSide* side : {&trade.side_a, &trade.side_b}) {
      if (auto* save = world.get_mut<accounts::AutoSaveComponent>(side->trader)) save->save = true;
    }
  }

  // Delivery of new requests to the players asked.
  {
    auto& networks = world.write<NetworkComponent>();
    for (TradeRequest& request : requests) {
      if (request.state != TradeState::New) continue;
      NetworkComponent* asked = networks.get_mut(request.to);
      const auto asking_id = table.id_of(request.from);
      if (asked == nullptr || !asking_id) {
        request.state = TradeState::Closed;
        continue;
      }
      protos::PlayerTradeRequest notice;
      notice.id = *asking_id;
      network::queue_message(*asked, std::move(notice));
      request.state = TradeState::Sent;
    }
  }

  for (Trade& trade : trades) {
    if (trade.state != TradeState::New && trade.state != TradeState::Changed) continue;
    trade.state = send_trade(world, trade) ? TradeState::Sent : TradeState::Closed;
  }

  // Expiry, then the removal of closed requests: the player asked learns
  // that the request is gone.
  const auto cut_off = clock_() - kTradeLifetime;
  for (TradeRequest& request : requests) {
    if (request.created <= cut_off) request.state = TradeState::Closed;
  }
  {
    auto& networks = world.write<NetworkComponent>();
    for (const TradeRequest& request : requests) {
      if (request.state != TradeState::Closed) continue;
      NetworkComponent* asked = networks.get_mut(request.to);
      const auto asking_id = table.id_of(request.from);
      if (asked == nullptr || !asking_id) continue;
      protos::PlayerTradeRefuse notice;
      notice.from = *asking_id;
      network::queue_message(*asked, std::move(notice));
    }
    std::erase_if(requests, [](const TradeRequest& r) { return r.state == TradeState::Closed; });
  }

  // Trades whose content stood still too long end; every closed trade is
  // settled and removed, the others keep their order.
  for (Trade& trade : trades) {
    if (trade.changed_at <= cut_off) trade.state = TradeState::Closed;
  }
  if (std::none_of(trades.begin(), trades.end(), [](const Trade& t) { return t.state == TradeState::Closed; })) return;
  std::vector<Trade> ended;
  std::vector<Trade> kept;
  for (Trade& trade : trades) (trade.state == TradeState::Closed ? ended : kept).push_back(std::move(trade));
  trades = std::move(kept);
  for (Trade& trade : ended) settle_and_release(world, trade);
}

}  // namespace velmoran::modules::trade
