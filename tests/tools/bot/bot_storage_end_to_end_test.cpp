// Containers as a player meets them: a free chest north of the spawn opens
// for any player, and a repair box beside it mends the sword a bot wore down
// on a tree, showing its work on the box's progress bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "modules/inventory/item_kinds.h"
#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::storage_cases {
namespace {

using namespace e2e;
using entities::EntityType;

// The spawn point stands at (87.04, 35.84); the free chest 2.56 units north
// of it, the repair box 2.56 west of the chest, the tree 2.56 west of the
// spawn (the map's y axis points down, the world's up).
constexpr std::pair<float, float> kFreeChestAt{87.04f, 38.40f};
constexpr std::pair<float, float> kRepairBoxAt{84.48f, 38.40f};
constexpr std::int32_t kSword = inventory::item::Sword;
constexpr std::int32_t kSwordDurability = 100;

class BotEndToEndStorage : public BotEndToEndOneSpawnPoint {
 protected:
  // A sword crafted from nothing, and a repair box that gives back one point
  // of its durability every half second (one percent of 100).
  std::string override_settings() const override {
    return R"({
      "spawning": {"search_free_position": false},
      "items": {"sword": {"item_type": "sword", "stack": 1, "weight": 1.0, "durability": 100,
                          "item_action": {"type": "meleeweapon", "hand_type": "onehanded", "distance": 1.0,
                                          "ai_distance_mul": 1.0, "stamina": 1.0, "pre_timeout": 0.1,
                                          "post_timeout": 0.1, "attack_angle": 90.0, "damage": 1.0, "power": 1.0,
                                          "push": 0.0, "redirect": false, "make_fire": false,
                                          "ignore_shield_chance": 0.0, "dodge": 0.0, "tag": "melee",
                                          "weight": 0.0}}},
      "craft": {"sword": {"items": [], "count": 1}},
      "entities": {"repairbox": {"repair": {"timeout": 0.5, "speed": 1}}}
    })";
  }
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="901" name="test free chest" class="freechest" x="8704" y="8960"><point/></object>)"
                    R"(<object id="902" name="test repair box" class="repairbox" x="8448" y="8960"><point/></object>)"
                    R"(<object id="903" name="test tree" class="tree" x="8448" y="9344"><point/></object>)");
  }

  template <class Message>
  static void send(BotFleet& bots, int bot, const Message& message) {
    bots.send(bot, bots.session(bot).codec().encode_frame(message));
  }
};

// The containers, bags and trees a bot was told of, and every progress bar
// value of the boxes in the order it came.
struct SeenContainers {
  std::map<std::uint64_t, EntityType> kind;
  std::vector<std::uint64_t> bags;  // in the order they came into view
  std::map<std::uint64_t, std::vector<protos::ProgressBarComponentRepl>> bars;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* bar = component.as<protos::ProgressBarComponentRepl>()) bars[id].push_back(*bar);
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      if (const auto type = entities::entity_type_from_u16(static_cast<std::uint16_t>(add->type))) {
        kind[add->id] = *type;
        if (*type == EntityType::Bag) bags.push_back(add->id);
      }
      components(add->id, add->messages);
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
  }
  std::optional<std::uint64_t> nearest(EntityType type, const SeenWorld& seen, std::pair<float, float> to) const {
    std::optional<std::uint64_t> best;
    float best_gap = 0.0f;
    for (const auto& [id, k] : kind) {
      if (k != type || !seen.at.contains(id)) continue;
      const float gap = std::hypot(seen.at.at(id).first - to.first, seen.at.at(id).second - to.second);
      if (!best || gap < best_gap) {
        best = id;
        best_gap = gap;
      }
    }
    return best;
  }
};

// Steers the bot up to `target` without pressing anything until the
// interaction search offers that target, then presses interact (again every
// second) until the chest is opened. True when it opened in time.
bool walk_up_and_open(BotFleet& bots, int bot, const SeenWorld& seen, std::uint64_t me, std::uint64_t target,
                      std::chrono::milliseconds limit) {
  const auto& notices = bots.session(bot).notices();
  auto pressed_at = std::chrono::steady_clock::time_point{};
  const bool opened = bots.run_until([&] {
    for (const std::uint64_t chest : notices.opened_chests) {
      if (chest == target) return true;
    }
    if (!seen.at.contains(me) || !seen.at.contains(target)) return false;
    const auto [x, y] = seen.at.at(me);
    const auto [tx, ty] = seen.at.at(target);
    const float apart = std::hypot(tx - x, ty - y);
    BotSteering steering;
    steering.look = {tx - x, ty - y};
    if (apart > 1.3f) steering.move = {(tx - x) / apart, (ty - y) / apart};
    bots.session(bot).steer(steering);
    const bool offered = !notices.interact_targets.empty() && notices.interact_targets.back().target == target;
    const auto now = std::chrono::steady_clock::now();
    if (offered && now - pressed_at > 1s) {
      bots.send(bot, bots.session(bot).interact());
      pressed_at = now;
    }
    return false;
  }, limit);
  bots.session(bot).steer(BotSteering{});
  return opened;
}

