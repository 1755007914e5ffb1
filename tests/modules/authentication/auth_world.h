#pragma once
// A small world for the authentication system: the real components and
// resources it uses, a clock the test moves, and a repository queue the test
// reads instead of a worker.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/charts.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/systems/auth.h"
#include "modules/network/protos/codec.h"

namespace velmoran::modules::authentication::testing {

struct AuthWorld {
  ecs::World world;
  AuthClock::time_point now = AuthClock::time_point(std::chrono::hours(100));
  std::shared_ptr<RepositoryQueue> queue;
  std::unique_ptr<AuthSystem> system;
  std::vector<ecs::ReaderId> readers;  // kicks, authorized, analytics

  explicit AuthWorld(AuthSettings settings = default_settings(), std::size_t queue_capacity = 64)
      : queue(std::make_shared<RepositoryQueue>(queue_capacity)) {
    world.register_component<network::NetworkComponent>();
    world.register_component<AuthenticationComponent>();
    world.register_component<BadgeComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<teams::NameComponent>();
    world.insert_resource(core::gameworld::Time{0.05, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(SecretAuthKey{"service-key"});
    world.insert_resource(AuthCache{});
    world.insert_resource(ResponseQueue{});
    world.insert_resource(RepositoryChannel{RepositorySender(queue)});
    world.insert_resource(core::gameworld::AuthChart{charter::charter_new(std::chrono::seconds(10), 4)});
    auto info = std::make_shared<network::ServerInfo>();
    info->secure_host = "play.example";
    info->ssl_ping_port = 8092;
    info->ip = "10.0.0.1";
    info->ping_port = 8081;
    world.insert_resource(network::SharedServerInfo{info});
    readers.push_back(world.insert_resource(ecs::EventChannel<network::KickEvent>{}).register_reader());
    readers.push_back(world.insert_resource(ecs::EventChannel<AuthorizedEvent>{}).register_reader());
    readers.push_back(world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{}).register_reader());
    settings.clock = [this] { return now; };
    system = std::make_unique<AuthSystem>(std::move(settings));
  }

  static AuthSettings default_settings() {
    AuthSettings s;
    s.auth_url = "https://auth.example/";
    s.vk_api_id = "app";
    s.vk_api_secret = "vk-secret";
    s.yandex_secret = "ya-secret";
    return s;
  }

  ecs::Entity connect(entities::EntityType kind = entities::EntityType::Spectator, std::string name = "") {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::new_network_component());
    world.insert(e, entities::EntityTypeComponent{kind});
    if (!name.empty()) world.insert(e, teams::NameComponent{{name, true, false}});
    world.maintain();
    return e;
  }
  network::NetworkComponent& net(ecs::Entity e) { return *world.write<network::NetworkComponent>().get_mut(e); }

  template <class T>
  void receive(ecs::Entity e, T message) {
    net(e).received.push_back(protos::make_message(std::move(message)));
  }

  // One tick: the messages received are those given before; then cleared.
  void tick(double delta = 0.05) {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = delta;
    time.total += delta;
    system->run(world);
    for (auto [e, n] : ecs::join(world.entities(), world.write<network::NetworkComponent>())) n.received.clear();
  }

  std::vector<RepositoryRequest> sent() {
    std::vector<RepositoryRequest> out;
    while (queue->size() != 0) out.push_back(*queue->pop());
    return out;
  }
  // The requests sent, without the pings.
  std::vector<RepositoryRequest> sent_logins() {
    std::vector<RepositoryRequest> out;
    for (auto& r : sent()) {
      if (!std::holds_alternative<request::Ping>(r)) out.push_back(std::move(r));
    }
    return out;
  }
  std::vector<protos::MessageType> outgoing_types(ecs::Entity e) {
    std::vector<protos::MessageType> types;
    for (const auto& m : net(e).outgoing) types.push_back(m.type);
    return types;
  }
  template <class E>
  std::vector<E> events(std::size_t reader) {
    auto span = world.fetch<ecs::EventChannel<E>>().read(readers[reader]);
    return {span.begin(), span.end()};
  }
  std::vector<network::KickEvent> kicks() { return events<network::KickEvent>(0); }
  std::vector<AuthorizedEvent> authorized() { return events<AuthorizedEvent>(1); }
  std::vector<accounts::AnalyticsEvent> analytics() { return events<accounts::AnalyticsEvent>(2); }
};

}  // namespace velmoran::modules::authentication::testing
