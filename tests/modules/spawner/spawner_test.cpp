// Map spawners: placement by position mode, the invisible mode's players,
// the keeping of one instance, levels, the kinds that cannot be made, and
// the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/system.h"
#include "modules/spawner/defaults.h"
#include "modules/spawner/levels.h"
#include "modules/spawner/placement.h"
#include "modules/spawner/settings.h"
#include "modules/spawner/systems/spawner.h"
#include "support/memory_log_capture.h"
#include "modules/spawner/spawning_fixtures.h"
#include "utils/random.h"

namespace velmoran::modules::spawner {
namespace {

using entities::EntityType;
using spawning_testing::FixtureKind;
using spawning_testing::make_fixture;
using spawning_testing::SpawnWorld;

// Drives a SpawnerSystem tick by tick through small worlds and reads the outcome from the entities
// present and from the spawner's own component. A test sets up fixture kinds, walls and players,
// adds spawners built from a preset, then calls tick(). Within a tick the system's run decides and
// the maintenance after it makes the entity, so results are read after the whole tick. Time comes
// from the delta given to the world, which lets waits be counted in ticks. The later tests call
// the level, placement and settings helpers directly, without the system.
struct SpawnerWorld : SpawnWorld {
  SpawnerSystem system{&make_fixture};

  // SpawnWorld registers transforms, kinds and homes but no SpawnerComponent, so the system's
  // access is set up here, before spawner() inserts the first one.
  explicit SpawnerWorld(double delta = 0.05) : SpawnWorld(delta) { ecs::ensure_access<SpawnerSystem>(world); }

