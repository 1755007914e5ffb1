#include "modules/network/systems/limit_private_players.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::network {
namespace {

std::size_t random_index(std::size_t count) {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator);
}

}  // namespace

void LimitPrivatePlayersSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Without the server information (no connection intake in this world)
    // there is no limit to compare with.
    const auto* shared = world.try_fetch<SharedServerInfo>();
    if (!shared || !shared->info) return;
    const std::size_t limit = shared->info->connections_limit;

    auto& healths = world.write<health::HealthComponent>();
    players_.clear();
    // Every player carries a NetworkComponent (the player bundle has one and
    // nothing takes it away), so its few bits narrow the walk from every
    // entity with health (trees, stones, ...) to the clients: the same
    // players in the same order.
    ecs::join(world.entities(), world.read<entities::EntityTypeComponent>(), std::as_const(healths),
              world.read<NetworkComponent>().mask())
        .each([&](ecs::Entity entity, const entities::EntityTypeComponent& type, const health::HealthComponent&,
                std::uint32_t) {
          if (type.kind == entities::EntityType::Player) players_.push_back(entity);
        });
    if (players_.size() <= limit) return;

    health::HealthComponent& chosen = *healths.get_mut(players_[random_index(players_.size())]);
    chosen.health.is_setted = true;
    chosen.health.dirty = true;
    chosen.health.value += chosen.max_health.value;
    if (chosen.health.value > chosen.max_health.value) chosen.health.value = chosen.max_health.value;
  });
}

}  // namespace velmoran::modules::network