TEST_F(BotEndToEndStorage, AnyPlayerOpensTheFreeChest) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 111, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenContainers containers;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    containers.see(m, codec);
  };
  bots.session(bot).steer(BotSteering{});
  std::uint64_t me = 0;
  std::optional<std::uint64_t> chest;
  ASSERT_TRUE(bots.run_until([&] {
    me = bots.session(bot).own_id().value_or(0);
    chest = containers.nearest(EntityType::FreeChest, seen, kFreeChestAt);
    return bots.session(bot).spawned() && seen.at.contains(me) && chest;
  }, 30s)) << log();
  EXPECT_LT(std::hypot(seen.at.at(*chest).first - kFreeChestAt.first, seen.at.at(*chest).second - kFreeChestAt.second),
            0.5f);
  ASSERT_TRUE(walk_up_and_open(bots, bot, seen, me, *chest, 30s)) << log();
  // The chest's bag comes into the opener's view.
  EXPECT_TRUE(bots.run_until([&] { return !containers.bags.empty(); }, 10s)) << log();
}

TEST_F(BotEndToEndStorage, ASwordWornOnATreeMendsInARepairBox) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 112, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenContainers containers;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    containers.see(m, codec);
  };
  bots.session(bot).steer(BotSteering{});
  const InventoryView& held = bots.session(bot).inventory();
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    me = bots.session(bot).own_id().value_or(0);
    return bots.session(bot).spawned() && seen.at.contains(me) && !held.grid_messages.empty() &&
           containers.nearest(EntityType::RepairBox, seen, kRepairBoxAt) &&
           containers.nearest(EntityType::Tree, seen, {84.48f, 34.56f});
  }, 30s)) << log();
  const std::uint64_t box = *containers.nearest(EntityType::RepairBox, seen, kRepairBoxAt);
  const std::uint64_t tree = *containers.nearest(EntityType::Tree, seen, {84.48f, 34.56f});

  // A sword from nothing, into the first slot, which is the one in hand.
  protos::InputCraftRequest craft;
  craft.id = 1;
  craft.item_type = kSword;
  craft.count = 1;
  send(bots, bot, craft);
  const auto sword_slot = [&]() -> std::optional<std::int32_t> {
    for (std::size_t i = 0; i < held.grid.size(); ++i) {
      if (held.grid[i].type == kSword) return static_cast<std::int32_t>(i);
    }
    return std::nullopt;
  };
  ASSERT_TRUE(bots.run_until([&] { return sword_slot().has_value(); }, 10s)) << log();
  const std::int32_t slot = *sword_slot();
  EXPECT_EQ(held.grid[slot].durability, kSwordDurability);
  protos::InputSelectInventoryMessage select;
  select.index = slot;
  send(bots, bot, select);

  // Every blow on the tree costs the sword a point.
  ASSERT_TRUE(walk_up_and_punch(bots, bot, seen, me, tree, [&] { return held.grid[slot].durability <= 95; }, 60s))
      << "durability " << held.grid[slot].durability << "\n" << log();
  bots.session(bot).steer(BotSteering{});
  const std::int32_t worn = held.grid[slot].durability;
  ASSERT_GT(worn, 0);

  ASSERT_TRUE(walk_up_and_open(bots, bot, seen, me, box, 30s)) << log();
  ASSERT_TRUE(bots.run_until([&] { return !containers.bags.empty(); }, 10s)) << log();
  const std::uint64_t bag = containers.bags.back();
  protos::InputPutItemToBag put;
  put.id = bag;
  put.index = slot;
  send(bots, bot, put);
  ASSERT_TRUE(bots.run_until([&] { return held.grid[slot].type != kSword; }, 10s)) << "the sword went into the box";

  // The box's bar shows the sword's state with its rate: one point of 100
  // per half second.
  std::optional<protos::ProgressBarComponentRepl> working;
  ASSERT_TRUE(bots.run_until([&] {
    for (const auto& bar : containers.bars[box]) {
      if (bar.progress && bar.progress->value > 0.0f && bar.speed && bar.speed->value > 0.0f) working = bar;
    }
    return working.has_value();
  }, 20s)) << containers.bars[box].size() << " bar messages\n" << log();
  EXPECT_GT(working->progress->value, worn / 100.0f);
  EXPECT_LT(working->progress->value, 1.0f);
  EXPECT_NEAR(working->speed->value, 0.02f, 1e-4f);
  ASSERT_TRUE(working->elapsed.has_value());
  const bool shows_sword = std::any_of(containers.bars[box].begin(), containers.bars[box].end(), [](const auto& bar) {
    return bar.image && bar.image->value == "sword";
  });
  EXPECT_TRUE(shows_sword);

  // Once the sword is whole again the bar stops; taken back, the sword is
  // as good as new.
  ASSERT_TRUE(bots.run_until([&] {
    const auto& told = containers.bars[box];
    return !told.empty() && told.back().speed && told.back().speed->value == 0.0f && told.back().progress &&
           told.back().progress->value == 0.0f;
  }, 20s)) << log();
  protos::InputGetItemFromBag take;
  take.id = bag;
  take.index = 0;
  send(bots, bot, take);
  ASSERT_TRUE(bots.run_until([&] { return sword_slot().has_value(); }, 10s)) << log();
  EXPECT_EQ(held.grid[*sword_slot()].durability, kSwordDurability);
}

}  // namespace
}  // namespace velmoran::bot::storage_cases