  // The entity is a SpiderSpawner whatever component it gets. The car and pig tests rely on this:
  // what is made follows the component's `ty`, not the kind of the spawner entity.
  ecs::Entity spawner(SpawnerComponent component, Vec2 at = {50.0f, 50.0f}) {
    const ecs::Entity e = placed(EntityType::SpiderSpawner, at);
    world.insert(e, std::move(component));
    return e;
  }
  // The first maintenance lets the system's joins find what the test has just placed. The second
  // carries out the spawn that run() left pending; without it a new entity would not exist when
  // the test looks.
  void tick() {
    world.maintain();
    system.run(world);
    world.maintain();
  }
  // Needs a live entity that still has its SpawnerComponent, since the lookup is dereferenced
  // unchecked.
  const SpawnerComponent& of(ecs::Entity spawner) const { return *world.get<SpawnerComponent>(spawner); }
};

// A fresh copy for each caller, so a test may change fields freely. The tests rely on its timer of
// 0, timeout of 300 s and FreeNotImportant placement.
SpawnerComponent spider_spawner() { return *preset_spawner_component(EntityType::SpiderSpawner); }

// Changes the two modes and nothing else; the preset timer of 0 stays, so the first tick already
// makes an attempt.
SpawnerComponent with(SpawnPositionMode position_mode, SpawnMode mode = SpawnMode::Free) {
  SpawnerComponent c = spider_spawner();
  c.position_mode = position_mode;
  c.mode = mode;
  return c;
}

TEST(MapSpawner, PositionModesAgainstBlockedGround) {
  struct Case {
    const char* name;
    SpawnPositionMode mode;
    float wall_half;  // 0: no wall
    // near_spawner means off the exact spot but within kSpread of it on each axis.
    enum { at_spawner, near_spawner, nothing } expect;
  };
  // Walls are centred on the spawner. Half side 2 covers 48 to 52 on each axis and leaves room
  // nearby, while 30 covers 20 to 80 and leaves none. With no room, Free and Locked still spawn on
  // the spot; the two NotImportant modes give up.
  const Case cases[] = {
      {"free, open ground", SpawnPositionMode::Free, 0.0f, Case::at_spawner},
      {"free, only the spawner's spot blocked", SpawnPositionMode::Free, 2.0f, Case::near_spawner},
      {"free, everything around blocked", SpawnPositionMode::Free, 30.0f, Case::at_spawner},
      {"freenotimportant, open ground", SpawnPositionMode::FreeNotImportant, 0.0f, Case::at_spawner},
      {"freenotimportant, only the spawner's spot blocked", SpawnPositionMode::FreeNotImportant, 2.0f,
       Case::near_spawner},
      {"freenotimportant, everything around blocked", SpawnPositionMode::FreeNotImportant, 30.0f, Case::nothing},
      {"locked, open ground", SpawnPositionMode::Locked, 0.0f, Case::at_spawner},
      {"locked, blocked", SpawnPositionMode::Locked, 30.0f, Case::at_spawner},
      {"lockednotimportant, open ground", SpawnPositionMode::LockedNotImportant, 0.0f, Case::at_spawner},
      {"lockednotimportant, blocked", SpawnPositionMode::LockedNotImportant, 2.0f, Case::nothing},
  };
  const Vec2 home{50.0f, 50.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded anew for each case, so the random spots one case draws do not depend on the cases
    // before it.
    random::seed_thread_generator(7);
    SpawnerWorld w;
    w.kind(EntityType::Spider);
    if (c.wall_half > 0.0f) w.wall(home, c.wall_half);
    const ecs::Entity s = w.spawner(with(c.mode));
    w.tick();
    const auto spiders = w.all(EntityType::Spider);
    if (c.expect == Case::nothing) {
      EXPECT_TRUE(spiders.empty());
      EXPECT_FALSE(w.of(s).instance);
      // A failed placement sets the short retry delay, not the preset's timeout. Equality is exact
      // because the timer was set in this very tick and has not been counted down yet.
      EXPECT_EQ(w.of(s).timer, SpawnerSystem::kRetryDelay);
      continue;
    }
    // Stops the test here on a wrong count, because the lines below index the first spider.
    ASSERT_EQ(spiders.size(), 1u);
    EXPECT_EQ(w.of(s).instance, spiders[0]);
    const Vec2 at = w.position(spiders[0]);
    // The fixture gives each spider a home of (-1, -1), so a match proves that the spawner wrote
    // the chosen position there as well.
    EXPECT_EQ(w.world.get<InitialPositionComponent>(spiders[0])->position, at);
    if (c.expect == Case::at_spawner) {
      EXPECT_EQ(at, home);
    } else {
      EXPECT_NE(at, home);
      // The limit is tested per axis: the spread is a square around the spawner, so a corner spot
      // may be farther away than kSpread.
      EXPECT_LE(std::abs(at.x - home.x), SpawnerSystem::kSpread);
      EXPECT_LE(std::abs(at.y - home.y), SpawnerSystem::kSpread);
      // Clear of the wall by the spawner's radius.
      EXPECT_TRUE(std::abs(at.x - home.x) > 3.0f || std::abs(at.y - home.y) > 3.0f);
    }
  }
}

TEST(MapSpawner, AnInvisibleSpawnerWaitsForPlayersToBe40Away) {
  struct Case {
    float distance;
    SpawnMode mode;
    bool spawns;
  };
  // With the spawner at x 10, the player stands at 49.9, just too near, or at 50, just far enough.
  // The Free case has a player one unit away and must ignore it.
  const Case cases[] = {
      {39.9f, SpawnMode::Invisible, false},
      {40.0f, SpawnMode::Invisible, true},
      {1.0f, SpawnMode::Free, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    SpawnerWorld w;
    w.kind(EntityType::Spider);
    // Locked placement takes the spot itself, so the player's distance alone decides the outcome.
    w.spawner(with(SpawnPositionMode::Locked, c.mode), {10.0f, 50.0f});
    w.player({10.0f + c.distance, 50.0f});
    w.tick();
    EXPECT_EQ(w.all(EntityType::Spider).size(), c.spawns ? 1u : 0u);
  }
  // The player who kept it away leaves: the next attempt, 5 s later, spawns.
  SpawnerWorld w(1.0);
  w.kind(EntityType::Spider);
  w.spawner(with(SpawnPositionMode::Locked, SpawnMode::Invisible), {10.0f, 50.0f});
  const ecs::Entity player = w.player({20.0f, 50.0f});
  w.tick();
  w.world.delete_entity(player);
  // The refusal in the first tick set the timer to 5 s. These four ticks of 1 s bring it down to
  // 1, and the tick after them reaches 0 and spawns. The player's leaving does not shorten the
  // wait.
  for (int tick = 0; tick < 4; ++tick) w.tick();
  EXPECT_TRUE(w.all(EntityType::Spider).empty());
  w.tick();
  EXPECT_EQ(w.all(EntityType::Spider).size(), 1u);
}

TEST(MapSpawner, KeepsOneInstanceAndWaitsItsTimeoutOnceItIsGone) {
  SpawnerWorld w(10.0);
  w.kind(EntityType::Spider);
  const ecs::Entity first = w.spawner(spider_spawner());
  const ecs::Entity second = w.spawner(spider_spawner(), {20.0f, 20.0f});
  w.tick();  // the preset timer is 0: both spawn at once
  ASSERT_EQ(w.all(EntityType::Spider).size(), 2u);
  // 40 ticks of 10 s make 400 s, longer than the 300 s timeout, so a living instance must hold
  // back the next spawn however much time passes.
  for (int tick = 0; tick < 40; ++tick) w.tick();
  EXPECT_EQ(w.all(EntityType::Spider).size(), 2u);

  // Both die in one tick; the loss is noticed in the next, and 300 s later
  // (30 ticks of 10 s) each spawner makes its own new spider.
  w.world.delete_entity(*w.of(first).instance);
  w.world.delete_entity(*w.of(second).instance);
  w.world.maintain();
  w.tick();
  EXPECT_FALSE(w.of(first).instance);
  // The countdown starts in full in the tick that notices the loss; that tick's own 10 s are not
  // taken off.
  EXPECT_EQ(w.of(first).timer, 300.0);
  // 29 ticks use up 290 of the 300 s, so nothing may have appeared yet; the tick after the loop
  // uses the last 10.
  for (int tick = 1; tick < 30; ++tick) w.tick();
  EXPECT_TRUE(w.all(EntityType::Spider).empty());
  w.tick();
  const auto spiders = w.all(EntityType::Spider);
  ASSERT_EQ(spiders.size(), 2u);
  // Guards against both spawners recording the same spider when two are made in one tick.
  EXPECT_NE(w.of(first).instance, w.of(second).instance);
  EXPECT_TRUE(w.of(first).instance == spiders[0] || w.of(first).instance == spiders[1]);

  // An instance that loses its position counts as lost too.
  w.world.remove<TransformComponent>(*w.of(first).instance);
  // The spider entity itself is still alive, so this loss is not found by a liveness check alone.
  w.tick();
  EXPECT_FALSE(w.of(first).instance);
}

TEST(MapSpawner, TheCarSpawnersFirstAttemptComesAfterOneSecond) {
  SpawnerWorld w(0.5);
  w.kind(EntityType::Car);
  w.spawner(*preset_spawner_component(EntityType::CarSpawner));
  // The timer is counted down before it is tested: 1 s becomes 0.5 here, and 0 in the next tick,
  // which spawns at once.
  w.tick();
  EXPECT_TRUE(w.all(EntityType::Car).empty());
  w.tick();
  EXPECT_EQ(w.all(EntityType::Car).size(), 1u);
}

TEST(MapSpawner, WhatCannotBeMadeOrPlacedMakesNothingAndIsTriedAgainIn5Seconds) {
  // Declared before the world so that it is already capturing when the first attempt logs.
  testing::MemoryLogCapture log;
  // GiftBox without a transform; Santa, which this fixture factory cannot make.
  SpawnerWorld w(1.0);
  w.kind(EntityType::GiftBox, FixtureKind{.transform = false});
  SpawnerComponent boxes = spider_spawner();
  boxes.ty = EntityType::GiftBox;
  SpawnerComponent santas = spider_spawner();
  // Santa is never entered in the fixture kinds, so the maker returns a bare entity with neither
  // transform nor home.
  santas.ty = EntityType::Santa;
  const ecs::Entity box_spawner = w.spawner(boxes);
  const ecs::Entity santa_spawner = w.spawner(santas, {20.0f, 20.0f});
  // Twelve ticks of 1 s run from 0 to 11 s, long enough for the third attempt at 10 s and too
  // short for a fourth at 15 s.
  for (int tick = 0; tick < 12; ++tick) {
    w.tick();
    // The maker creates the entity before its missing transform can be noticed. Checking after
    // each tick shows that the reject is gone by the end of the same tick instead of piling up.
    EXPECT_TRUE(w.all(EntityType::GiftBox).empty()) << "tick " << tick;
  }
  // Attempts at 0, 5 and 10 s, for each of the two.
  EXPECT_EQ(w.asked(), 6u);
  EXPECT_FALSE(w.of(box_spawner).instance);
  EXPECT_FALSE(w.of(santa_spawner).instance);
  EXPECT_TRUE(log.contains("GiftBox has no transform"));
  EXPECT_TRUE(w.all(EntityType::Santa).empty());
}

TEST(MapSpawner, ASpawnedEntityWithExperienceGetsALevelFromTheLists) {
  SpawnerWorld w;
  w.kind(EntityType::Spider, FixtureKind{.experience = true});
  w.kind(EntityType::Pig);
  SpawnerComponent spiders = spider_spawner();
  spiders.level = {4, 9};
  // A weight of 0 rules out level 4, so the draw must give 9 and no seed is needed.
  spiders.level_chances = {0, 1};
  SpawnerComponent pigs = *preset_spawner_component(EntityType::PigSpawner);
  pigs.ty = EntityType::Pig;
  // Pigs have no experience component here. Their lists could be drawn from, but there is nowhere
  // to put a level, and the pig must be made all the same.
  pigs.level = {4};
  pigs.level_chances = {1};
  w.spawner(spiders);
  w.spawner(pigs, {20.0f, 20.0f});
  w.tick();
  const auto spider = w.all(EntityType::Spider);
  ASSERT_EQ(spider.size(), 1u);
  const auto& experience = *w.world.get<experience::ExperienceComponent>(spider[0]);
  EXPECT_EQ(experience.level.value, 9);
  // The new level must also be flagged as changed, not just stored.
  EXPECT_TRUE(experience.level.dirty);
  EXPECT_EQ(w.all(EntityType::Pig).size(), 1u);
}

TEST(MapSpawner, ASpawnerDeletedBeforeItsSpawnRunsRecordsNothing) {
  SpawnerWorld w;
  w.kind(EntityType::Spider);
  const ecs::Entity s = w.spawner(spider_spawner());
  w.world.maintain();
  // Spelled out instead of calling tick(), because the deletion has to fall between the run that
  // decides on the spawn and the maintenance that makes it. The spider still appears; recording it
  // must cope with the missing spawner.
  w.system.run(w.world);
  w.world.delete_entity(s);
  w.world.maintain();
  EXPECT_EQ(w.all(EntityType::Spider).size(), 1u);
}

// ---- levels

TEST(LevelDraw, SeededDrawsFollowTheWeights) {
  random::seed_thread_generator(42);
  const std::uint32_t levels[] = {1, 2, 3};
  const std::uint32_t chances[] = {75, 15, 10};
  std::map<std::uint32_t, int> seen;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) ++seen[*draw_level(levels, chances)];
  // For a share of 0.75 the standard error over 4000 draws is about 0.007, so 0.03 allows more
  // than four of them. The fixed seed keeps the result the same from run to run.
  EXPECT_NEAR(seen[1] / double(kDraws), 0.75, 0.03);
  EXPECT_NEAR(seen[2] / double(kDraws), 0.15, 0.03);
  EXPECT_NEAR(seen[3] / double(kDraws), 0.10, 0.03);
  // The lookups above add keys 1 to 3 themselves, so a size of 3 says that no other level was
  // drawn.
  EXPECT_EQ(seen.size(), 3u);

  // The same seed draws the same levels.
  random::seed_thread_generator(42);
  std::map<std::uint32_t, int> again;
  for (int i = 0; i < kDraws; ++i) ++again[*draw_level(levels, chances)];
  EXPECT_EQ(again, seen);
}

TEST(LevelDraw, ListsThatCannotBeDrawnFromGiveNoLevel) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> level;
    std::vector<std::uint32_t> chances;
    std::optional<std::uint32_t> drawn;
    // Not the same as drawing nothing: two empty lists give no level yet are a valid way to ask
    // for none.
    bool fault;
  };
  // Chances pair with levels by index, and a level without a chance cannot be drawn: {5, 6, 7}
  // with {0, 1} leaves 6 alone.
  const Case cases[] = {
      {"no lists", {}, {}, std::nullopt, false},
      {"levels without chances", {1, 2}, {}, std::nullopt, true},
      {"more chances than levels", {1}, {50, 50}, std::nullopt, true},
      {"chances of 0", {1, 2}, {0, 0}, std::nullopt, true},
      {"fewer chances than levels", {5, 6, 7}, {0, 1}, 6, false},
      // A 32-bit sum would wrap to 0 here.
      {"chances whose sum needs 64 bits", {7, 9}, {1, 0xFFFFFFFFu}, 9, false},
  };
  // Matters for the last case, where 7 keeps one share in 2^32; in the others the result does not
  // depend on the draw.
  random::seed_thread_generator(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(draw_level(c.level, c.chances), c.drawn);
    EXPECT_EQ(level_lists_fault(c.level, c.chances).has_value(), c.fault);
  }
}

