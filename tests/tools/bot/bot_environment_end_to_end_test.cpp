// The world's environment as a game client lives it: a bot that walks off
// the map's west edge is told at once that it is outside and is hit once per
// border timeout until it walks back in; an item it drops vanishes after its
// lifetime with a single death notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

// A player's health once level 1 is applied (100 + 2), and the border's hit, a tenth of it.
constexpr float kLevelOneHealth = 102.0f;
constexpr float kBorderHit = kLevelOneHealth / 10.0f;

using namespace e2e;
using Clock = std::chrono::steady_clock;

// One spawn point 2.56 units from the west edge, whose wall is taken down;
// a border hit of 10 % every second; rocks crafted from nothing; lying items
// that last two seconds.
class BotEndToEndEnvironment : public BotEndToEndOneSpawnPoint {
 protected:
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false},
               "borders": {"damage_timeout": 1.0, "damage_percent": 0.1},
               "items": {"rock": {"stack": 100, "weight": 1.0, "item_type": "rock", "item_action": {"type": "none"}}},
               "craft": {"rock": {"items": [], "count": 5}},
               "entities": {"item": {"lifetime": 2.0}}})";
  }
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    std::string text = read_map();
    const std::regex west_wall(R"re(<object id="10" name="west edge" class="collider"[^>]*/>\s*)re");
    ASSERT_TRUE(std::regex_search(text, west_wall));
    text = std::regex_replace(text, west_wall, "");
    const std::string spawn = R"(name="spawn 1" class="spawnpoint" x="8704" y="9216")";
    const auto at = text.find(spawn);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, spawn.size(), R"(name="spawn 1" class="spawnpoint" x="256" y="9216")");
    write_map(text);
  }
};

// What the bot is told of its own place, border flag and health, with when.
struct OwnState {
  std::uint64_t me = 0;
  std::optional<float> x;
  std::optional<Clock::time_point> first_outside;  // the first position at x <= 0
  std::vector<std::pair<Clock::time_point, bool>> flags;
  std::vector<std::pair<Clock::time_point, float>> health;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    if (const auto* border = m.as<protos::BorderControllerComponentRepl>(); border && border->is_in_borders) {
      flags.emplace_back(Clock::now(), border->is_in_borders->value);
    }
    auto components = [&](std::uint64_t id, const auto& elements) {
      if (id != me || me == 0) return;
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->position.size() == 2) {
          x = t->position[0];
          if (*x <= 0.0f && !first_outside) first_outside = Clock::now();
        }
        if (const auto* h = component.as<protos::HealthComponentRepl>(); h && h->health) {
          health.emplace_back(Clock::now(), h->health->value);
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) components(add->id, add->messages);
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
  }

  // The health drops reported from `since` on: when, and by how much.
  std::vector<std::pair<Clock::time_point, float>> drops_since(Clock::time_point since) const {
    std::vector<std::pair<Clock::time_point, float>> drops;
    for (std::size_t i = 1; i < health.size(); ++i) {
      if (health[i].first >= since && health[i].second < health[i - 1].second) {
        drops.emplace_back(health[i].first, health[i - 1].second - health[i].second);
      }
    }
    return drops;
  }
};

