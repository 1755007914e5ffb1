// The event entity spawner: its period, the groups' rules, where it spawns,
// and its settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/argconfig/settings_reader.h"
#include "core/ecs/system.h"
#include "entities/factory.h"
#include "modules/evententityspawner/settings.h"
#include "modules/evententityspawner/systems/evententities.h"
#include "modules/farm/settings.h"
#include "modules/grow/settings.h"
#include "modules/spawner/settings.h"
#include "modules/zonespawner/settings.h"
#include "modules/zonespawner/systems/zone_spawner.h"
#include "support/memory_log_capture.h"
#include "modules/spawner/spawning_fixtures.h"
#include "utils/random.h"

namespace velmoran::modules::evententityspawner {
namespace {

using entities::EntityType;
using spawning_testing::make_fixture;

// Drives the event entity spawner tick by tick in a small world and counts the zombies that
// appear, then reads its settings from JSON text. An EventWorld holds the world, the system, a
// running Halloween event and one connected player; a test alters that world or the config, calls
// tick and compares counts. With the default delta a tick is one second, so the expected tick
// numbers can be read as seconds. The settings tests need no world, and the last test puts the
// bundled settings through the start-up checks of the other spawners as well.
EventSpawnerGroup group(EntityType kind, float timeout = 0.0f, std::uint64_t limit = 100,
                        std::string event = "halloween") {
  return {limit, timeout, 1, std::move(event), kind};
}

// When the constructor ends a zombie can already spawn: its kind has a fixture, the event is
// active and a player is connected. A test therefore takes away or tightens just the condition it
// is about.
struct EventWorld : spawning_testing::SpawnWorld {
  EventEntitySpawnSystem system;

