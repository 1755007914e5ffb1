// The forts: when a fort is placed, where, the forced runs of a new round,
// what the fort's main entity carries, and the settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "modules/forts/game_mode_fixtures.h"
#include "modules/forts/settings.h"
#include "modules/forts/systems/forts.h"
#include "modules/gameevents/components.h"
#include "support/memory_log_capture.h"
#include "utils/random.h"

namespace velmoran::modules::forts {
namespace {

using entities::EntityType;
using game_mode_testing::GameModeWorld;

// The key under which a run of the system leaves its time in PerfStatistics. A run that places
// nothing still records it, while a run in a mode without forts does not, so timed(kTimer) tells a
// run that did its checks from one that returned early.
constexpr std::string_view kTimer = "FortsSystemData";

// The braces fill FortGroup by position, and there the event comes second, though it is the last
// parameter here. Name and event are both strings, so swapping them would still compile. With the
// defaults the group fits the summer map, needs no event and can be drawn from the first second.
FortGroup fort_group(std::string name = "fort", std::uint64_t limit = 5, float weight = 1.0f, float timeout = 0.0f,
                     std::string event = "") {
  return {std::move(name), std::move(event), limit, weight, timeout, tiled::Biom::Summer};
}

// A countdown of 50 s, room for 5 forts, no player needed.
FortsConfig open_config() {
  FortsConfig config;
  // The system's countdown starts at 0, so the first tick of 1 s takes it to -1 and an attempt is
  // due at once. The 50 s count only from the reload after that attempt.
  config.timeout = 50.0;
  config.max_count = 5;
  // The number of connected players must be greater than this: with nobody connected 0 > -1
  // passes, while a min_players of 0 already asks for one player.
  config.min_players = -1;
  config.groups = {fort_group()};
  return config;
}

// A 20 × 20 map with the group "fort": a wall and then its main chest 1 to
// the right of the group's origin.
struct FortWorld : GameModeWorld {
  // Built from the config alone; it meets the world only in setup and run. That is why a test must
  // finish its config before it makes the FortWorld.
  FortsSystem system;

  explicit FortWorld(FortsConfig config) : GameModeWorld(1.0), system(std::move(config)) {
    // A fixed seed makes the drawn groups and the chosen places the same in each run of the test.
    random::seed_thread_generator(7);
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 20.0f, 20.0f});
    // The wall has index 0 in the map objects and the chest index 1, but the wall makes no entity,
    // so among the created entities the chest is at 0 and the guard at 1. Taking the main object's
    // index for an entity index would therefore hit the guard, which is what the guard is here to
    // show.
    add_group("fort", game_mode_testing::group_of({game_mode_testing::collider_object(1, {0.0f, 0.0f}, 1.0f, 1.0f),
                                                   game_mode_testing::point_object(2, "main", "chest", {1.0f, 0.0f}),
                                                   game_mode_testing::point_object(3, "guard", "woodwall", {0.0f, 1.0f})}));
    ecs::ensure_access<FortsSystem>(world);
    // Must follow add_group: setup drops the config's groups that name no loaded map group, so
    // with an empty GroupLoader "fort" itself would be gone and no test could place it.
    system.setup(world);
  }
  // Time moves on before the system runs, so the first run sees a total of 1 s. The first maintain
  // settles what the test has arranged, the second what the run has deferred, so that forts() can
  // be asked right after a tick.
  void tick() {
    world.fetch_mut<core::gameworld::Time>().total += world.fetch<core::gameworld::Time>().delta;
    world.maintain();
    system.run(world);
    world.maintain();
  }
  // The fort mains standing, by name.
  std::vector<std::string> forts() const {
    std::vector<std::string> names;
    for (auto [e, fort] : ecs::join(world.entities(), world.read<FortComponent>())) names.push_back(fort.name);
    return names;
  }
  // Puts a fort mark into the world without the system: the countdown and the notices stay as they
  // were, but the fort counts towards max_count and, by its name, towards its group's limit.
  void standing_fort(const std::string& name) {
    const ecs::Entity e = placed(EntityType::Chest, {0.0f, 0.0f});
    world.register_component<FortComponent>().insert(e, FortComponent{name});
    world.maintain();
  }
  void halloween() {
    gameevents::GameEvent event;
    // The id is just the key in the map of active events. A group asks for "halloween" and is
    // still drawn while the event with the id "h" is active, so the match goes by the event's
    // kind.
    event.id = "h";
    event.kind.type = gamemode::GameEventKind::Type::Halloween;
    world.fetch_mut<gameevents::EventManager>().active.emplace(event.id, event);
  }
};

