#include "modules/coins/systems/coins.h"

#include <string>
#include <utility>

#include "core/gameworld/system_registry.h"
#include "modules/authentication/user_cache.h"
#include "modules/network/protos/main.msg.h"
#include "utils/log.h"

namespace velmoran::modules::coins {

using authentication::AuthCache;
using authentication::CachedUser;

void CoinsSystem::setup(ecs::World& world) {
  logins_ = world.fetch_mut<ecs::EventChannel<authentication::AuthorizedEvent>>().register_reader();
}

void CoinsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!logins_) setup(world);
    for (const auto& login : world.fetch<ecs::EventChannel<authentication::AuthorizedEvent>>().read(*logins_)) {
      notify_set_.add(login.entity.index);
    }

    auto& cache = world.fetch_mut<AuthCache>();
    if (!cache.users.empty()) {
      for (const auto& answer : world.fetch<authentication::ResponseQueue>().answers) {
        const auto* changed = std::get_if<authentication::response::CoinsChanged>(&answer);
        if (changed == nullptr || !changed->coins.is_done()) continue;
        CachedUser* user = authentication::user_cache_lookup(cache, changed->uid);
        if (user == nullptr) continue;
        const auto& value = changed->coins.value;
        // An answer older than the cached balance, or one that changes
        // nothing, is stale.
        if (value.coins_age < user->data.coins_age || value.coins == user->data.coins) continue;
        user->data.coins = value.coins;
        user->data.coins_age = value.coins_age;
        user->pending_coin_changes.emplace_back(changed->entity, value.coins);
        user->coins_changed = true;
      }
    }

    auto& analytics = world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>();
    for (auto& [id, user] : cache.users) {
      for (const auto& [entity, coins] : user.pending_coin_changes) {
        analytics.write(accounts::AnalyticsEvent{entity, std::nullopt, {{"coins", std::to_string(coins)}}});
      }
      user.pending_coin_changes.clear();
      if (!user.coins_changed) continue;
      user.coins_changed = false;
      for (const ecs::Entity entity : user.entities) {
        if (world.is_alive(entity)) {
          notify_set_.add(entity.index);
        } else {
          VLOG_WARN(kCoinsLogTarget, "[COINS] Dead entity in UserCache");
        }
      }
    }

    if (notify_set_.empty()) return;
    authentication::UserCache users = authentication::UserCache::of(world);
    auto& networks = world.write<network::NetworkComponent>();
    notify_set_.for_each([&](std::uint32_t index) {
      const ecs::Entity entity = world.entities().at(index);
      if (!world.is_alive(entity) || users.links.get_index(index) == nullptr) return;
      network::NetworkComponent* network = networks.get_mut(entity);
      if (network == nullptr) return;
      const CachedUser& user = authentication::user_cache_get_dense(users, index);
      protos::CoinsUpdated message;
      message.coins = user.data.coins;
      network::queue_message(*network, std::move(message));
    });
    notify_set_.clear();
  });
}

}  // namespace velmoran::modules::coins