  EventWorld(EventSpawnersConfig config, double delta = 1.0)
      : SpawnWorld(delta), system(std::move(config), &make_fixture) {
    ecs::ensure_access<EventEntitySpawnSystem>(world);
    kind(EntityType::Zombie);
    kind(EntityType::PumpkinLamp);
    gameevents::GameEvent halloween;
    halloween.id = "h1";
    halloween.kind.type = gamemode::GameEventKind::Type::Halloween;
    world.fetch_mut<gameevents::EventManager>().active.emplace("h1", halloween);
    connected_player({50.0f, 50.0f});
  }
  // The network component is what makes a player count as connected. The table of waiting groups
  // removes it again, and the spawner then places nothing.
  ecs::Entity connected_player(Vec2 at) {
    const ecs::Entity e = player(at);
    world.insert(e, network::NetworkComponent{});
    return e;
  }
  // The clock moves before the system runs, so at the default delta the first run already sees a
  // total of 1 s. The world is maintained once more after the run, before a test counts entities.
  void tick() {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.total += time.delta;
    world.maintain();
    system.run(world);
    world.maintain();
  }
  std::size_t count(EntityType kind) const { return all(kind).size(); }
};

// The period is 0, so the group's own timeout decides. After the spawn at second 1, seconds 2 and
// 3 are only 1 s and 2 s later, too early for 2.5; second 4 is 3 s later and spawns.
TEST(EventEntitySpawner, WithoutATimeoutEveryTickIsAPassAndTheGroupsTimeoutSetsThePace) {
  EventWorld w({{group(EntityType::Zombie, 2.5f)}, 0.0, 0.0, 0});
  std::vector<int> spawn_ticks;
  for (int tick = 1; tick <= 10; ++tick) {
    const std::size_t before = w.count(EntityType::Zombie);
    w.tick();
    if (w.count(EntityType::Zombie) > before) spawn_ticks.push_back(tick);
  }
  // Total 1 s, then more than 2.5 s later each time.
  EXPECT_EQ(spawn_ticks, (std::vector<int>{1, 4, 7, 10}));
}

// The second pass at tick 8 shows that the period starts again from its full 3 s. If the overrun
// of -1 were carried over, the timer would restart at 2 and the pass would come at tick 7.
TEST(EventEntitySpawner, APeriodPassesBeforeTheFirstPass) {
  EventWorld w({{group(EntityType::Zombie)}, 3.0, 3.0, 0});
  std::vector<int> spawn_ticks;
  for (int tick = 1; tick <= 8; ++tick) {
    const std::size_t before = w.count(EntityType::Zombie);
    w.tick();
    if (w.count(EntityType::Zombie) > before) spawn_ticks.push_back(tick);
  }
  // 3 - 1 - 1 - 1 = 0 is not below 0: the pass comes at the fourth tick.
  EXPECT_EQ(spawn_ticks, (std::vector<int>{4, 8}));
}

TEST(EventEntitySpawner, TwoGroupsOfOneKindSpawnInOnePassAndShareTheirLastSpawn) {
  // The count is taken once per pass: with a limit of 1 both groups spawn.
  EventWorld limited({{group(EntityType::Zombie, 0.0f, 1), group(EntityType::Zombie, 0.0f, 1)}, 0.0, 0.0, 0});
  limited.tick();
  EXPECT_EQ(limited.count(EntityType::Zombie), 2u);

  // The quick group renews the kind's last spawn every second, so the slow
  // group (5 s) never spawns again.
  EventWorld w({{group(EntityType::Zombie, 0.5f), group(EntityType::Zombie, 5.0f)}, 0.0, 0.0, 0});
  // The slow group spawns here although just 1 s has gone by: its 5 s count from the kind's last
  // spawn, and there has been none yet.
  w.tick();
  EXPECT_EQ(w.count(EntityType::Zombie), 2u);
  for (int tick = 2; tick <= 10; ++tick) w.tick();
  // 2 from the first tick and 1 from the quick group in each of the ticks 2 to 10 make 2 + 9 = 11.
  EXPECT_EQ(w.count(EntityType::Zombie), 11u);
}

TEST(EventEntitySpawner, GroupsWaitForTheirEventAPlayerAndRoomUnderTheirLimit) {
  struct Case {
    const char* name;
    EventSpawnerGroup group;
    // Runs on the finished world before its single tick, so it can undo part of what the
    // constructor set up.
    std::function<void(EventWorld&)> arrange;
    // The total after the tick, including zombies that arrange placed itself. For the reached
    // limit, 2 therefore means that none was added.
    std::size_t zombies;
  };
  const Case cases[] = {
      {"the event runs", group(EntityType::Zombie), [](EventWorld&) {}, 1},
      {"the event is named in capitals", group(EntityType::Zombie, 0.0f, 100, "HALLOWEEN"), [](EventWorld&) {}, 1},
      {"another event", group(EntityType::Zombie, 0.0f, 100, "christmas"), [](EventWorld&) {}, 0},
      {"the limit is reached", group(EntityType::Zombie, 0.0f, 2),
       [](EventWorld& w) {
         w.placed(EntityType::Zombie, {1.0f, 1.0f});
         w.placed(EntityType::Zombie, {2.0f, 2.0f});
       },
       2},
      {"no player is connected", group(EntityType::Zombie),
       [](EventWorld& w) {
         // The players stay in the world and lose just their connection, so the case shows that an
         // unconnected player does not count.
         for (const ecs::Entity p : w.all(EntityType::Player)) w.world.remove<network::NetworkComponent>(p);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventWorld w({{c.group}, 0.0, 0.0, 0});
    c.arrange(w);
    w.tick();
    EXPECT_EQ(w.count(EntityType::Zombie), c.zombies);
  }
}

TEST(EventEntitySpawner, SpotsLieInsideTheBordersFarEnoughFromTheFarthestPlayerAndAreTheHome) {
  testing::MemoryLogCapture log;
  // A fixed seed gives the same random spots in each run of the test.
  random::seed_thread_generator(21);
  EventWorld w({{group(EntityType::Zombie)}, 0.0, 0.0, 30});
  // A drawn spot can lie too near to the player, so the test asks for some zombies after 20 ticks
  // and not for exactly 20.
  for (int tick = 0; tick < 20; ++tick) w.tick();
  const auto zombies = w.all(EntityType::Zombie);
  ASSERT_FALSE(zombies.empty());
  for (const ecs::Entity zombie : zombies) {
    const Vec2 at = w.position(zombie);
    EXPECT_GT(distance(at, {50.0f, 50.0f}), 28.0f);  // 30 from the point, which may move by up to 2
    EXPECT_GT(at.x, 0.0f);
    EXPECT_LT(at.x, 100.0f);
    // The spot is its home: it wanders about it, not about the map's corner.
    EXPECT_EQ(w.world.get<InitialPositionComponent>(zombie)->position, at);
  }
  EXPECT_TRUE(log.contains("Event entity spawned: Zombie"));

  // The only player in the middle of a 100 x 100 map is never 80 away.
  EventWorld far({{group(EntityType::Zombie)}, 0.0, 0.0, 80});
  // Even a corner is just sqrt(50 * 50 + 50 * 50), about 70.7, from the middle, so no spot can
  // satisfy a distance of 80.
  for (int tick = 0; tick < 5; ++tick) far.tick();
  EXPECT_EQ(far.count(EntityType::Zombie), 0u);
}

TEST(EventEntitySpawner, NothingRunsInTheTradeAndVizedivizModes) {
  for (const auto mode : {gamemode::GameMode::Trade, gamemode::GameMode::Vizedivizi}) {
    EventWorld w({{group(EntityType::Zombie)}, 2.0, 2.0, 0});
    // The mode is set before the first tick, so the 2 s period is still untouched when the five
    // ticks begin.
    w.world.fetch_mut<gamemode::GameModeResource>().mode = mode;
    for (int tick = 0; tick < 5; ++tick) w.tick();
    EXPECT_EQ(w.count(EntityType::Zombie), 0u);
    // The period did not run either: back in the standard mode it takes its
    // whole length again before the first pass.
    w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Standard;
    // These two ticks take the period from 2 to 0, which is not yet below 0; the third one spawns.
    // Had the five earlier ticks counted, a zombie would appear at the first tick here.
    w.tick();
    w.tick();
    EXPECT_EQ(w.count(EntityType::Zombie), 0u);
    w.tick();
    EXPECT_EQ(w.count(EntityType::Zombie), 1u);
  }
}

// ---- settings

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << config.error();
  return *config;
}

// A group may be an object with named keys or a plain array in the order limit, timeout, count,
// event, entity. Kinds are read whatever their case, while the event name keeps the case it was
// written in; the spawner ignores that case when it compares.
TEST(EventSpawnerSettings, ReadsThePeriodTheDistanceAndTheGroups) {
  const EventSpawnersConfig config = read_eventspawners_config(config_of(R"({"eventspawners": {
      "timeout": 7.5, "distance_to_player": 40, "groups": [
        {"limit": 3, "timeout": 2.5, "count": 1, "event": "Halloween", "entity": "ZOMBIE"},
        [5, 1, 0, "christmas", "pumpkinlamp"]]}})"));
  // The one timeout key fills both the running timer and the length it returns to, so a started
  // server waits a whole period first.
  EXPECT_EQ(config.timer, 7.5);
  EXPECT_EQ(config.timeout, 7.5);
  EXPECT_EQ(config.distance_to_player, 40);
  ASSERT_EQ(config.groups.size(), 2u);
  EXPECT_EQ(config.groups[0].limit, 3u);
  EXPECT_EQ(config.groups[0].timeout, 2.5f);
  EXPECT_EQ(config.groups[0].event, "Halloween");
  EXPECT_EQ(config.groups[0].entity, EntityType::Zombie);
  EXPECT_EQ(config.groups[1].entity, EntityType::PumpkinLamp);
}

// Two kinds of bad input are kept apart: a value of the wrong type or size falls back silently,
// while an unknown entity name is reported with its path.
TEST(EventSpawnerSettings, UnreadableValuesKeepTheirDefaultsAndUnknownKindsStopTheStartUp) {
  const EventSpawnersConfig lax = read_eventspawners_config(config_of(R"({"eventspawners": {
      "timeout": "soon", "distance_to_player": 3000000000, "groups": [
        {"limit": 3, "timeout": 2.5, "count": 1, "event": "halloween", "entity": "zombie"},
        {"limit": 3, "timeout": 2.5, "event": "halloween", "entity": "zombie"}]}})"));
  EXPECT_EQ(lax.timer, 0.0);
  // 3000000000 is above 2147483647, the largest signed 32-bit integer, so the default stays and
  // the number is not wrapped.
  EXPECT_EQ(lax.distance_to_player, 0);
  EXPECT_TRUE(lax.groups.empty()) << "a group without its count empties the list";

