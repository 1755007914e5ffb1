#pragma once
// A small world with the storages and resources of the session systems, and
// helpers to build clients and hand them messages as the inbound pass would.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/activity/components.h"
#include "modules/authentication/components.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/gamemode/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"
#include "modules/serverstate/components.h"

namespace velmoran::modules::network::testing {

struct SessionWorld {
  ecs::World world;
  ecs::ReaderId kick_reader;

  SessionWorld() {
    world.register_component<NetworkComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<character::InputComponent>();
    world.register_component<activity::ActivityComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    world.register_component<authentication::BadgeComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(core::gameworld::Time{});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(NetworkBroadcastQueue{});
    world.insert_resource(serverstate::ServerStateResource{});
    world.insert_resource(gamemode::GameModeResource{});
    kick_reader = world.insert_resource(ecs::EventChannel<KickEvent>{}).register_reader();
  }

  void set_time(double total, double delta = 0.05) {
    world.fetch_mut<core::gameworld::Time>() = core::gameworld::Time{delta, total};
  }

  // A client entity, made part of the entity list (as the maintenance after
  // the intake would) so that joins over the live entities find it.
  ecs::Entity client(entities::EntityType kind) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, NetworkComponent{});
    world.insert(e, entities::EntityTypeComponent{kind});
    world.maintain();
    return e;
  }

  // A player as the input handling sees it: with its input, activity and buffs.
  ecs::Entity player() {
    const ecs::Entity e = client(entities::EntityType::Player);
    world.insert(e, character::InputComponent{});
    world.insert(e, activity::ActivityComponent{});
    world.insert(e, buff::BuffComponent{});
    return e;
  }

  NetworkComponent& network(ecs::Entity e) { return *world.write<NetworkComponent>().get_mut(e); }

  template <class T>
  void receive(ecs::Entity e, T message) {
    network(e).received.push_back(protos::make_message(std::move(message)));
  }

  std::vector<KickEvent> kicks() {
    std::vector<KickEvent> out;
    for (const KickEvent& k : world.fetch_mut<ecs::EventChannel<KickEvent>>().read(kick_reader)) out.push_back(k);
    return out;
  }
};

}  // namespace velmoran::modules::network::testing