// ---- placement helpers

TEST(SpawnPlacement, TheFarthestPlayerCountsCutToAWholeNumber) {
  const Vec2 players[] = {{0.0f, 3.0f}, {0.0f, 29.9f}};
  EXPECT_EQ(farthest_player_distance({0.0f, 0.0f}, players), 29);
  // No players gives 0, the same answer as a player standing on the point, so a caller that must
  // tell these apart has to look at the list.
  EXPECT_EQ(farthest_player_distance({0.0f, 0.0f}, {}), 0);
  const Vec2 far_away[] = {{3.0e38f, 3.0e38f}};
  // The difference on each axis is 6.0e38, beyond the largest float. Converting such a value to an
  // integer is undefined in C++, so the result has to be capped instead.
  EXPECT_EQ(farthest_player_distance({-3.0e38f, -3.0e38f}, far_away), std::numeric_limits<std::int32_t>::max());
}

TEST(SpawnPlacement, AFreeSpotNearIsTheCentreFirstThenARandomSpotWithinTheSpread) {
  physics::PhysicsWorld physics;
  const spatial::Area area{0.0f, 0.0f, 100.0f, 100.0f};
  // The arguments after the centre are the spread, the radius to keep clear and the number of
  // random tries.
  EXPECT_EQ(find_free_spot_near({50.0f, 50.0f}, 15.0f, 1.0f, 10, area, physics), (Vec2{50.0f, 50.0f}));
  // On the border the centre is outside; a random spot inside is taken.
  random::seed_thread_generator(5);
  // Random x values reach from -15 to 15, so about half fall outside the area; the seed makes sure
  // that one of the ten tries succeeds.
  const auto spot = find_free_spot_near({0.0f, 50.0f}, 15.0f, 1.0f, 10, area, physics);
  ASSERT_TRUE(spot);
  EXPECT_GT(spot->x, 0.0f);
  EXPECT_LE(spot->x, 15.0f);
  // No tries: only the centre.
  EXPECT_FALSE(find_free_spot_near({0.0f, 50.0f}, 15.0f, 1.0f, 0, area, physics));

  random::seed_thread_generator(5);
  for (int i = 0; i < 100; ++i) {
    // The rectangle is x, y, width and height, so x runs from 10 up to but not including 15.
    const Vec2 p = random_point_in_rect({10.0f, 20.0f, 5.0f, 2.0f});
    EXPECT_GE(p.x, 10.0f);
    EXPECT_LT(p.x, 15.0f);
    EXPECT_GE(p.y, 20.0f);
    EXPECT_LT(p.y, 22.0f);
  }
}