TEST(Forts, WhenAnAttemptPlacesAFortAndWhereTheCountdownGoes) {
  struct Case {
    const char* what;
    std::function<void(FortsConfig&)> configure;
    std::function<void(FortWorld&)> arrange;
    // Counts the forts that arrange put there too: 1 after a standing_fort means that the tick
    // added none, 2 that it added one.
    std::size_t forts;
    // Tells apart how the attempt ended. It stays at -1 when max_count or the number of players
    // forbids an attempt, becomes 2 when no place was found, and is back at 50 when a fort was
    // placed or no group could be drawn.
    double countdown;  // after the first tick (1 s)
  };
  const auto none = [](FortWorld&) {};
  const auto same = [](FortsConfig&) {};
  // The limits differ at equality. A distance value of 100 is enough for a distance_to_player of
  // 100, but a group's timeout must be exceeded: the tick adds its second first, so a total of 599
  // becomes 600 and is refused, while 600 becomes 601 and passes.
  const Case cases[] = {
      {"the open config places one and reloads the countdown", same, none, 1, 50.0},
      {"defaults: no fort may stand", [](FortsConfig& c) { c = FortsConfig{}; c.groups = {fort_group()}; }, none, 0,
       -1.0},
      {"min_players 0 without a player", [](FortsConfig& c) { c.min_players = 0; }, none, 0, -1.0},
      {"min_players 0 with one connected player", [](FortsConfig& c) { c.min_players = 0; },
       [](FortWorld& w) { w.connected_player({10.0f, 10.0f}); }, 1, 50.0},
      {"a player without a connection does not count", [](FortsConfig& c) { c.min_players = 0; },
       [](FortWorld& w) { w.placed(EntityType::Player, {10.0f, 10.0f}); }, 0, -1.0},
      {"no player: the distance value is 100, enough for 100", [](FortsConfig& c) { c.distance_to_player = 100; },
       none, 1, 50.0},
      {"no player: not enough for 101, another try in 2 s", [](FortsConfig& c) { c.distance_to_player = 101; }, none,
       0, 2.0},
      {"players at 10 and 500: the farthest counts", [](FortsConfig& c) { c.distance_to_player = 100; },
       [](FortWorld& w) {
         // No point of the 20 × 20 map is much more than 14 from (10, 10), but each is over 400
         // from (510, 10). A distance of 100 can thus be met only through the farther player.
         w.connected_player({10.0f, 10.0f});
         w.connected_player({510.0f, 10.0f});
       },
       1, 50.0},
      {"only the near player: no point is far enough", [](FortsConfig& c) { c.distance_to_player = 100; },
       [](FortWorld& w) { w.connected_player({10.0f, 10.0f}); }, 0, 2.0},
      {"a group with timeout 600 is not drawn at 1 s", [](FortsConfig& c) { c.groups = {fort_group("fort", 5, 1.0f, 600.0f)}; },
       none, 0, 50.0},
      {"nor at 600 s", [](FortsConfig& c) { c.groups = {fort_group("fort", 5, 1.0f, 600.0f)}; },
       [](FortWorld& w) { w.world.fetch_mut<core::gameworld::Time>().total = 599.0; }, 0, 50.0},
      {"but after 600 s", [](FortsConfig& c) { c.groups = {fort_group("fort", 5, 1.0f, 600.0f)}; },
       [](FortWorld& w) { w.world.fetch_mut<core::gameworld::Time>().total = 600.0; }, 1, 50.0},
      {"a halloween group without the event",
       [](FortsConfig& c) { c.groups = {fort_group("fort", 5, 1.0f, 0.0f, "halloween")}; }, none, 0, 50.0},
      {"a halloween group during Halloween",
       [](FortsConfig& c) { c.groups = {fort_group("fort", 5, 1.0f, 0.0f, "halloween")}; },
       [](FortWorld& w) { w.halloween(); }, 1, 50.0},
      {"a group at its limit", [](FortsConfig& c) { c.groups = {fort_group("fort", 1)}; },
       [](FortWorld& w) { w.standing_fort("fort"); }, 1, 50.0},
      {"another group's fort leaves the limit free", [](FortsConfig& c) { c.groups = {fort_group("fort", 1)}; },
       [](FortWorld& w) { w.standing_fort("other"); }, 2, 50.0},
      {"max_count forts stand", [](FortsConfig& c) { c.max_count = 1; },
       [](FortWorld& w) { w.standing_fort("other"); }, 1, -1.0},
      {"a negative max_count sets no limit", [](FortsConfig& c) { c.max_count = -1; },
       [](FortWorld& w) { w.standing_fort("other"); }, 2, 50.0},
      {"weights of 0 allow no draw", [](FortsConfig& c) { c.groups = {fort_group("fort", 5, 0.0f)}; }, none, 0, 50.0},
      {"a biome the map does not have", [](FortsConfig& c) { c.groups[0].biom = tiled::Biom::Winter; }, none, 0, 2.0},
  };
  for (const Case& c : cases) {
    // A new config and a new world for each case, so that no countdown, time or fort carries over.
    // The config is changed before the system takes it, the world only after setup.
    FortsConfig config = open_config();
    c.configure(config);
    FortWorld w(std::move(config));
    c.arrange(w);
    w.tick();
    EXPECT_EQ(w.forts().size(), c.forts) << c.what;
    EXPECT_DOUBLE_EQ(w.system.countdown(), c.countdown) << c.what;
    EXPECT_TRUE(w.timed(kTimer)) << c.what;
  }
}

