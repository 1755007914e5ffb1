// The world borders: the inside test, the flag, the hits outside and the
// settings.
#include <gtest/gtest.h>

#include <vector>

#include "core/ecs/world.h"
#include "modules/borders/systems/borders.h"

namespace velmoran::modules::borders {
namespace {

// One walker with 200 health inside a field of 100 by 50. With the default settings a hit is worth
// 0.1 × 200 = 20 and is due after 1 s outside.
struct BorderWorld {
  ecs::World world;
  BorderSystem system;
  ecs::Entity walker;

  explicit BorderWorld(BorderSettings settings = {.damage_timeout = 1.0, .damage_percent = 0.1f})
      : system(settings) {
    ecs::ensure_access<BorderSystem>(world);
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 100.0f, 50.0f});
    // Ticks last 0.25 s. tick() doesn't advance the total, so the countdown has to work from the
    // delta alone.
    world.insert_resource(core::gameworld::Time{0.25, 0.0});
    walker = world.create_entity();
    world.insert(walker, TransformComponent({50.0f, 25.0f}, 0.0f));
    world.insert(walker, environment::BorderControllerComponent{});
    health::HealthComponent health;
    health.health.value = 200.0f;
    health.max_health.value = 200.0f;
    world.insert(walker, health);
    world.maintain();
  }

  void move_to(Vec2 at) { world.write<TransformComponent>().get_mut(walker)->position.set(at); }
  // One tick; the hits it queued.
  std::vector<damage::DamageEvent> tick() {
    // The list is emptied before the run, so the returned copy holds the hits of this tick and
    // none from earlier ones.
    auto& list = world.fetch_mut<damage::DamageEvents>().events;
    list.clear();
    system.run(world);
    return list;
  }
  const environment::BorderControllerComponent& border() const {
    return *world.get<environment::BorderControllerComponent>(walker);
  }
};