  const Config unknown = config_of(R"({"eventspawners": {"groups": [
      {"limit": 3, "timeout": 2.5, "count": 1, "event": "halloween", "entity": "dragon"}]}})");
  const auto fault = check_eventspawners_config(unknown);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->find("eventspawners.groups[0].entity"), std::string::npos) << *fault;
  // Building the system from the same config does not fail, it just ends up without groups. Only
  // the check tells an operator about the unknown name.
  EXPECT_TRUE(EventEntitySpawnSystem(unknown).config().groups.empty());
  EXPECT_FALSE(check_eventspawners_config(config_of("{}")));
}

}  // namespace
}  // namespace velmoran::modules::evententityspawner

namespace velmoran::modules {
namespace {

// The bundled settings start a server: every spawner's check passes, and the
// zone and event spawners get all their records.
TEST(BundledSpawnerSettings, PassTheStartUpChecksWhole) {
  auto config = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  // Stops the test here if loading failed, since the lines below dereference the config. The
  // message is evaluated only on failure, so error() is not called on a loaded config.
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(spawner::check_spawner_settings(*config, &entities::prefab_carries_experience), std::nullopt);
  EXPECT_EQ(zonespawner::check_zone_spawner_config(*config), std::nullopt);
  EXPECT_EQ(evententityspawner::check_eventspawners_config(*config), std::nullopt);
  EXPECT_EQ(farm::check_farm_settings(*config), std::nullopt);
  EXPECT_EQ(grow::check_growing_settings(*config), std::nullopt);
  EXPECT_EQ(zonespawner::ZoneSpawnerSystem(*config).records().size(), 5u);
  const auto events = evententityspawner::read_eventspawners_config(*config);
  // A group that cannot be read empties the whole list, so the exact number shows that the bundled
  // groups were all readable. It has to follow the settings when a group is added there.
  EXPECT_EQ(events.groups.size(), 3u);
  EXPECT_EQ(events.timeout, 10.0);
  EXPECT_EQ(events.distance_to_player, 30);
}

}  // namespace
}  // namespace velmoran::modules
