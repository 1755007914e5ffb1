#pragma once
// A world in which players trade as they would on the server: the connection
// system (kicks, closes and final quits), the inventory's bag requests, the
// trade system on a clock the test drives, the logout, the entity table and
// the anchor clean-up, run in the schedule's order once per step. Players are
// signed in, so a quitting player's inventory is saved; the test reads the
// saved records, the drops and the analytics and quest events.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/ecs/join.h"
#include "modules/authentication/components.h"
#include "modules/environment/systems/anchor_system.h"
#include "modules/health/components.h"
#include "modules/id/systems/update_entity_table.h"
#include "modules/inventory/items_database.h"
#include "modules/inventory/saved_inventory.h"
#include "modules/inventory/systems/inventory_input.h"
#include "modules/inventory/systems/inventory_world.h"
#include "modules/network/connections/connections_fixture.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/trade.msg.h"
#include "modules/network/systems/logout.h"
#include "modules/progression/components.h"
#include "modules/trade/components.h"
#include "modules/trade/systems/trade_system.h"

namespace velmoran::modules::trade::testing {

using inventory::testing::stack;
namespace item = inventory::item;

struct Trader {
  ecs::Entity entity;
  std::uint64_t id = 0;
  std::string user;
  network::testing::TestClient* client = nullptr;
};

struct TradeWorld : network::testing::ConnectionsFixture {
  TradeClock::time_point now{};
  TradeSystem trade{[this] { return now; }};
  inventory::InventoryInputSystem input{0.0f, 5.0f};
  id::UpdateEntityTableSystem table_system;
  network::LogoutSystem logout;
  environment::AnchorSystem anchors;
  std::shared_ptr<authentication::RepositoryQueue> queue =
      std::make_shared<authentication::RepositoryQueue>(authentication::kRepositoryQueueCapacity);
  ecs::ReaderId drop_reader, quest_reader, analytics_reader;
  // Everything dropped, written as quest progress or analytics so far.
  std::vector<drop::DropEvent> drops;
  std::vector<progression::QuestEvent> quests;
  std::vector<accounts::AnalyticsEvent> analytics;
  // The last inventory record stored per user.
  std::map<std::string, std::string> saved;
  // Received by the clients in the next step, after the inbound pass.
  std::vector<std::pair<ecs::Entity, protos::AnyMessage>> inbox;
  std::deque<network::testing::TestClient> clients_;

