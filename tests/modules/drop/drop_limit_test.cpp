// The drop limits: per kind, the items beyond the hard limit expire, those
// beyond the soft limit age faster, and platform items are left alone.
#include "modules/drop/systems/drop_limit.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/gameworld/log_capture.h"
#include "drop_world.h"
#include "modules/drop/module.h"

namespace velmoran::modules::drop {
namespace drop_limit_cases {

using inventory::item::Log;
using inventory::item::Rock;

constexpr double kDelta = 0.5;
constexpr double kStart = 100.0;

struct LimitWorld {
  ecs::World world;
  std::vector<ecs::Entity> items;

  LimitWorld() { testing::set_up_item_world(world, kDelta, 10.0); }

  // Lying items of these kinds, in ascending entity order.
  void lay(const std::vector<inventory::ItemType>& kinds) {
    for (const inventory::ItemType kind : kinds) {
      const ecs::Entity e = world.create_entity();
      DropComponent drop;
      drop.item_type.value = kind;
      world.insert(e, drop);
      world.insert(e, environment::LifetimeComponent{kStart});
      items.push_back(e);
    }
    world.maintain();  // lying since an earlier tick
  }
  std::vector<double> lifetimes() const {
    std::vector<double> out;
    for (const ecs::Entity e : items) out.push_back(world.get<environment::LifetimeComponent>(e)->lifetime);
    return out;
  }
};

TEST(DropLimit, TheFirstVisitedExpireTheNextAgeFasterTheLastAgeNormally) {
  constexpr double kFast = kStart - kDelta * 3.0;  // multiplier 3
  struct Case {
    const char* name;
    DropLimits limits;
    std::vector<inventory::ItemType> kinds;
    std::vector<double> lifetimes;
  } cases[] = {
      {"six of a kind over soft 2 and hard 4",
       {2, 4, 3.0f},
       {Log, Log, Log, Log, Log, Log},
       {0.0, 0.0, kFast, kFast, kStart, kStart}},
      {"kinds are counted apart",
       {2, 4, 3.0f},
       {Log, Rock, Log, Rock, Log, Rock, Log, Log},
       {0.0, kFast, kFast, kStart, kFast, kStart, kStart, kStart}},
      {"at the limits nothing changes", {2, 4, 3.0f}, {Log, Log}, {kStart, kStart}},
      {"no limits set: every item expires", {0, 0, 0.0f}, {Log, Rock}, {0.0, 0.0}},
      {"hard below soft: the hard limit wins", {5, 1, 3.0f}, {Log, Log, Log}, {0.0, 0.0, kStart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitWorld w;
    w.lay(c.kinds);
    DropLimitSystem system(c.limits);
    system.run(w.world);
    EXPECT_EQ(w.lifetimes(), c.lifetimes);

    // The counts start afresh every tick.
    LimitWorld again;
    again.lay(c.kinds);
    system.run(again.world);
    EXPECT_EQ(again.lifetimes(), c.lifetimes);
  }
}

TEST(DropLimit, ItemsHeldByPlatformsAreNeitherCountedNorTouched) {
  LimitWorld w;
  w.lay({Log, Log, Log});
  const ecs::Entity platform = w.world.create_entity();
  inventory::ItemPlatformComponent holding;
  holding.item = w.items[0];
  holding.state = 1;
  w.world.insert(platform, holding);
  w.world.maintain();
  constexpr double kNever = std::numeric_limits<double>::max();
  w.world.get_mut<environment::LifetimeComponent>(w.items[0])->lifetime = kNever;

  DropLimitSystem system(DropLimits{1, 1, 3.0f});
  system.run(w.world);
  EXPECT_EQ(w.lifetimes(), (std::vector<double>{kNever, 0.0, kStart}))
      << "the platform's item stays; the two lying logs are the ones limited";
}

TEST(DropLimit, ReadsItsLimitsFromTheSettings) {
  LimitWorld w;
  w.lay({Log, Log});
  DropLimitSystem system(Config::from_json_text(R"({"drop": {"soft_limit": 1, "hard_limit": 1}})").value());
  system.run(w.world);
  EXPECT_EQ(w.lifetimes(), (std::vector<double>{0.0, kStart}));
  EXPECT_TRUE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("DropLimitSystem"));
}

TEST(DropModule, MissingLimitKeysAreWarnedAboutAtStartUp) {
  struct Case {
    const char* settings;
    std::vector<const char*> warned;
  } cases[] = {
      {R"({"drop": {"soft_limit": 10, "hard_limit": 20, "time_multiplier": 2}})", {}},
      {R"({"drop": {"soft_limit": 10}})", {"drop.hard_limit", "drop.time_multiplier"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    velmoran::testing::LogCapture log;
    ecs::World world;
    const Config config = Config::from_json_text(c.settings).value();
    const CommandLine command_line;
    ASSERT_TRUE(world_module().set_up_world(world, {command_line, config}));
    EXPECT_TRUE(world.has_resource<ecs::EventChannel<DropEvent>>());
    EXPECT_TRUE(world.has_resource<DropRateManager>());
    const std::string text = log.text();
    std::size_t warnings = 0;
    for (auto at = text.find("warning|"); at != std::string::npos; at = text.find("warning|", at + 1)) ++warnings;
    EXPECT_EQ(warnings, c.warned.size()) << text;
    for (const char* key : c.warned) EXPECT_NE(text.find(std::string("[STARTUP] ") + key), std::string::npos) << key;
  }
}

}  // namespace drop_limit_cases
}  // namespace velmoran::modules::drop
