#pragma once
// What the pipelines read of a player's account: its cached record (unlocks,
// coins), through the player's user link and the user cache.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "backend_client/user_data.h"
#include "core/ecs/entity.h"
#include "core/ecs/try_read.h"
#include "core/ecs/world.h"
#include "backend_client/account_operations.h"
#include "modules/authentication/components.h"
#include "modules/authentication/repository_queue.h"
#include "modules/crafting/pipeline.h"

namespace velmoran::modules::crafting {

class AccountsView {
 public:
  explicit AccountsView(ecs::World& world)
      : links_(ecs::try_read<authentication::AuthenticationComponent>(world)),
        cache_(world.try_fetch_mut<authentication::AuthCache>()) {}

  // The player's cached user, or nothing for a player that is not signed in.
  authentication::CachedUser* user(ecs::Entity player) const {
    if (links_ == nullptr || cache_ == nullptr) return nullptr;
    const auto* link = links_->get(player);
    if (link == nullptr) return nullptr;
    const auto found = cache_->users.find(link->user_id);
    return found == cache_->users.end() ? nullptr : &found->second;
  }

  const backend::UserData* account(ecs::Entity player) const {
    const authentication::CachedUser* cached = user(player);
    return cached == nullptr ? nullptr : &cached->data;
  }

  // The signed-in player's coins; 0 for a player that is not signed in.
  std::int32_t coins(ecs::Entity player) const {
    const backend::UserData* data = account(player);
    return data == nullptr ? 0 : data->coins;
  }

  // True when the player's account lists the code among `list` of its record.
  bool has_unlocked(ecs::Entity player, std::vector<std::int32_t> backend::UserData::*list, std::int32_t code) const {
    const backend::UserData* data = account(player);
    if (data == nullptr) return false;
    const auto& codes = data->*list;
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }

  // A coin total the repository reports for the user: kept unless the cache
  // already holds a newer one.
  void apply_coins(const std::string& user_id, const authentication::CoinsValue& coins) const {
    if (cache_ == nullptr) return;
    const auto found = cache_->users.find(user_id);
    if (found == cache_->users.end() || coins.coins_age < found->second.data.coins_age) return;
    found->second.data.coins = coins.coins;
    found->second.data.coins_age = coins.coins_age;
    found->second.coins_changed = true;
  }

  // Gives back coins a transaction took for something that could not be
  // handed over, through the account store's coin change (+amount). `charged`
  // is the total the store reported after taking them; the cache keeps it
  // raised by the refund, which is what the store holds once the change is
  // applied. The change waits in `backlog` while the queue is full, and
  // carries an operation id of its own, so it is applied once. False, and
  // `charged` kept, when the change can never be sent (no or a closed queue).
  bool refund(authentication::RepositoryBacklog& backlog, const authentication::RepositoryChannel* channel,
              const std::string& user_id, ecs::Entity entity, std::int32_t amount,
              const authentication::CoinsValue& charged) const {
    std::string session_token;
    if (cache_ != nullptr) {
      if (const auto found = cache_->users.find(user_id); found != cache_->users.end()) {
        session_token = found->second.data.session_token;
      }
    }
    const bool sent =
        channel != nullptr &&
        backlog.send(channel->sender, authentication::request::ChangeCoins{user_id, std::move(session_token), entity,
                                                                           amount, false, backend::new_operation_id()}) !=
            authentication::SendStatus::closed;
    if (!sent) {
      apply_coins(user_id, charged);
      return false;
    }
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    const std::int64_t total = std::min<std::int64_t>(std::int64_t{charged.coins} + amount, kMost);
    apply_coins(user_id, authentication::CoinsValue{static_cast<std::int32_t>(total), charged.coins_age});
    return true;
  }

 private:
  const ecs::Storage<authentication::AuthenticationComponent>* links_;
  authentication::AuthCache* cache_;
};

}  // namespace velmoran::modules::crafting
