#pragma once
// A small world for the storage chest and reward systems: the components and
// resources they use, signed-in players, and a repository queue the test
// reads in place of a worker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/accounts/storage_bags.h"
#include "modules/authentication/components.h"
#include "modules/authentication/user_cache.h"
#include "modules/drop/components.h"
#include "modules/environment/anchor.h"
#include "modules/gamemode/components.h"
#include "modules/id/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::authentication::testing {

inline inventory::ItemsDatabase test_items() {
  auto config = Config::from_json_text(R"({"items": {
    "sword": {"item_type": "sword", "stack": 1, "weight": 1.0, "durability": 200, "item_action": {"type": "none"}},
    "log": {"item_type": "log", "stack": 100, "weight": 0.1, "durability": -1, "item_action": {"type": "none"}},
    "rock": {"item_type": "rock", "stack": 100, "weight": 0.1, "durability": -1, "item_action": {"type": "none"}}}})");
  EXPECT_TRUE(config.has_value());
  auto database = inventory::load_items_database(*config);
  EXPECT_TRUE(database.has_value()) << (database ? "" : database.error());
  return database ? std::move(database).value() : inventory::ItemsDatabase{};
}

struct ChestWorld {
  ecs::World world;
  std::shared_ptr<RepositoryQueue> queue;
  inventory::ItemsDatabase database = test_items();

  explicit ChestWorld(std::size_t queue_capacity = 64) : queue(std::make_shared<RepositoryQueue>(queue_capacity)) {
    world.register_component<accounts::StorageChestComponent>();
    world.register_component<inventory::BagComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<AuthenticationComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<environment::Anchor>();
    world.register_component<TransformComponent>();
    world.insert_resource(core::gameworld::Time{0.05, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(AuthCache{});
    world.insert_resource(ResponseQueue{});
    world.insert_resource(RepositoryChannel{RepositorySender(queue)});
    world.insert_resource(gamemode::GameModeResource{});
    world.insert_resource(accounts::StorageBags{});
    world.insert_resource(ecs::EventChannel<accounts::PubSubIncomingEvent>{});
    world.insert_resource(ecs::EventChannel<network::PlayerSpawnedEvent>{});
    world.insert_resource(ecs::EventChannel<inventory::InventoryAddEvent>{});
    world.insert_resource(ecs::EventChannel<drop::DropEvent>{});
    world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{});
  }

  // A signed-in player entity of the account `uid`, cached with the session token "tok-<uid>".
  ecs::Entity player(const std::string& uid) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{entities::EntityType::Player});
    world.insert(e, AuthenticationComponent{uid});
    world.insert(e, inventory::new_player_inventory());
    world.insert(e, TransformComponent{});
    backend::UserData data;
    data.id = uid;
    data.session_token = "tok-" + uid;
    auth_cache_insert(world.fetch_mut<AuthCache>(), std::move(data), e);
    world.maintain();
    return e;
  }
  void remove(ecs::Entity e) {
    (void)unregister_user_entity(world.fetch_mut<AuthCache>(), world.get<AuthenticationComponent>(e)->user_id, e);
    world.delete_entity(e);
    world.maintain();
  }

  // The storage bag a private chest of `player` gets, with its components in place.
  accounts::StorageBag bag_of(ecs::Entity player) {
    const auto* link = world.get<AuthenticationComponent>(player);
    auto bag = accounts::get_or_create_storage_bag(world, player, link != nullptr ? link->user_id : "");
    world.maintain();
    return bag;
  }

  // Runs `system` once with `answers` as the tick's repository answers, `dt` seconds after the last run.
  template <class System>
  void tick(System& system, std::vector<RepositoryResponse> answers = {}, double dt = 0.05) {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = dt;
    time.total += dt;
    world.fetch_mut<ResponseQueue>().answers = std::move(answers);
    system.run(world);
    world.maintain();
  }

  std::vector<RepositoryRequest> sent() {
    std::vector<RepositoryRequest> out;
    while (queue->size() != 0) out.push_back(*queue->pop());
    return out;
  }
  template <class R>
  std::vector<R> sent_of() {
    std::vector<R> out;
    for (auto& r : sent()) {
      if (auto* found = std::get_if<R>(&r)) out.push_back(std::move(*found));
    }
    return out;
  }
};

}  // namespace velmoran::modules::authentication::testing