TEST(Forts, APlacedFortTellsEveryClientAndMarksTheEntityOfItsMainObject) {
  // Has to exist before the tick whose log line is checked below.
  velmoran::testing::MemoryLogCapture log;
  FortWorld w(open_config());
  w.tick();
  EXPECT_EQ(w.notices(), std::vector<std::string>{"system.secret_chest"});
  EXPECT_TRUE(log.contains("[info] Group spawned: fort")) << log.text();
  // The wall makes no entity: the mark is on the chest, not on the guard
  // that follows it in the list of entities.
  const auto& marks = w.world.read<FortComponent>();
  ASSERT_EQ(marks.size(), 1u);
  for (auto [e, fort, kind, transform, object] :
       ecs::join(w.world.entities(), marks, w.world.read<entities::EntityTypeComponent>(),
                 w.world.read<TransformComponent>(), w.world.read<tiled::TiledObjectComponent>())) {
    EXPECT_EQ(fort.name, "fort");
    EXPECT_EQ(kind.kind, EntityType::Chest);
    // Object 2 is the chest; the guard would show 3.
    EXPECT_EQ(object.object_id, 2u);
    const Vec2 at = transform.position.value;
    // The group's origin lies inside the 20 × 20 borders, and the chest stands 1 to its right, so
    // its x runs from 1 to 21 while its y keeps the borders' range.
    EXPECT_TRUE(at.x > 1.0f && at.x < 21.0f && at.y > 0.0f && at.y < 20.0f) << at.x << " " << at.y;
  }
  // Nothing more until the countdown runs out (below 0, 51 s later).
  for (int i = 0; i < 50; ++i) w.tick();
  EXPECT_EQ(w.forts().size(), 1u);
  w.tick();
  EXPECT_EQ(w.forts().size(), 2u);
}

TEST(Forts, AForcedRunPlacesOneFortATickUntilTheMaximumThenStops) {
  FortsConfig config = open_config();
  // Too long to run out within this test, so each fort counted below comes from the forced run.
  config.timeout = 1000.0;
  config.max_count = 3;
  // The groups' own timeout does not hold a forced run back.
  config.groups = {fort_group("fort", 5, 1.0f, 600.0f)};
  FortWorld w(std::move(config));
  w.tick();  // registers the reader; the timeout holds the group back
  EXPECT_TRUE(w.forts().empty());
  w.world.fetch_mut<ecs::EventChannel<gamemode::FortSpawnAllEvent>>().write({});

  std::vector<std::size_t> counts;
  ::testing::internal::CaptureStdout();
  // Two ticks more than the run needs: the fourth finds three forts and ends it, the fifth shows
  // that it stays ended.
  for (int i = 0; i < 5; ++i) {
    w.tick();
    counts.push_back(w.forts().size());
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 3, 3, 3}));
  // Printed on the three placing ticks and on the one that found the count full.
  EXPECT_EQ(printed, "Force spawn\nForce spawn\nForce spawn\nForce spawn\n");
  EXPECT_FALSE(w.system.force_spawn());
  // One notice for each fort placed; the tick that found the count full sent none.
  EXPECT_EQ(w.notices().size(), 3u);
}

