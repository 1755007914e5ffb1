// Mines as a player meets them: a gold mine's stock grows while a bot looks
// at it; a contact mine lies hidden from the bot until it walks onto it, and
// then bursts into a puddle the bot sees, that hurts it and is gone later.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tools/bot/bot_end_to_end.h"

namespace velmoran::bot::mines_cases {
namespace {

using namespace e2e;
using entities::EntityType;

// The spawn point stands at (87.04, 35.84) (the map's y axis points down, the
// world's up); the gold mine 10.24 units west of it, the toxic mine 3.2 units
// south and a little east.
constexpr std::pair<float, float> kToxicMineAt{87.68f, 32.64f};

class BotEndToEndMines : public BotEndToEndOneSpawnPoint {
 protected:
  // A mine that fills up every second (and is far from full whenever the
  // bot comes to look), and a toxic mine that leaves its puddle at every
  // draw: the draw runs from 0 to 100, so a chance of 100 would miss one
  // draw in 101.
  std::string override_settings() const override {
    return R"({"spawning": {"search_free_position": false},
      "entities": {
        "goldmine": {"producer": {"produce_timeout": 1.0, "item_count_max": 1000}},
        "minetoxic": {"deathspawn": {"death_entity_set":
            [{"chance": 101, "entities": [{"entity": "puddletoxic", "count": 1}]}]}},
        "puddletoxic": {"lifetime": 6.0}}})";
  }
  void prepare_folder() override {
    BotEndToEndOneSpawnPoint::prepare_folder();
    add_map_objects(R"(<object id="901" name="test gold mine" class="goldmine" x="7680" y="9216"><point/></object>)"
                    R"(<object id="902" name="test toxic mine" class="minetoxic" x="8768" y="9536"><point/></object>)");
  }
};

// The kinds a bot was told of, the stocks of the producers among them and
// the entities it was told are gone.
struct SeenMines {
  std::map<std::uint64_t, EntityType> kind;
  std::map<std::uint64_t, std::vector<std::int32_t>> stock;
  std::set<std::uint64_t> removed;

  void see(const AnyMessage& m, const protos::FrameCodec& codec) {
    auto components = [&](std::uint64_t id, const auto& elements) {
      for (const auto& element : elements) {
        const AnyMessage component = codec.decode_message(element.msg);
        if (const auto* producer = component.as<protos::ProducerComponentRepl>(); producer && producer->item_count) {
          stock[id].push_back(producer->item_count->value);
        }
      }
    };
    if (const auto* add = m.as<protos::ReplicateAdd>()) {
      if (const auto type = entities::entity_type_from_u16(static_cast<std::uint16_t>(add->type))) kind[add->id] = *type;
      removed.erase(add->id);
      components(add->id, add->messages);
    }
    if (const auto* update = m.as<protos::ReplicateUpdate>()) components(update->id, update->messages);
    if (const auto* remove = m.as<protos::ReplicateRemove>()) removed.insert(remove->id);
  }
  std::optional<std::uint64_t> first_of(EntityType type) const {
    for (const auto& [id, k] : kind) {
      if (k == type) return id;
    }
    return std::nullopt;
  }
  bool saw_contact_mine() const {
    for (const auto& [id, k] : kind) {
      if (k == EntityType::MineToxic || k == EntityType::MineFire || k == EntityType::MineSmoke ||
          k == EntityType::MineSticky || k == EntityType::MineIce) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(BotEndToEndMines, AMineFillsUpAndAHiddenMineBurstsIntoAPuddleThatHurtsAndDriesUp) {
  BotFleet bots = fleet();
  const int bot = bots.add(identity(0), 77, "127.0.0.1");
  const protos::FrameCodec codec(settings_.frame_mask);
  SeenWorld seen;
  SeenMines mines;
  bots.session(bot).on_message = [&](const AnyMessage& m) {
    seen.see(m, codec);
    mines.see(m, codec);
  };
  bots.session(bot).steer(BotSteering{});
  std::uint64_t me = 0;
  ASSERT_TRUE(bots.run_until([&] {
    me = bots.session(bot).own_id().value_or(0);
    return bots.session(bot).spawned() && seen.at.contains(me) && seen.health.contains(me);
  }, 30s)) << log();
  const float full_health = seen.health.at(me);

  // The gold mine's stock, as the bot is told of it, grows.
  ASSERT_TRUE(bots.run_until([&] {
    const auto mine = mines.first_of(EntityType::GoldMine);
    if (!mine || !mines.stock.contains(*mine)) return false;
    const auto& told = mines.stock.at(*mine);
    return told.back() > told.front();
  }, 60s)) << log();

  // Walk onto the toxic mine, which the bot was never shown, until the
  // puddle it leaves comes into view.
  std::optional<std::uint64_t> puddle;
  ASSERT_TRUE(bots.run_until([&] {
    const auto [x, y] = seen.at.at(me);
    const float dx = kToxicMineAt.first - x;
    const float dy = kToxicMineAt.second - y;
    const float d = std::hypot(dx, dy);
    BotSteering steering;
    if (d > 0.1f) steering.move = {dx / d, dy / d};
    bots.session(bot).steer(steering);
    puddle = mines.first_of(EntityType::PuddleToxic);
    return puddle.has_value();
  }, 60s)) << log();
  EXPECT_FALSE(mines.saw_contact_mine()) << "a contact mine is hidden from strangers";
  ASSERT_TRUE(seen.at.contains(*puddle));
  const auto [px, py] = seen.at.at(*puddle);
  EXPECT_LT(std::hypot(px - kToxicMineAt.first, py - kToxicMineAt.second), 0.5f) << "where the mine lay";

  // Standing in it hurts, and it is gone once its lifetime has run out.
  bots.session(bot).steer(BotSteering{});
  ASSERT_TRUE(bots.run_until([&] { return seen.health.at(me) < full_health; }, 30s)) << log();
  ASSERT_TRUE(bots.run_until([&] { return mines.removed.contains(*puddle); }, 60s)) << log();
  EXPECT_FALSE(mines.saw_contact_mine());
}

}  // namespace
}  // namespace velmoran::bot::mines_cases
