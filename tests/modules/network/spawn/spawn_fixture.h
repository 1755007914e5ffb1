#pragma once
// The connection fixture's world with what spawning reads and writes: the
// player's components, the user cache, bans, lockdown and the skin tables.
// A tick runs the connection system, hands the test's spawn requests to the
// spectators, runs the spawn system and maintains the world.
#include <tuple>
#include <unordered_map>

#include "entities/player.h"
#include "modules/admin/components.h"
#include "modules/appearance/components.h"
#include "modules/authentication/components.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/systems/network_spawn.h"
#include "modules/network/connections/connections_fixture.h"
#include "support/test_ticket.h"

namespace velmoran::modules::network::testing {

inline constexpr std::string_view kSecret = "abcdefghijklmnopqrstuvwx";

inline Config spawn_settings(bool search_free_position = false) {
  return Config::from_json_text(fmt::format(
                                    R"({{"network": {{"shared_secret": "{}", "frame_mask": 90}},
                                        "server": {{"max_nickname_length": 16}},
                                        "spawning": {{"search_free_position": {}}}}})",
                                    kSecret, search_free_position))
      .value();
}

struct SpawnFixture : ConnectionsFixture {
  NetworkSpawnSystem spawn{spawn_settings()};
  std::unordered_map<ecs::Entity, protos::Spawn> requests;

  SpawnFixture() {
    entities::PlayerBundle bundle;
    std::apply([&](auto&... c) { (world.register_component<std::decay_t<decltype(c)>>(), ...); }, bundle.components());
    world.register_component<authentication::AuthenticationComponent>();
    world.register_component<authentication::BadgeComponent>();
    world.insert_resource(spawn_settings());
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(admin::BanList{});
    world.insert_resource(admin::Lockdown{});
    world.insert_resource(teams::TeamManager{});
    world.insert_resource(ecs::EventChannel<PlayerSpawnedEvent>{});
    world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{});
    appearance::Skins skins;
    skins.entries[0] = {false, false, false, 0};
    skins.entries[4] = {false, false, false, 4};
    world.insert_resource(std::move(skins));
    world.insert_resource(appearance::WeaponSkins{});
    info->connections_limit = 10;
    set_up();
    spawn.setup(world);
  }

  // A request that answers the spectator's integrity challenge.
  protos::Spawn request_for(ecs::Entity spectator, std::string nickname = "Bob") {
    protos::Spawn spawn;
    spawn.nickname = std::move(nickname);
    spawn.skin_idx = 4;
    spawn.spawn_code = velmoran::testing::test_spawn_code(kSecret, network(spectator).integrity_request);
    return spawn;
  }

  // Signs the entity in as `user_id` (premium, so subscribed), as a granted login does.
  void sign_in(ecs::Entity e, const std::string& user_id, bool subscribed = true) {
    backend::UserData user;
    user.id = user_id;
    user.session_token = "token-" + user_id;
    user.level = 7;
    if (subscribed) user.premium_expire_date = backend::UtcTime{4'000'000'000, 0};
    authentication::auth_cache_insert(world.fetch_mut<authentication::AuthCache>(), user, e);
    (void)world.write<authentication::AuthenticationComponent>().insert(e, {user_id});
  }

  authentication::CachedUser* cached(const std::string& user_id) {
    return authentication::user_cache_lookup(world.fetch_mut<authentication::AuthCache>(), user_id);
  }

  void tick_spawn(double delta = 0.05) {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = delta;
    time.total += delta;
    system.run(world);
    for (auto& [e, request] : requests) {
      if (NetworkComponent* n = world.get_mut<NetworkComponent>(e)) n->received.push_back(protos::make_message(request));
    }
    requests.clear();
    spawn.run(world);
    world.maintain();
  }

  // The one player entity holding this id, if any.
  std::optional<ecs::Entity> entity_with_id(std::uint64_t id) {
    std::optional<ecs::Entity> found;
    for (auto [e, i] : ecs::join(world.entities(), world.read<id::IdComponent>())) {
      if (i.id == id) found = e;
    }
    return found;
  }

  bool is_player(ecs::Entity e) {
    const auto* type = world.get<entities::EntityTypeComponent>(e);
    return type != nullptr && type->kind == entities::EntityType::Player;
  }

  // The types of the messages queued for the entity, in order.
  std::vector<MessageType> queued_types(ecs::Entity e) {
    std::vector<MessageType> out;
    for (const auto& m : network(e).outgoing) out.push_back(m.type);
    return out;
  }
};

}  // namespace velmoran::modules::network::testing
