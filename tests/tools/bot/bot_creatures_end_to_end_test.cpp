// Creatures as a player meets them: markers on the map keep a pig and a
// spider alive; a bot sees the pig appear by its marker, walks up to the
// spider and is hunted, struck and hurt by it. A wolf standing on the map
// hunts and hurts a bot that comes near.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot {
namespace {

using namespace e2e;
using entities::EntityType;

// The spawn point stands at (87.04, 35.84) (the map's y axis points down,
// the world's up); the pig marker 5.12 units north of it, the spider marker
// 12.8 units east, beyond the spider's sight.
constexpr std::pair<float, float> kPigMarker{87.04f, 40.96f};
constexpr std::pair<float, float> kSpiderMarker{99.84f, 35.84f};

class BotEndToEndCreatures : public BotEndToEndOneSpawnPoint {
 protected:
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="901" name="test pigs" class="pigspawner" x="8704" y="8704"><point/></object>)"
                    R"(<object id="902" name="test spiders" class="spiderspawner" x="9984" y="9216"><point/></object>)");
  }
};

// The pigs and spiders a bot was told of and where it last saw each. Kept
// across the bot's change of id: what the spectator saw stays in the
// player's view without being added again.
struct SeenCreatures {
  std::set<std::uint64_t> pigs;
  std::set<std::uint64_t> spiders;
  std::map<std::uint64_t, std::pair<float, float>> at;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* t = component.as<protos::TransformComponentRepl>(); t && t->position.size() == 2) {
          at[id] = {t->position[0], t->position[1]};
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      if (add->type == entities::entity_type_code(EntityType::Pig)) pigs.insert(add->id);
      if (add->type == entities::entity_type_code(EntityType::Spider)) spiders.insert(add->id);
      if (pigs.contains(add->id) || spiders.contains(add->id)) components(add->id, add->messages);
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>(); update && at.contains(update->id)) {
      components(update->id, update->messages);
    }
  }
};

float gap(std::pair<float, float> a, std::pair<float, float> b) { return std::hypot(a.first - b.first, a.second - b.second); }

TEST_F(BotEndToEndCreatures, ABotSeesAPigAtItsMarkerAndASpiderHuntsAndHurtsIt) {
  BotFleet bots = fleet();
  const int walker = bots.add(identity(0), 62, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenCreatures kinds;
  bots.session(walker).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    kinds.see(m, codec);
  };
  bots.session(walker).steer(BotSteering{});
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    me = bots.session(walker).own_id().value_or(0);
    return bots.session(walker).spawned() && seen.at.contains(me);
  }, 30s)) << log();

  // The pig marker makes its pig on the spawner's first tick, next to itself.
  ASSERT_TRUE(bots.run_until([&] {
    for (const std::uint64_t pig : kinds.pigs) {
      if (kinds.at.contains(pig) && gap(kinds.at.at(pig), kPigMarker) < 16.0f) return true;
    }
    return false;
  }, 30s)) << log();

  // Walk towards the nearest spider until it strikes and the blow lands
  // (the first five seconds after the spawn no blow hurts).
  const auto nearest_spider = [&]() -> std::optional<std::uint64_t> {
    std::optional<std::uint64_t> best;
    float best_gap = std::numeric_limits<float>::max();
    for (const std::uint64_t spider : kinds.spiders) {
      if (!kinds.at.contains(spider)) continue;
      const float g = gap(kinds.at.at(spider), seen.at.at(me));
      if (g < best_gap) best = spider, best_gap = g;
    }
    return best;
  };
  const auto struck_by_spider = [&] {
    for (const auto& attack : seen.attacks) {
      if (kinds.spiders.contains(attack.id)) return true;
    }
    return false;
  };
  ASSERT_TRUE(bots.run_until([&] {
    const std::pair<float, float> self = seen.at.at(me);
    const std::optional<std::uint64_t> spider = nearest_spider();
    const std::pair<float, float> goal = spider ? kinds.at.at(*spider) : kSpiderMarker;
    const float dx = goal.first - self.first;
    const float dy = goal.second - self.second;
    const float d = std::max(std::hypot(dx, dy), 0.01f);
    BotSteering steering{.look = {dx, dy}};
    if (d > 1.0f) steering.move = {dx / d, dy / d};
    bots.session(walker).steer(steering);
    return struck_by_spider() && seen.health.contains(me) && seen.health.at(me) < 100.0f;
  }, 60s)) << log();
  for (const auto& attack : seen.attacks) {
    if (!kinds.spiders.contains(attack.id)) continue;
    EXPECT_EQ(attack.item_type, static_cast<std::uint32_t>(inventory::item::SpiderWeapon));
    EXPECT_EQ(attack.attack_type, 0u);
  }
}

// The wolf stands 10.24 units west of the spawn point, beyond its sight.
constexpr std::pair<float, float> kWolfPlace{76.8f, 35.84f};

class BotEndToEndWolf : public BotEndToEndOneSpawnPoint {
 protected:
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="903" name="test wolf" class="wolf" x="7680" y="9216"><point/></object>)");
  }
};

TEST_F(BotEndToEndWolf, AWolfOnTheMapAttacksABotThatComesNearAndItsHealthFalls) {
  BotFleet bots = fleet();
  const int walker = bots.add(identity(0), 63, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  std::set<std::uint64_t> wolves;
  bots.session(walker).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    if (const auto* add = m.as<protos::ReplicateAdd>();
        add && add->type == entities::entity_type_code(EntityType::Wolf)) {
      wolves.insert(add->id);
    }
  };
  bots.session(walker).steer(BotSteering{});
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    me = bots.session(walker).own_id().value_or(0);
    return bots.session(walker).spawned() && seen.at.contains(me) && seen.health.contains(me);
  }, 30s)) << log();
  const float full = seen.health.at(me);

  const auto struck_by_wolf = [&] {
    for (const auto& attack : seen.attacks) {
      if (wolves.contains(attack.id)) return true;
    }
    return false;
  };
  // Walk towards the wolf (where it was last seen, else where it stood)
  // until it has attacked and the bot's health has fallen.
  ASSERT_TRUE(bots.run_until([&] {
    std::pair<float, float> goal = kWolfPlace;
    for (const std::uint64_t wolf : wolves) {
      if (seen.at.contains(wolf)) goal = seen.at.at(wolf);
    }
    const std::pair<float, float> self = seen.at.at(me);
    const float dx = goal.first - self.first;
    const float dy = goal.second - self.second;
    const float d = std::max(std::hypot(dx, dy), 0.01f);
    BotSteering steering{.look = {dx, dy}};
    if (d > 1.0f) steering.move = {dx / d, dy / d};
    bots.session(walker).steer(steering);
    return struck_by_wolf() && seen.health.contains(me) && seen.health.at(me) < full;
  }, 60s)) << log();
  ASSERT_EQ(wolves.size(), 1u) << "the map's one wolf";
  for (const auto& attack : seen.attacks) {
    if (!wolves.contains(attack.id)) continue;
    EXPECT_EQ(attack.item_type, static_cast<std::uint32_t>(inventory::item::WolfWeapon));
    EXPECT_EQ(attack.attack_type, 0u);
  }
}

}  // namespace
}  // namespace velmoran::bot
