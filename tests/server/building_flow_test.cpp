// Buildings of the bundled build settings end to end: a player builds its
// circle of return and a charm of return takes it home from far away, and a
// player's private chest keeps what was put into it across a restart of the
// server over the same store. Players of the server's own world (bundled
// settings and map) connect over loopback WebSocket and are stepped through
// the real game loop; each check reads what the clients are really sent.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend_client/local_store.h"
#include "modules/inventory/chest.h"
#include "modules/inventory/components.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "play_flow.h"

namespace velmoran::server::building_flow_test_cases {
namespace {

namespace inv = modules::inventory;
using play_flow::PlayFlow;

// A player far from its own circle of return uses a charm of return: after
// the charm's wind-up it stands on the circle (its client sees it there) and
// the charm is used up. A player without a circle of its own keeps its charm
// and its place: the map's circle belongs to nobody.
TEST_F(PlayFlow, ACharmOfReturnTakesItsUserToTheCircleItBuilt) {
  auto home = enter("return-builder");
  auto stray = enter("return-stray");
  ASSERT_TRUE(home->id && stray->id);
  const std::vector<Player*> both{home.get(), stray.get()};
  ASSERT_TRUE(give(*home, inv::item::Rock, 20));
  ASSERT_TRUE(give(*home, inv::item::GoldOre, 2));
  const auto circle = build_beside(*home, EntityType::CircleOfReturn);
  ASSERT_TRUE(circle) << "the circle of return is built";
  EXPECT_EQ(told_count(home->heard, inv::item::Rock), 0) << "paid for";
  const Vec2 circle_at = position_of(circle->entity);

  const Vec2 start = position_of(home->entity);
  place(*home, {start.x + 25.0f, start.y + 10.0f});
  place(*stray, {start.x + 25.0f, start.y - 10.0f});
  const std::optional<std::int32_t> charm = give(*home, inv::item::CharmOfReturn, 1);
  const std::optional<std::int32_t> stray_charm = give(*stray, inv::item::CharmOfReturn, 1);
  ASSERT_TRUE(charm && stray_charm);
  const Vec2 stray_at = position_of(stray->entity);
  use_slot(*home, *charm);
  use_slot(*stray, *stray_charm);
  ASSERT_TRUE(run_until(both, [&] { return distance(position_of(home->entity), circle_at) < 0.5f; }, 200))
      << "home after the wind-up";
  run(both, 40);
  EXPECT_EQ(told_count(home->heard, inv::item::CharmOfReturn), 0) << "the charm is used up";
  const auto seen = component_about<protos::TransformComponentRepl>(home->heard, home->id);
  ASSERT_FALSE(seen.empty());
  ASSERT_EQ(seen.back().position.size(), 2u);
  EXPECT_LT(distance(Vec2{seen.back().position[0], seen.back().position[1]}, circle_at), 0.5f)
      << "the client sees itself on its circle";

  EXPECT_EQ(told_count(stray->heard, inv::item::CharmOfReturn), 1) << "nothing to return to: the charm stays";
  // Not taken anywhere (a body met where it was put may have pushed it a little).
  EXPECT_LT(distance(position_of(stray->entity), stray_at), 3.0f);
}

class PrivateChestFlow : public PlayFlow {
 protected:
  // Builds a private chest beside the player and opens it: the chest's bag id.
  std::optional<std::uint64_t> build_and_open(Player& player) {
    EXPECT_TRUE(give(player, inv::item::Log, 30));
    EXPECT_TRUE(give(player, inv::item::Rock, 10));
    const auto chest = build_beside(player, EntityType::PrivateChest);
    if (!chest) return std::nullopt;
    const std::uint64_t chest_id = id_of(chest->entity);
    // The search offers what is within reach: stand beside the chest.
    place(player, position_of(chest->entity) + chest->side * -1.2f);
    if (!run_until({&player}, [&] { return offered(player, chest_id, 5); })) return std::nullopt;
    send(player, protos::InputInteract{});
    const auto opened = [&] {
      for (const auto& notice : all_of<protos::RPCOpenChest>(player.heard)) {
        if (notice.id == chest_id) return true;
      }
      return false;
    };
    if (!run_until({&player}, opened)) return std::nullopt;
    std::lock_guard lock(game_->world->lock);
    const ecs::World& w = game_->world->world;
    return w.get<modules::id::IdComponent>(w.get<inv::ChestComponent>(chest->entity)->bag)->id;
  }