TEST(Forts, AFailedPlacementWaitsTwoSecondsEvenWhenForced) {
  FortsConfig config = open_config();
  config.distance_to_player = 1000;  // no point of the map is that far
  FortWorld w(std::move(config));
  w.tick();
  EXPECT_DOUBLE_EQ(w.system.countdown(), 2.0);
  w.world.fetch_mut<ecs::EventChannel<gamemode::FortSpawnAllEvent>>().write({});
  std::vector<std::string> printed;
  for (int i = 0; i < 4; ++i) {
    ::testing::internal::CaptureStdout();
    w.tick();
    printed.push_back(::testing::internal::GetCapturedStdout());
  }
  // The countdown was 2 s when the event came: the forced run searches again
  // only once it has run out (at 1, 0 and then -1 s).
  EXPECT_EQ(printed, (std::vector<std::string>{"", "", "Force spawn\n", ""}));
  // A failed search does not end a forced run; it stays on and tries again after each wait.
  EXPECT_TRUE(w.system.force_spawn());
  // The third tick's failure loaded 2 s again, and the fourth tick took one off.
  EXPECT_DOUBLE_EQ(w.system.countdown(), 1.0);
  EXPECT_TRUE(w.forts().empty());
}

TEST(Forts, NothingRunsInTradeAndVizedivizi) {
  for (const auto mode : {gamemode::GameMode::Trade, gamemode::GameMode::Vizedivizi}) {
    FortWorld w(open_config());
    w.mode(mode);
    w.tick();
    EXPECT_TRUE(w.forts().empty());
    // Still the starting value: in these modes the countdown does not even run down.
    EXPECT_DOUBLE_EQ(w.system.countdown(), 0.0);
    EXPECT_FALSE(w.timed(kTimer));
  }
  for (const auto mode : {gamemode::GameMode::Pvp, gamemode::GameMode::BattleRoyale, gamemode::GameMode::Solo}) {
    FortWorld w(open_config());
    w.mode(mode);
    w.tick();
    EXPECT_EQ(w.forts().size(), 1u);
  }
}

TEST(Forts, AGroupNamingNoLoadedMapGroupIsLeftOutWithAWarning) {
  velmoran::testing::MemoryLogCapture log;
  FortsConfig config = open_config();
  // With weights of 100 and 1 the missing group would win about 99 of 100 draws if it were kept,
  // so the fort placed below also shows that it is out of the draw.
  config.groups = {fort_group("missing", 5, 100.0f), fort_group("fort")};
  FortWorld w(std::move(config));
  ASSERT_EQ(w.system.config().groups.size(), 1u);
  EXPECT_EQ(w.system.config().groups[0].name, "fort");
  EXPECT_TRUE(log.contains("[warning] [STARTUP] The fort group \"missing\" names no loaded map group")) << log.text();
  w.tick();
  EXPECT_EQ(w.forts(), std::vector<std::string>{"fort"});
}

TEST(Forts, WeightedDrawsRefuseWhatAllowsNoDraw) {
  random::seed_thread_generator(3);
  EXPECT_EQ(draw_by_weight({}), std::nullopt);
  EXPECT_EQ(draw_by_weight({0.0f, 0.0f}), std::nullopt);
  // One bad weight spoils the whole draw, even with a usable 1.0 beside it.
  EXPECT_EQ(draw_by_weight({1.0f, -1.0f}), std::nullopt);
  EXPECT_EQ(draw_by_weight({1.0f, std::numeric_limits<float>::quiet_NaN()}), std::nullopt);
  EXPECT_EQ(draw_by_weight({1.0f, std::numeric_limits<float>::infinity()}), std::nullopt);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(draw_by_weight({0.0f, 2.0f, 0.0f}), 1u);
  int first = 0;
  for (int i = 0; i < 1000; ++i) first += draw_by_weight({3.0f, 1.0f}) == 0u ? 1 : 0;
  // A weight of 3 out of 4 gives 750 of 1000 draws on average. The standard deviation is about 14,
  // so 60 leaves more than four of them on each side.
  EXPECT_NEAR(first, 750, 60);
}

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  // The message is streamed only when the check fails, so error() is not asked of a config that
  // was read.
  EXPECT_TRUE(config) << config.error();
  return config ? *config : Config{};
}