// The comparison is strict on all four sides: 0.01 is inside, while 0, 100 and, upwards, 50 are
// already outside.
TEST(WorldBorders, InsideIsStrictlyInsideSoABorderLineIsOutside) {
  const tiled::WorldBorders borders{0.0f, 0.0f, 100.0f, 50.0f};
  struct Case {
    Vec2 at;
    bool inside;
  } cases[] = {{{50.0f, 25.0f}, true},  {{0.01f, 0.01f}, true},   {{0.0f, 25.0f}, false}, {{100.0f, 25.0f}, false},
               {{50.0f, 0.0f}, false},  {{50.0f, 50.0f}, false},  {{-1.0f, 25.0f}, false}, {{50.0f, 51.0f}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(inside_borders(borders, c.at), c.inside) << c.at.x << ", " << c.at.y;
  }
}

TEST(WorldBorders, LeavingFlagsAtOnceThenHitsOncePerTimeoutAndComingBackStopsIt) {
  BorderWorld w;
  EXPECT_TRUE(w.tick().empty());
  EXPECT_TRUE(w.border().is_in_borders.value);
  EXPECT_TRUE(w.border().is_in_borders.dirty);
  EXPECT_EQ(w.border().timer, 1.0);
  // The mark is cleared by hand, so that the next check sees only a mark set by a new change.
  w.world.write<environment::BorderControllerComponent>().get_mut(w.walker)->is_in_borders.dirty = false;
  EXPECT_TRUE(w.tick().empty());
  EXPECT_FALSE(w.border().is_in_borders.dirty);  // no change, nothing to send

  // On the border line: outside, flagged in the same tick, no hit yet.
  w.move_to({0.0f, 25.0f});
  EXPECT_TRUE(w.tick().empty());
  EXPECT_FALSE(w.border().is_in_borders.value);
  EXPECT_TRUE(w.border().is_in_borders.dirty);

  // 0.25 s ticks and a 1 s timeout: the countdown goes 0.75, 0.5, 0.25, 0,
  // then below 0 on the fifth tick outside.
  std::vector<int> hit_ticks;
  // A hit sets the timer back to the full 1.0 and doesn't carry the -0.25 over. With the rest
  // carried over, the countdown would go on from 0.75 and the second hit would fall on tick 9
  // instead of 10.
  for (int tick = 1; tick <= 10; ++tick) {
    const auto hits = w.tick();
    if (hits.empty()) continue;
    ASSERT_EQ(hits.size(), 1u);
    hit_ticks.push_back(tick);
    EXPECT_FLOAT_EQ(hits[0].damage, 20.0f);
    // The border has no entity of its own, so the walker is both the source and the target of the
    // hit.
    EXPECT_EQ(hits[0].from, w.walker);
    EXPECT_EQ(hits[0].to, w.walker);
    EXPECT_EQ(hits[0].tag, damage::DamageKind::world);
    EXPECT_EQ(hits[0].item, inventory::kNoItem);
    EXPECT_EQ(hits[0].second_item, inventory::kNoItem);
    EXPECT_EQ(hits[0].push, 0.0f);
    EXPECT_FALSE(hits[0].ignore_relation);
  }
  EXPECT_EQ(hit_ticks, (std::vector<int>{5, 10}));

  // Back inside before the next hit: none, and a new exit waits a full timeout.
  w.tick();
  w.tick();
  w.move_to({50.0f, 25.0f});
  EXPECT_TRUE(w.tick().empty());
  EXPECT_TRUE(w.border().is_in_borders.value);
  EXPECT_EQ(w.border().timer, 1.0);
  for (int tick = 0; tick < 8; ++tick) EXPECT_TRUE(w.tick().empty());
  w.move_to({50.0f, -3.0f});
  int hits = 0;
  // The exit tick only sets the flag. The four after it count 0.75, 0.5, 0.25 and 0, and 0 is not
  // yet below 0, so the sixth tick brings the hit.
  for (int tick = 1; tick <= 5; ++tick) hits += static_cast<int>(w.tick().size());
  EXPECT_EQ(hits, 0);  // the exit tick and four of counting down
  EXPECT_EQ(w.tick().size(), 1u);
}

// With a timeout of 0 the first countdown tick gives 0 - 0.25, which is below 0, and the timer
// then starts from 0 again, so a hit follows in each tick. The exit tick stays free of hits even
// here. Half of 200 makes 100 damage.
TEST(WorldBorders, AZeroOrNegativeTimeoutHitsEveryTickOutside) {
  for (const double timeout : {0.0, -2.0}) {
    SCOPED_TRACE(timeout);
    BorderWorld w({.damage_timeout = timeout, .damage_percent = 0.5f});
    w.tick();
    w.move_to({-5.0f, -5.0f});
    EXPECT_TRUE(w.tick().empty());  // the exit
    for (int tick = 0; tick < 3; ++tick) {
      const auto hits = w.tick();
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_FLOAT_EQ(hits[0].damage, 100.0f);
    }
  }
}

// Numbers written as text are read, so "3" gives 3.0. What is not finite falls back to 0, and so
// does 1e39, which is finite as a double but too large for the float that holds the percentage.
TEST(WorldBorders, SettingsKeepZeroForWhatIsNoFiniteNumber) {
  struct Case {
    const char* json;
    double timeout;
    float percent;
  } cases[] = {
      {R"({"borders": {"damage_timeout": 2.5, "damage_percent": 0.1}})", 2.5, 0.1f},
      {R"({"borders": {"damage_timeout": "3", "damage_percent": "0.25"}})", 3.0, 0.25f},
      {R"({"borders": {"damage_timeout": "nan", "damage_percent": "nan"}})", 0.0, 0.0f},
      {R"({"borders": {"damage_timeout": "inf", "damage_percent": 1e39}})", 0.0, 0.0f},
      {R"({"borders": {"damage_timeout": "soon", "damage_percent": [1]}})", 0.0, 0.0f},
      {R"({})", 0.0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto config = Config::from_json_text(c.json);
    ASSERT_TRUE(config);
    const BorderSettings read = read_border_settings(*config);
    // Each field falls back on its own, and the comparison is exact.
    EXPECT_EQ(read.damage_timeout, c.timeout);
    EXPECT_EQ(read.damage_percent, c.percent);
  }
}

}  // namespace
}  // namespace velmoran::modules::borders
