#pragma once
// A small world for the account progression systems (coins, ranks, unlocks,
// prestige): the records they use, signed-in users made directly in the
// cache, and a repository queue the test reads instead of a worker.
#include <memory>
#include <string>
#include <vector>

#include "backend_client/user_data.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/appearance/components.h"
#include "modules/authentication/components.h"
#include "modules/authentication/unlocks.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/components.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::authentication::testing {

struct ProgressionWorld {
  ecs::World world;
  std::shared_ptr<RepositoryQueue> queue;
  ecs::ReaderId kick_reader, analytics_reader, unlock_reader, reached_reader, check_reader;

  explicit ProgressionWorld(std::size_t queue_capacity = 64)
      : queue(std::make_shared<RepositoryQueue>(queue_capacity)) {
    world.register_component<network::NetworkComponent>();
    world.register_component<AuthenticationComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.insert_resource(core::gameworld::Time{0.05, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(AuthCache{});
    world.insert_resource(ResponseQueue{});
    world.insert_resource(RepositoryChannel{RepositorySender(queue)});
    world.insert_resource(UnlockedRecipesConfiguration{});
    world.insert_resource(appearance::WeaponSkins{});
    world.insert_resource(ecs::EventChannel<AuthorizedEvent>{});
    kick_reader = world.insert_resource(ecs::EventChannel<network::KickEvent>{}).register_reader();
    analytics_reader = world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{}).register_reader();
    unlock_reader = world.insert_resource(ecs::EventChannel<UnlockEvent>{}).register_reader();
    reached_reader = world.insert_resource(ecs::EventChannel<UnlockedRecipesEvent>{}).register_reader();
    check_reader = world.insert_resource(ecs::EventChannel<CheckUnlockedRecipesEvent>{}).register_reader();
  }

  static backend::UserData account(const std::string& id) {
    backend::UserData data = backend::UserData::make_default();
    data.id = id;
    data.session_token = "token-" + id;
    return data;
  }

  // A connected entity signed in as `data.id`, as a login leaves it.
  ecs::Entity sign_in(const backend::UserData& data,
                      entities::EntityType kind = entities::EntityType::Player, bool announce = false) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::new_network_component());
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, AuthenticationComponent{data.id});
    world.maintain();
    auth_cache_insert(cache(), data, e);
    if (announce) world.fetch_mut<ecs::EventChannel<AuthorizedEvent>>().write(AuthorizedEvent{e});
    return e;
  }

  AuthCache& cache() { return world.fetch_mut<AuthCache>(); }
  CachedUser& user(const std::string& id) { return cache().users.at(id); }
  network::NetworkComponent& net(ecs::Entity e) { return *world.write<network::NetworkComponent>().get_mut(e); }

  void answer(std::vector<RepositoryResponse> answers) {
    world.fetch_mut<ResponseQueue>().answers = std::move(answers);
  }
  void clear_answers() { world.fetch_mut<ResponseQueue>().answers.clear(); }

  template <class T>
  void receive(ecs::Entity e, T message) {
    net(e).received.push_back(protos::make_message(std::move(message)));
  }

  template <class T>
  std::vector<const T*> outgoing(ecs::Entity e) {
    std::vector<const T*> out;
    for (const auto& m : net(e).outgoing) {
      if (const T* typed = m.as<T>()) out.push_back(typed);
    }
    return out;
  }

  std::vector<RepositoryRequest> sent() {
    std::vector<RepositoryRequest> out;
    while (queue->size() != 0) out.push_back(*queue->pop());
    return out;
  }

  template <class E>
  std::vector<E> events(ecs::ReaderId reader) {
    auto span = world.fetch<ecs::EventChannel<E>>().read(reader);
    return {span.begin(), span.end()};
  }
  std::vector<network::KickEvent> kicks() { return events<network::KickEvent>(kick_reader); }
  std::vector<accounts::AnalyticsEvent> analytics() { return events<accounts::AnalyticsEvent>(analytics_reader); }
  std::vector<UnlockEvent> unlocks() { return events<UnlockEvent>(unlock_reader); }
  std::vector<UnlockedRecipesEvent> reached() { return events<UnlockedRecipesEvent>(reached_reader); }
  std::vector<CheckUnlockedRecipesEvent> checks() { return events<CheckUnlockedRecipesEvent>(check_reader); }

  void clear_received() {
    for (auto [e, n] : ecs::join(world.entities(), world.write<network::NetworkComponent>())) n.received.clear();
  }
};

}  // namespace velmoran::modules::authentication::testing