  TradeWorld() {
    world.register_component<inventory::InventoryComponent>();
    world.register_component<inventory::BagComponent>();
    world.register_component<inventory::ChestComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<environment::Anchor>();
    world.register_component<authentication::BadgeComponent>();
    world.register_component<accounts::AppearanceComponent>();
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(queue)});
    world.insert_resource(teams::TeamManager{});
    world.insert_resource(TradeBook{});
    drop_reader = world.insert_resource(ecs::EventChannel<drop::DropEvent>{}).register_reader();
    quest_reader = world.insert_resource(ecs::EventChannel<progression::QuestEvent>{}).register_reader();
    analytics_reader = world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{}).register_reader();
    ecs::ensure_access<TradeSystem>(world);
    ecs::ensure_access<inventory::InventoryInputSystem>(world);
    ecs::ensure_access<network::LogoutSystem>(world);
    info->instance_label = "eu-1";
    set_up();
    table_system.setup(world);
  }

  // A signed-in player at `at` with full health and an empty inventory.
  Trader trader(const std::string& name, Vec2 at = {}) {
    auto [e, client] = admitted();
    clients_.push_back(std::move(client));
    make_player(e, name, true);
    world.insert(e, inventory::InventoryComponent{});
    world.insert(e, accounts::AppearanceComponent{});
    health::HealthComponent health;
    health.health.set(100.0f);
    health.max_health.set(100.0f);
    world.insert(e, health);
    world.get_mut<TransformComponent>(e)->position.set(at);
    const std::string user = "user-" + name;
    world.insert(e, authentication::AuthenticationComponent{user});
    auto& record = world.fetch_mut<authentication::AuthCache>().users[user];
    record.data.id = user;
    record.data.session_token = "token-of-" + user;
    record.entities.push_back(e);
    table_system.run(world);
    return Trader{e, world.get<id::IdComponent>(e)->id, user, &clients_.back()};
  }

  // Two traders in each other's view.
  void see_each_other(const Trader& a, const Trader& b) {
    network(a.entity).in_view.insert(b.entity);
    network(b.entity).in_view.insert(a.entity);
  }
  void move_to(const Trader& t, Vec2 at) { world.get_mut<TransformComponent>(t.entity)->position.set(at); }
  void set_health(const Trader& t, float health) { world.get_mut<health::HealthComponent>(t.entity)->health.set(health); }

  template <class T>
  void send(const Trader& t, T message) {
    inbox.emplace_back(t.entity, protos::make_message(std::move(message)));
  }
  void ask(const Trader& from, const Trader& to) {
    protos::PlayerTradeRequest m;
    m.id = to.id;
    send(from, m);
  }
  void accept(const Trader& by, std::uint64_t from) {
    protos::PlayerTradeAccept m;
    m.from = from;
    send(by, m);
  }
  void refuse(const Trader& by, std::uint64_t from) {
    protos::PlayerTradeRefuse m;
    m.from = from;
    send(by, m);
  }
  void ready(const Trader& t, bool ready) {
    protos::PlayerTradeReady m;
    m.ready = ready;
    send(t, m);
  }
  // Puts grid slot `index` of the trader into the bag named `bag`.
  void put(const Trader& t, std::uint64_t bag, std::int32_t index) {
    protos::InputPutItemToBag m;
    m.id = bag;
    m.index = index;
    send(t, m);
  }

  // One tick in schedule order. What the systems queued for the clients in
  // it stays in their outgoing lists until the next step.
  void step(std::chrono::milliseconds dt = std::chrono::milliseconds(50)) {
    const double seconds = static_cast<double>(dt.count()) / 1000.0;
    for (auto [e, n] : ecs::join(world.entities(), world.write<network::NetworkComponent>())) {
      (void)e;
      n.outgoing.clear();
    }
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = seconds;
    time.total += seconds;
    now += dt;
    system.run(world);
    for (auto& [e, message] : inbox) {
      if (auto* n = world.get_mut<network::NetworkComponent>(e); n != nullptr && !n->retired) {
        n->received.push_back(std::move(message));
      }
    }
    inbox.clear();
    input.run(world);
    trade.run(world);
    logout.run(world);
    table_system.run(world);
    // Replication reads and clears the bags' change flags once a tick.
    ecs::join(world.write<inventory::BagComponent>()).each([](inventory::BagComponent& bag) { bag.grid.dirty = false; });
    anchors.run(world);
    world.maintain();
    id::remove_dead_from_entity_table(world.fetch_mut<id::EntityTable>());
    for (const auto& d : world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drop_reader)) drops.push_back(d);
    for (const auto& q : world.fetch<ecs::EventChannel<progression::QuestEvent>>().read(quest_reader)) {
      quests.push_back(q);
    }
    for (const auto& a : world.fetch<ecs::EventChannel<accounts::AnalyticsEvent>>().read(analytics_reader)) {
      analytics.push_back(a);
    }
    while (queue->size() > 0) {
      auto request = queue->pop();
      if (!request) break;
      if (const auto* set = std::get_if<authentication::request::SetUserEntity>(&*request)) saved[set->uid] = set->value;
    }
  }
  // Steps of half a second until `total` has passed.
  void run_for(std::chrono::milliseconds total) {
    const std::chrono::milliseconds half(500);
    for (; total >= half; total -= half) step(half);
    if (total.count() > 0) step(total);
  }

  template <class T>
  std::vector<T> sent(const Trader& t) {
    std::vector<T> out;
    if (const auto* n = world.get<network::NetworkComponent>(t.entity)) {
      for (const auto& m : n->outgoing) {
        if (const T* typed = m.as<T>()) out.push_back(*typed);
      }
    }
    return out;
  }

  TradeBook& book() { return world.fetch_mut<TradeBook>(); }
  inventory::InventoryComponent& inventory(const Trader& t) {
    return *world.write<inventory::InventoryComponent>().get_mut(t.entity);
  }
  const inventory::BagComponent* bag(std::uint64_t id) const {
    const auto entity = world.fetch<id::EntityTable>().entity_of(id);
    return entity ? world.get<inventory::BagComponent>(*entity) : nullptr;
  }
  // The open trade's RPCOpenTrade sent to `t` in the last step.
  std::optional<protos::RPCOpenTrade> open_notice(const Trader& t) {
    const auto notices = sent<protos::RPCOpenTrade>(t);
    if (notices.empty()) return std::nullopt;
    return notices.back();
  }

  // Opens a trade between two players standing side by side: `a` asks, `b`
  // accepts. Returns the notices both got.
  std::pair<protos::RPCOpenTrade, protos::RPCOpenTrade> open(const Trader& a, const Trader& b) {
    see_each_other(a, b);
    ask(a, b);
    step();
    accept(b, a.id);
    step();
    return {*open_notice(a), *open_notice(b)};
  }
};

// Units of each kind in a grid, the cursor, hat and shield slots.
inline void count_units(const inventory::Grid& grid, std::map<inventory::ItemType, std::uint64_t>& units) {
  for (const auto& slot : grid.slots) {
    if (slot.stack) units[slot.stack->kind()] += slot.stack->count;
  }
}
inline void count_units(const inventory::InventoryComponent& inventory,
                        std::map<inventory::ItemType, std::uint64_t>& units) {
  count_units(inventory.grid, units);
  for (const auto* slot : {&inventory.cursor.value, &inventory.hat_slot.value, &inventory.shield_slot.value}) {
    if (slot->stack) units[slot->stack->kind()] += slot->stack->count;
  }
}

// Units of a kind in the trader's inventory.
inline std::uint64_t held(TradeWorld& w, const Trader& t, inventory::ItemType kind) {
  std::map<inventory::ItemType, std::uint64_t> units;
  count_units(w.inventory(t), units);
  return units[kind];
}

// The records of the kinds the tests use, for reading saved inventories.
inline inventory::ItemsDatabase test_items() {
  inventory::ItemsDatabase database;
  for (const inventory::ItemType kind : {item::Log, item::Rock, item::Sword, item::Diamond}) {
    database.records[kind] = inventory::testing::info_of(kind);
  }
  return database;
}

}  // namespace velmoran::modules::trade::testing