  // The last grid of the bag its opener was told: slot -> (kind, count).
  // Nothing until the bag came with its slots.
  std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> told_bag(const Player& player,
                                                                           std::uint64_t bag) const {
    const auto grids = component_about<protos::BagComponentRepl>(player.heard, bag);
    if (grids.empty() || grids.back().grid.empty() || grids.back().grid[0] == 0) return std::nullopt;
    const auto& grid = grids.back().grid;
    std::vector<std::pair<std::int32_t, std::int32_t>> slots(static_cast<std::size_t>(grid[0]), {0, 0});
    // The slot count, then index, count, kind and durability per slot.
    for (std::size_t at = 1; at + 3 < grid.size(); at += 4) {
      const auto index = static_cast<std::size_t>(grid[at]);
      if (index < slots.size()) slots[index] = {grid[at + 2], grid[at + 1]};
    }
    return slots;
  }
};

// A signed-in player builds a private chest, opens it (its storage bag of 30
// slots comes from the store) and puts seven arrows in; the store keeps the
// bag. The server restarts over the same store; the player comes back,
// builds a private chest again, opens it and finds the seven arrows.
TEST_F(PrivateChestFlow, APrivateChestKeepsItsItemsAcrossARestart) {
  {
    auto keeper = enter("chest-keeper");
    ASSERT_TRUE(keeper->id);
    const std::optional<std::uint64_t> bag = build_and_open(*keeper);
    ASSERT_TRUE(bag) << "the private chest is built and opens";
    ASSERT_TRUE(wait_until({keeper.get()}, [&] { return told_bag(*keeper, *bag).has_value(); }))
        << "the storage bag comes with its slots";
    EXPECT_EQ(told_bag(*keeper, *bag)->size(), 30u);
    const std::optional<std::int32_t> slot = give(*keeper, inv::item::Arrow, 7);
    ASSERT_TRUE(slot);
    protos::InputPutItemToBag put;
    put.id = *bag;
    put.index = *slot;
    send(*keeper, put);
    const std::pair<std::int32_t, std::int32_t> arrows{inv::item::Arrow, 7};
    ASSERT_TRUE(wait_until({keeper.get()}, [&] {
      const auto held = told_bag(*keeper, *bag);
      return held && held->front() == arrows;
    })) << "the arrows are in the bag";
    EXPECT_EQ(told_count(keeper->heard, inv::item::Arrow), 0);

    auto store = open_store();
    ASSERT_TRUE(store.has_value()) << store.error();
    ASSERT_TRUE(wait_until({keeper.get()}, [&] {
      return backend::local_store_get(**store, "entity:chest-keeper:storage_chest").has_value();
    })) << "the store keeps the bag";
  }

  restart_world();
  auto back = enter("chest-keeper");
  ASSERT_TRUE(back->id);
  const std::optional<std::uint64_t> bag = build_and_open(*back);
  ASSERT_TRUE(bag) << "a new private chest is built and opens";
  ASSERT_TRUE(wait_until({back.get()}, [&] { return told_bag(*back, *bag).has_value(); }))
      << "the storage bag comes with its slots";
  EXPECT_EQ(told_bag(*back, *bag)->front(), (std::pair<std::int32_t, std::int32_t>{inv::item::Arrow, 7}))
      << "the arrows are still there";
}

}  // namespace
}  // namespace velmoran::server::building_flow_test_cases