TEST_F(BotEndToEndEnvironment, ABotOutsideTheMapEdgeIsFlaggedAtOnceAndHitPerTimeoutUntilItWalksBack) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 81, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  OwnState own;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    if (bots.session(bot).spawned()) own.me = bots.session(bot).own_id().value_or(0);
    own.see(m, codec);
  };
  bots.session(bot).steer(BotSteering{});
  ASSERT_TRUE(bots.run_until([&] { return own.x.has_value() && !own.flags.empty(); }, 30s)) << log();
  EXPECT_TRUE(own.flags.back().second) << "spawned inside";
  EXPECT_GT(*own.x, 0.0f);

  // West, until the border flag turns.
  bots.session(bot).steer(BotSteering{.move = {-1.0f, 0.0f}});
  ASSERT_TRUE(bots.run_until([&] { return !own.flags.back().second; }, 10s))
      << "x " << own.x.value_or(0.0f) << "\n" << log();
  bots.session(bot).steer(BotSteering{});
  const Clock::time_point flagged = own.flags.back().first;
  ASSERT_TRUE(own.first_outside.has_value());
  // The flag follows the move out within the tick's replication.
  EXPECT_LT(flagged - *own.first_outside, 500ms);
  // Level 1 has raised the maximum health from 100 to 102.
  EXPECT_TRUE(own.health.empty() || own.health.back().second == kLevelOneHealth);

  // Outside for 3.5 s: the first hit a full second after the exit, then one
  // a second, a tenth of the maximum each.
  bots.run_until([] { return false; }, 3500ms);
  const auto hits = own.drops_since(flagged);
  EXPECT_GE(hits.size(), 2u);
  EXPECT_LE(hits.size(), 4u);
  ASSERT_FALSE(hits.empty()) << log();
  EXPECT_GE(hits.front().first - flagged, 800ms);
  for (const auto& [when, amount] : hits) EXPECT_NEAR(amount, kBorderHit, 1e-3f);

  // Back east until inside again, then no more hits.
  bots.session(bot).steer(BotSteering{.move = {1.0f, 0.0f}});
  ASSERT_TRUE(bots.run_until([&] { return own.flags.back().second; }, 10s)) << log();
  bots.run_until([] { return false; }, 300ms);
  bots.session(bot).steer(BotSteering{});
  const Clock::time_point back = Clock::now();
  bots.run_until([] { return false; }, 2500ms);
  // The border's hits are a tenth of the maximum each; other harm (a creature that finds the bot
  // near the edge) may still come.
  const auto later = own.drops_since(back);
  EXPECT_TRUE(std::none_of(later.begin(), later.end(), [](const auto& hit) { return std::abs(hit.second - kBorderHit) < 1e-3f; }))
      << later.size() << " drops after the way back in";
  EXPECT_GT(own.x.value_or(0.0f), 0.0f);
  EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
}

TEST_F(BotEndToEndEnvironment, ADroppedItemVanishesAfterItsLifetimeWithOneDeathNotice) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 82, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  std::optional<std::uint64_t> item;
  std::optional<Clock::time_point> seen_at;
  std::vector<std::pair<Clock::time_point, std::uint64_t>> deaths;
  std::vector<std::uint64_t> removed;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    if (const auto* add = m.as<protos::ReplicateAdd>();
        add && add->type == entities::entity_type_code(entities::EntityType::Item) && !item) {
      item = add->id;
      seen_at = Clock::now();
    }
    if (const auto* death = m.as<protos::RPCObjectDeath>()) deaths.emplace_back(Clock::now(), death->id);
    if (const auto* remove = m.as<protos::ReplicateRemove>()) removed.push_back(remove->id);
  };
  bots.session(bot).steer(BotSteering{});
  const InventoryView& held = bots.session(bot).inventory();
  ASSERT_TRUE(bots.run_until([&] { return !held.grid_messages.empty() && held.active_index; }, 30s)) << log();

  // Five rocks crafted into slot 10, selected and dropped.
  protos::InputCraftRequest craft;
  craft.id = 1;
  craft.item_type = inventory::item::Rock;
  craft.count = 1;
  bots.send(bot, bots.session(bot).codec().encode_frame(craft));
  ASSERT_TRUE(bots.run_until([&] { return held.grid.size() > 10 && held.grid[10].count == 5; }, 10s)) << log();
  protos::InputSelectInventoryMessage select;
  select.index = 10;
  bots.send(bot, bots.session(bot).codec().encode_frame(select));
  bots.send(bot, bots.session(bot).codec().encode_frame(protos::InputDropCurrentItem{}));
  ASSERT_TRUE(bots.run_until([&] { return item.has_value(); }, 10s)) << log();

  // Two seconds on it is announced gone once, and leaves the view.
  ASSERT_TRUE(bots.run_until([&] { return !deaths.empty(); }, 10s)) << log();
  EXPECT_EQ(deaths.front().second, *item);
  EXPECT_GE(deaths.front().first - *seen_at, 1500ms);
  EXPECT_LE(deaths.front().first - *seen_at, 4000ms);
  ASSERT_TRUE(bots.run_until([&] {
    return std::find(removed.begin(), removed.end(), *item) != removed.end();
  }, 5s));
  bots.run_until([] { return false; }, 1500ms);
  EXPECT_EQ(std::count_if(deaths.begin(), deaths.end(), [&](const auto& d) { return d.second == *item; }), 1);
  EXPECT_FALSE(bots.result(bot).error.has_value()) << *bots.result(bot).error;
}

}  // namespace
}  // namespace velmoran::bot
