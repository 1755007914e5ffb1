#pragma once
// A world with the administrator command system and players whose commands
// the tests type: their answers, kicks, bans and repository requests are read
// back from where the system leaves them.
#include <memory>
#include <string>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "modules/authentication/user_cache.h"
#include "modules/cheat/systems/cheat.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::cheat::testing {

struct CheatWorld {
  ecs::World world;
  std::unique_ptr<CheatInputSystem> system;
  std::shared_ptr<authentication::RepositoryQueue> repository = std::make_shared<authentication::RepositoryQueue>();
  ecs::ReaderId kick_reader;

  explicit CheatWorld(CheatInputSettings settings = {}) {
    system = std::make_unique<CheatInputSystem>(std::move(settings));
    ecs::ensure_access<CheatInputSystem>(world);
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(repository)});
    world.insert_resource(ecs::EventChannel<experience::ExperienceEvent>{});
    kick_reader = world.fetch_mut<ecs::EventChannel<network::KickEvent>>().register_reader();
    world.fetch_mut<core::gameworld::Time>().total = 100.0;
  }

  // A connected player named `name`; signed in as `user_id` unless that is empty.
  ecs::Entity player(const std::string& name, const std::string& user_id = {},
                     std::vector<authentication::BadgeKind> badges = {}, std::optional<std::string> role = {}) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::NetworkComponent{});
    authentication::BadgeComponent badge;
    badge.badges.set(std::move(badges));
    world.insert(e, std::move(badge));
    world.insert(e, inventory::InventoryComponent{});
    world.insert(e, character::SpeedComponent{});
    teams::NameComponent display;
    display.name.set(name);
    world.insert(e, std::move(display));
    if (!user_id.empty()) {
      backend::UserData data;
      data.id = user_id;
      data.role = std::move(role);
      authentication::auth_cache_insert(world.fetch_mut<authentication::AuthCache>(), data, e);
      world.insert(e, authentication::AuthenticationComponent{user_id});
    }
    world.maintain();
    return e;
  }
  void admin_list(std::vector<std::string> ids) { world.fetch_mut<AdminList>().ids = std::move(ids); }
  // The player's connection comes from `address`.
  void connect_from(ecs::Entity player, std::string address) {
    network::ClientConnection connection;
    connection.address = std::move(address);
    world.get_mut<network::NetworkComponent>(player)->connection = std::move(connection);
  }

  void type(ecs::Entity sender, std::string text) {
    protos::InputCheatMessage m;
    m.command = std::move(text);
    world.get_mut<network::NetworkComponent>(sender)->received.push_back(protos::make_message(std::move(m)));
  }
  void post(std::string command, std::string secret) {
    world.fetch_mut<core::web_command::WebCommandQueue>().commands.push_back(
        core::web_command::Cheat{std::move(command), std::move(secret)});
  }

  void tick() {
    system->run(world);
    ecs::join(world.write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.received.clear(); });
    world.fetch_mut<core::web_command::WebCommandQueue>().commands.clear();
  }

  // The answers queued for the player since the last call.
  std::vector<std::string> answers(ecs::Entity player) {
    std::vector<std::string> out;
    auto& outgoing = world.get_mut<network::NetworkComponent>(player)->outgoing;
    for (const auto& m : outgoing) {
      if (const auto* answer = m.as<protos::RPCSystemMessage>()) out.push_back(answer->message);
    }
    outgoing.clear();
    return out;
  }
  // The kicks written since the last call: (entity, reason).
  std::vector<std::pair<ecs::Entity, std::string>> kicks() {
    std::vector<std::pair<ecs::Entity, std::string>> out;
    for (const auto& k : world.fetch<ecs::EventChannel<network::KickEvent>>().read(kick_reader)) {
      out.emplace_back(*k.entity, k.reason.value_or(""));
    }
    return out;
  }
  std::vector<authentication::RepositoryRequest> requests() {
    std::vector<authentication::RepositoryRequest> out;
    while (repository->size() > 0) out.push_back(*repository->pop());
    return out;
  }
  const std::vector<authentication::BadgeKind>& badges(ecs::Entity e) {
    return world.get<authentication::BadgeComponent>(e)->badges.value;
  }
  double ban_end(const std::string& user_id) {
    const auto& until = world.fetch<admin::BanList>().until;
    const auto found = until.find(user_id);
    return found == until.end() ? -1.0 : found->second;
  }
};

}  // namespace velmoran::modules::cheat::testing
