/*
 * Sets up an ECS world with the components, resources and event channels that the craft, shop and
 * repair stages touch, so that a test can run those stages directly. A test creates a player,
 * arranges its inventory and account, puts a message in its inbox, runs the stages itself and then
 * collects answers and events. Components are registered and resources inserted in the
 * constructor, before a player can be created. Collecting uses things up: answers empties the
 * outgoing queue, and the event helpers move a reader forward, so a result is seen once.
 */
#pragma once
// A small world holding what the request pipelines read and write, and
// helpers to hand a player messages as the inbound pass would and to collect
// the answers queued for it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/building/components.h"
#include "modules/crafting/components.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/inventory/item_stack.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::crafting::testing {

// A record of an item kind with the stack limit and durability given.
inline inventory::ItemInfo item_record(inventory::ItemType kind, std::uint64_t stack, std::int32_t durability = -1,
                                       std::int32_t repair_price = 0) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = stack;
  info.durability = durability;
  // A durability of 0 still counts as having one; a negative value, the default, means the kind
  // does not wear. The repair tests use 0 for an item that has nothing to be repaired towards.
  info.has_durability = durability >= 0;
  info.repair_price = repair_price;
  return info;
}

// The items database lies outside the world because the systems take it as an argument. It starts
// without records, so a derived world adds the kinds its tests use before it runs a stage.
struct PipelineWorld {
  ecs::World world;
  inventory::ItemsDatabase items;
  ecs::ReaderId add_reader;
  ecs::ReaderId analytics_reader;
  ecs::ReaderId kick_reader;

  PipelineWorld() {
    world.register_component<network::NetworkComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<TransformComponent>();
    world.register_component<InitialPositionComponent>();
    world.register_component<CraftComponent>();
    world.register_component<ShopComponent>();
    world.register_component<RepairItemsComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    world.register_component<building::BuilderComponent>();
    world.register_component<building::ScaffoldComponent>();
    world.register_component<building::BuildZoneComponent>();
    world.register_component<building::FastBuildMarkerComponent>();
    world.register_component<hierarchy::ParentComponent>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<interaction::PlaceComponent>();  // of the kind the tests build
    world.insert_resource(core::gameworld::Time{0.05, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(Recipes{});
    world.insert_resource(Products{});
    world.insert_resource(building::BuildingsConfiguration{});
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(gameevents::EventManager{});
    world.insert_resource(gamemode::GameModeResource{});
    // insert_resource hands back the stored channel, so the reader is registered with the very one
    // the systems write to, and before a stage has run.
    add_reader = world.insert_resource(ecs::EventChannel<inventory::InventoryAddEvent>{}).register_reader();
    analytics_reader = world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{}).register_reader();
    kick_reader = world.insert_resource(ecs::EventChannel<network::KickEvent>{}).register_reader();
  }

  // A player at the position with the request holders, an empty inventory,
  // the level given and a build reach of 5.
  ecs::Entity player(Vec2 at = {0.0f, 0.0f}, std::int32_t level = 1) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::NetworkComponent{});
    world.insert(e, entities::EntityTypeComponent{entities::EntityType::Player});
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, CraftComponent{});
    world.insert(e, ShopComponent{});
    world.insert(e, RepairItemsComponent{});
    world.insert(e, inventory::new_player_inventory());
    experience::ExperienceComponent experience;
    experience.level.set(level);
    world.insert(e, std::move(experience));
    building::BuilderComponent builder;
    builder.build_radius = 5.0f;
    world.insert(e, std::move(builder));
    world.maintain();
    return e;
  }

  // Signs the player in as a cached user with the coins and unlocks given.
  backend::UserData& sign_in(ecs::Entity e, std::string user_id, std::int32_t coins = 0) {
    // Signing in takes two parts: the cached user, which holds coins and unlocks, and the
    // component on the entity, which names that user. The reference returned points into the
    // cache, not at this local copy, so a test can go on to set unlocks or a session token there.
    backend::UserData data;
    data.id = user_id;
    data.coins = coins;
    auto& cached = world.fetch_mut<authentication::AuthCache>().users[user_id];
    cached.data = data;
    cached.entities.push_back(e);
    world.insert(e, authentication::AuthenticationComponent{user_id});
    return cached.data;
  }

  inventory::InventoryComponent& inventory(ecs::Entity e) {
    return *world.write<inventory::InventoryComponent>().get_mut(e);
  }

  // Puts `count` items of the kind into grid slot `slot`.
  void give(ecs::Entity e, std::size_t slot, inventory::ItemType kind, std::uint64_t count,
            std::uint64_t stack_limit = 1000) {
    // Replaces what the slot held and leaves its is_dirty mark alone. The stack gets the limit
    // passed here, 1000 by default, not the one in the items database.
    inventory(e).grid.slots[slot].stack = inventory::make_item_stack(item_record(kind, stack_limit), count);
  }

  template <class T>
  void receive(ecs::Entity e, T message) {
    // Goes to the end of the inbox; the order counts, since the craft input takes the first
    // request of a tick.
    world.write<network::NetworkComponent>().get_mut(e)->received.push_back(protos::make_message(std::move(message)));
  }

  void clear_inbox(ecs::Entity e) { world.write<network::NetworkComponent>().get_mut(e)->received.clear(); }

  // The answers of type T queued for the player, in order; the queue is emptied.
  template <class T>
  std::vector<T> answers(ecs::Entity e) {
    auto& outgoing = world.write<network::NetworkComponent>().get_mut(e)->outgoing;
    std::vector<T> out;
    for (const network::AnyMessage& m : outgoing) {
      // Messages of other types are passed over here and then cleared with the rest, so a test
      // that wants two kinds of answer cannot get them by calling this twice.
      if (const T* typed = m.as<T>()) out.push_back(*typed);
    }
    outgoing.clear();
    return out;
  }

  std::vector<inventory::InventoryAddEvent> adds() {
    std::vector<inventory::InventoryAddEvent> out;
    // Reading moves the reader on, so a second call returns just what was written in between;
    // tests with several steps rely on it to see an event once.
    for (const auto& add : world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().read(add_reader)) {
      out.push_back(add);
    }
    return out;
  }

  std::vector<accounts::AnalyticsEvent> analytics() {
    std::vector<accounts::AnalyticsEvent> out;
    for (const auto& event : world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().read(analytics_reader)) {
      out.push_back(event);
    }
    return out;
  }

  std::vector<network::KickEvent> kicks() {
    std::vector<network::KickEvent> out;
    for (const auto& kick : world.fetch_mut<ecs::EventChannel<network::KickEvent>>().read(kick_reader)) {
      out.push_back(kick);
    }
    return out;
  }
};

}  // namespace velmoran::modules::crafting::testing
