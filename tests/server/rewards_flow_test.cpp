// Rewards end to end, for an account whose player has left by the time they
// arrive: the real repository worker and local store of the server's own
// world, with a remote repository that hands out the account's rewards once,
// held until the player is gone. The store keeps what the account could not
// take, also across a restart, and its next spawn gets it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <variant>

#include "connection_flow.h"
#include "interaction_flow.h"
#include "modules/authentication/repository.h"
#include "modules/inventory/components.h"

namespace velmoran::server::rewards_flow_test_cases {
namespace {

namespace auth = modules::authentication;
namespace inv = modules::inventory;

constexpr const char* kUser = "away-user";

class RewardsFlow : public interaction_flow::InteractionFlow {
 protected:
  // The account's first TakeRewards is answered with five logs and a quest of
  // three rocks once the test lets it go; everything else is the store's.
  auth::RepositoryHandler repository_handler() override {
    return [release = release_, served = served_](backend::SqliteLocalClient& client,
                                                  const auth::RepositoryRequest& request,
                                                  bool may_retry) -> auth::RepositoryResult {
      const auto* take = std::get_if<auth::request::TakeRewards>(&request);
      if (take != nullptr && take->uid == kUser && !served->exchange(true)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release->load() && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::vector<auth::Reward> rewards = {
            {kUser, "item", "[" + std::to_string(inv::item::Log) + ", 5]"},
            {kUser, "quest", R"({"rock": 3})"},
        };
        return auth::RepositoryResponse(
            auth::response::Rewards{auth::Outcome<std::vector<auth::Reward>>::done(rewards), take->entity});
      }
      return auth::handle_repository_request(client, request, may_retry);
    };
  }

  std::int64_t held_in(const ecs::World& w, ecs::Entity player, inv::ItemType kind) {
    const auto* inventory = w.get<inv::InventoryComponent>(player);
    if (inventory == nullptr) return -1;
    std::int64_t total = 0;
    for (const auto& slot : inventory->grid.slots) {
      if (slot.stack && slot.stack->kind() == kind) total += static_cast<std::int64_t>(slot.stack->count);
    }
    return total;
  }

  std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> served_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(RewardsFlow, RewardsThatFindThePlayerGoneArriveAtItsNextSpawnAlsoAfterARestart) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "same run");
    release_->store(false);
    served_->store(false);
    auto first = enter(kUser);
    ASSERT_TRUE(first->id);
    const std::int64_t logs = [&] {
      std::lock_guard lock(game_->world->lock);
      return held_in(game_->world->world, first->entity, inv::item::Log);
    }();

    // The player leaves while its rewards are on their way.
    {
      std::lock_guard lock(game_->world->lock);
      game_->world->world.fetch_mut<ecs::EventChannel<modules::network::KickEvent>>().write(
          modules::network::kick(first->entity, "By Administrator"));
    }
    ASSERT_TRUE(tick_until([&](ecs::World& w) { return !w.is_alive(first->entity); }));
    first.reset();
    release_->store(true);
    const auto store = open_store();
    ASSERT_TRUE(store.has_value()) << store.error();
    const std::string kept_key = std::string("entity:") + kUser + ":kept_rewards";
    ASSERT_TRUE(tick_until([&](ecs::World&) { return backend::local_store_get(**store, kept_key).has_value(); }))
        << "the store keeps them";

    if (restart) restart_world();
    auto next = enter(kUser);
    ASSERT_TRUE(next->id);
    EXPECT_TRUE(tick_until([&](ecs::World& w) {
      return held_in(w, next->entity, inv::item::Log) == logs + 5 && held_in(w, next->entity, inv::item::Rock) >= 3;
    })) << "the next spawn gets the items and the quest's items";
    EXPECT_FALSE(backend::local_store_get(**store, kept_key).has_value()) << "handed out once";

    std::lock_guard lock(game_->world->lock);
    game_->world->world.fetch_mut<ecs::EventChannel<modules::network::KickEvent>>().write(
        modules::network::kick(next->entity, "By Administrator"));
  }
}

}  // namespace
}  // namespace velmoran::server::rewards_flow_test_cases