// ---- settings

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  // EXPECT and not ASSERT, because ASSERT returns without a value and would not compile in a
  // function that returns a Config.
  EXPECT_TRUE(config.has_value()) << config.error();
  return *config;
}

TEST(SpawnerSettings, ReadKeysReplaceThePresetAndOthersKeepIt) {
  const Config config = config_of(R"({"entities": {"spiderspawner": {"spawner": {
      "ty": "BAT", "timeout": 12.5, "mode": "INVISIBLE", "position_mode": "sideways", "radius": 3,
      "level": [5, 6], "level_chances": [1, "x"]}}}})");
  SpawnerComponent c = spider_spawner();
  read_spawner_mode_settings(c, "entities.spiderspawner", config);
  EXPECT_EQ(c.ty, EntityType::Bat);
  // A timeout that is read also sets the timer, so the first spawn waits 12.5 s instead of coming
  // at once.
  EXPECT_EQ(c.timer, 12.5);
  EXPECT_EQ(c.timeout, 12.5);
  EXPECT_EQ(c.mode, SpawnMode::Invisible);
  EXPECT_EQ(c.position_mode, SpawnPositionMode::FreeNotImportant);  // an unknown word keeps the preset
  EXPECT_EQ(c.radius, 3.0f);
  EXPECT_EQ(c.level, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(c.level_chances, (std::vector<std::uint32_t>{75, 15, 10}));  // a bad list is dropped whole

  SpawnerComponent unknown = spider_spawner();
  read_spawner_mode_settings(unknown, "entities.spiderspawner",
                             config_of(R"({"entities": {"spiderspawner": {"spawner": {"ty": "dragon"}}}})"));
  EXPECT_EQ(unknown.ty, EntityType::Spider) << "a name of no kind keeps the preset";
}