TEST(FortsSettings, ValuesAreReadAndBadOnesKeepTheirDefaults) {
  const FortsConfig read = read_forts_config(config_of(R"({"forts": {
    "timeout": 120, "max_count": 4, "distance_to_player": 25, "min_players": -1,
    "groups": [{"name": "fort1", "limit": 2, "weight": 0.5, "timeout": 600, "biom": "WINTER", "event": "halloween"},
               {"name": "fort2", "limit": 1, "weight": 1, "timeout": 0, "biom": "summer", "event": 7}]}})"));
  EXPECT_DOUBLE_EQ(read.timeout, 120.0);
  EXPECT_EQ(read.max_count, 4);
  EXPECT_EQ(read.distance_to_player, 25);
  EXPECT_EQ(read.min_players, -1);
  ASSERT_EQ(read.groups.size(), 2u);
  EXPECT_EQ(read.groups[0].name, "fort1");
  EXPECT_EQ(read.groups[0].event, "halloween");
  EXPECT_EQ(read.groups[0].limit, 2u);
  EXPECT_FLOAT_EQ(read.groups[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(read.groups[0].timeout, 600.0f);
  EXPECT_EQ(read.groups[0].biom, tiled::Biom::Winter);
  EXPECT_EQ(read.groups[1].event, "");  // a number is no event
  EXPECT_FALSE(read.groups_fault);

  // Each bad value falls back by itself, while the good ones above were kept: "nan" is text, and
  // 3000000000 is more than a signed 32-bit integer holds.
  const FortsConfig defaults = read_forts_config(config_of(R"({"forts": {
    "timeout": "nan", "max_count": 3000000000, "distance_to_player": "far", "min_players": "many"}})"));
  EXPECT_DOUBLE_EQ(defaults.timeout, 0.0);
  EXPECT_EQ(defaults.max_count, 0);
  EXPECT_EQ(defaults.distance_to_player, 0);
  EXPECT_EQ(defaults.min_players, 0);
  EXPECT_TRUE(defaults.groups.empty());
  EXPECT_FALSE(defaults.groups_fault);  // no groups given is no fault
}

// Unlike a single setting, a bad group takes the readable ones with it: group "a" is fine in each
// case and is still dropped.
TEST(FortsSettings, OneUnreadableGroupLeavesNoGroupsAndSaysWhyOnce) {
  struct Case {
    const char* what;
    const char* second_group;
    const char* reason;
  };
  const Case cases[] = {
      {"no weight", R"({"name": "b", "limit": 1, "timeout": 0, "biom": "summer"})", "forts.groups[1].weight"},
      {"a weight that is no number", R"({"name": "b", "limit": 1, "weight": "x", "timeout": 0, "biom": "summer"})",
       "forts.groups[1].weight"},
      {"no name", R"({"limit": 1, "weight": 1, "timeout": 0, "biom": "summer"})", "forts.groups[1].name"},
      {"a negative limit", R"({"name": "b", "limit": -1, "weight": 1, "timeout": 0, "biom": "summer"})",
       "forts.groups[1].limit"},
      {"an infinite timeout", R"({"name": "b", "limit": 1, "weight": 1, "timeout": 1e300, "biom": "summer"})",
       "forts.groups[1].timeout"},
      {"an unknown biome", R"({"name": "b", "limit": 1, "weight": 1, "timeout": 0, "biom": "jungle"})",
       "forts.groups[1].biom names no biome \"jungle\""},
      {"no record at all", R"(5)", "forts.groups[1] is no record"},
  };
  for (const Case& c : cases) {
    velmoran::testing::MemoryLogCapture log;
    // The bad record comes second, so the reason must name index 1 and not merely the list.
    const std::string json = std::string(R"({"forts": {"groups": [{"name": "a", "limit": 1, "weight": 1, "timeout": 0,
        "biom": "summer"}, )") + c.second_group + "]}}";
    const Config config = config_of(json);
    const FortsSystem system(config);
    EXPECT_TRUE(system.config().groups.empty()) << c.what;
    ASSERT_TRUE(system.config().groups_fault) << c.what;
    EXPECT_NE(system.config().groups_fault->find(c.reason), std::string::npos) << *system.config().groups_fault;
    const std::string text = log.text();
    EXPECT_NE(text.find("[warning] [STARTUP] forts.groups is unreadable, no fort is placed: "), std::string::npos)
        << text;
    // The first and the last match are the same, so there is exactly one warning.
    EXPECT_EQ(text.find("[warning]"), text.rfind("[warning]")) << c.what;
  }
}

}  // namespace
}  // namespace velmoran::modules::forts