TEST(SpawnerSettings, TheStartUpCheckNamesTheKeyOfWhatCannotWork) {
  struct Case {
    const char* json;
    // The key that the fault text must contain; nullopt means the settings have to pass.
    std::optional<std::string> names;
  };
  // Lists from the file are judged together with the preset's for whatever is left out. That is
  // why setting `level` alone can produce a fault that names level_chances.
  const Case cases[] = {
      {R"({"entities": {"spiderspawner": {"spawner": {"ty": "wolf", "mode": "nonsense"}}}})", std::nullopt},
      // A kind name that names no kind keeps the preset, silently.
      {R"({"entities": {"spiderspawner": {"spawner": {"ty": "dragon"}}}})", std::nullopt},
      {R"({"entities": {"bearspawner": {"spawner": {"level_chances": [0, 0, 0]}}}})",
       "entities.bearspawner.spawner.level_chances"},
      {R"({"entities": {"wolfspawner": {"spawner": {"level_chances": [1, 1, 1, 1]}}}})",
       "entities.wolfspawner.spawner.level_chances"},
      // Only a spawned kind with levels uses the lists: a pig ignores them.
      {R"({"entities": {"pigspawner": {"spawner": {"level": [1, 2]}}}})", std::nullopt},
      {R"({"entities": {"spiderspawner": {"spawner": {"ty": "pig", "level_chances": [0, 0, 0]}}}})", std::nullopt},
      // It is the spawned kind that counts, not the spawner's preset.
      {R"({"entities": {"pigspawner": {"spawner": {"ty": "Spider", "level": [1, 2]}}}})",
       "entities.pigspawner.spawner.level_chances"},
      {R"({"entities": {"carspawner": {"spawner": {"ty": "mercenary", "level": [4], "level_chances": [0]}}}})",
       "entities.carspawner.spawner.level_chances"},
      {R"({"entities": {"pigspawner": {"spawner": {"ty": "wolf", "level": [1, 2], "level_chances": [3, 1]}}}})",
       std::nullopt},
      // Sections of other kinds are not spawners.
      {R"({"entities": {"spider": {"spawner": {"ty": "dragon"}}}})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto fault = check_spawner_settings(config_of(c.json));
    // Must stop on a mismatch: the branch below reads c.names and relies on both being set.
    ASSERT_EQ(fault.has_value(), c.names.has_value()) << fault.value_or("");
    if (fault) {
      EXPECT_NE(fault->find(*c.names), std::string::npos) << *fault;
    }
  }
}

}  // namespace
}  // namespace velmoran::modules::spawner
