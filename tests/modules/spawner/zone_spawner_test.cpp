// The zone spawner: the hours it acts in, how many it makes, where, and its
// records; and the random point in a zone that it places them at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/system.h"
#include "modules/zonespawner/settings.h"
#include "modules/zonespawner/systems/zone_spawner.h"
#include "modules/spawner/spawning_fixtures.h"
#include "utils/random.h"

namespace velmoran::modules::zonespawner {
namespace {

using entities::EntityType;
using spawning_testing::make_fixture;
using tiled::GeoPoint;
using tiled::GeoRect;
using tiled::ZoneType;

// Checks the zone spawner by running it at chosen hours over one square forest and counting the
// wolves, then tests the random point in a zone and the reading of records directly. This record
// asks for wolves in that forest with no demand on player distance, and the tests change one field
// at a time. ZoneWorld hands the records to the system, and tick_at() sets the clock before the
// system runs. Placement draws from the thread's generator, so the test of exact positions replays
// the same seed.
ZoneSpawnerRecord wolves(std::uint64_t necessary, std::uint64_t hour_mod = 1) {
  ZoneSpawnerRecord record;
  record.zone_type = ZoneType::Forest;
  record.hour_mod = hour_mod;
  record.entity_type = EntityType::Wolf;
  record.player_distance = 0;
  record.radius = 1.0f;
  record.necessary_count = necessary;
  return record;
}

struct ZoneWorld : spawning_testing::SpawnWorld {
  ZoneSpawnerSystem system;

  explicit ZoneWorld(std::vector<ZoneSpawnerRecord> records) : system(std::move(records), &make_fixture) {
    // Comes first because SpawnWorld inserts no ZoneManager, and the line that adds the forest
    // fetches one.
    ecs::ensure_access<ZoneSpawnerSystem>(world);
    kind(EntityType::Wolf);
    world.fetch_mut<tiled::ZoneManager>().add_zone(ZoneType::Forest, GeoRect{{10.0f, 10.0f}, {30.0f, 30.0f}});
    // Night runs past midnight, from 20 to 6, so its start is greater than its end.
    world.insert_resource(environment::DayTime{.hour = 6.02f, .night_start = 20.0f, .night_end = 6.0f});
  }
  // A tick at `hour`, in which the whole hour changed (or not).
  void tick_at(float hour, bool hour_changed = true) {
    // The hour and its changed flag are set by hand, since no system that advances the clock runs
    // here.
    auto& day = world.fetch_mut<environment::DayTime>();
    day.hour = hour;
    day.hour_changed = hour_changed;
    world.maintain();
    system.run(world);
    world.maintain();
  }
  std::size_t wolves() const { return all(EntityType::Wolf).size(); }
};

TEST(ZoneSpawner, ActsOnlyWhenTheRoundedHourIsAMultipleOfItsHourMod) {
  struct Case {
    float hour;
    bool changed;
    std::uint64_t hour_mod;
    bool acts;
  };
  // The hour is rounded, not cut: 17.6 counts as 18 and 11.5 as 12, both multiples of 6, while
  // 5.02 counts as 5. Midnight, 0.02, rounds to 0, which is a multiple of any hour_mod. Without a
  // change of hour nothing happens, even at 6.
  const Case cases[] = {
      {6.02f, true, 6, true},    {5.02f, true, 6, false}, {12.4f, true, 6, true}, {17.6f, true, 6, true},
      {6.02f, false, 6, false},  {7.02f, true, 1, true},  {0.02f, true, 6, true}, {11.5f, true, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hour << " mod " << c.hour_mod << (c.changed ? "" : " unchanged"));
    // One wolf is wanted and none exists, so acting shows up as exactly one.
    ZoneWorld w({wolves(1, c.hour_mod)});
    w.tick_at(c.hour, c.changed);
    EXPECT_EQ(w.wolves(), c.acts ? 1u : 0u);
  }
}

TEST(ZoneSpawner, ANightRecordActsOnlyAtNight) {
  // 22 and 3 lie on either side of midnight, which a plain start-to-end comparison would get
  // wrong. The hour_mod of 1 lets any hour through, leaving night to decide.
  for (const auto& [hour, acts] : std::vector<std::pair<float, bool>>{{22.0f, true}, {3.0f, true}, {12.0f, false}}) {
    SCOPED_TRACE(hour);
    ZoneSpawnerRecord record = wolves(1);
    record.night_mode = true;
    ZoneWorld w({record});
    w.tick_at(hour);
    EXPECT_EQ(w.wolves(), acts ? 1u : 0u);
  }
}

TEST(ZoneSpawner, MakesWhatIsMissingFromTwiceAsManyTries) {
  random::seed_thread_generator(11);
  ZoneWorld w({wolves(5)});
  // These stand outside the forest and still count towards the five: the spawner counts wolves of
  // the whole world, not those in its zone. Two are missing, which gives four tries.
  for (int i = 0; i < 3; ++i) w.placed(EntityType::Wolf, {0.0f, 0.0f});
  // The tries the zone spawner will draw, replayed from the same seed.
  std::vector<Vec2> tries;
  random::seed_thread_generator(99);
  for (int i = 0; i < 4; ++i) {
    const GeoPoint p = w.world.fetch<tiled::ZoneManager>().random_point_in_zone(ZoneType::Forest);
    tries.push_back({p.x, p.y});
  }
  // The generator's next value serves as a fingerprint of its state after exactly four points.
  const auto after_tries = random::thread_generator()();

  random::seed_thread_generator(99);
  w.tick_at(6.02f);
  // Compared before anything else draws. It holds only if all four tries were drawn, although the
  // first two spots were already good enough.
  EXPECT_EQ(random::thread_generator()(), after_tries) << "exactly 4 tries";
  const auto made = w.all(EntityType::Wolf);
  ASSERT_EQ(made.size(), 5u);
  // Entities come in entity order, so the first three are the wolves placed by hand and the new
  // ones follow in the order of their tries.
  EXPECT_EQ(w.position(made[3]), tries[0]);
  EXPECT_EQ(w.position(made[4]), tries[1]);
  EXPECT_EQ(w.world.get<InitialPositionComponent>(made[4])->position, tries[1]);

  // Enough of them: nothing more.
  w.tick_at(7.02f);
  EXPECT_EQ(w.wolves(), 5u);
}

TEST(ZoneSpawner, SpotsMustBeFreeAndFarEnoughFromTheFarthestPlayer) {
  struct Case {
    const char* name;
    std::int32_t player_distance;
    std::vector<Vec2> players;
    bool walled;
    bool makes;
  };
  // The distances hold wherever in the forest the point falls. From its centre no point is farther
  // than about 14.1, and from (95, 95) none is nearer than about 91.9, so a limit of 50 is clear
  // either way. No player counts as distance 0.
  const Case cases[] = {
      {"no player, distance 0", 0, {}, false, true},
      {"no player, distance 50", 50, {}, false, false},
      {"every player too near", 50, {{20.0f, 20.0f}}, false, false},
      {"one distant player is enough", 50, {{20.0f, 20.0f}, {95.0f, 95.0f}}, false, true},
      {"the zone is walled over", 0, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZoneSpawnerRecord record = wolves(1);
    record.player_distance = c.player_distance;
    ZoneWorld w({record});
    for (const Vec2 at : c.players) w.player(at);
    // Covers 5 to 35 on each axis, the whole forest from 10 to 30 with more margin than the wolf's
    // radius of 1.
    if (c.walled) w.wall({20.0f, 20.0f}, 15.0f);
    w.tick_at(6.02f);
    EXPECT_EQ(w.wolves(), c.makes ? 1u : 0u);
  }
}

TEST(ZoneSpawner, AZoneTypeTheMapLacksPlacesAtTheOrigin) {
  ZoneSpawnerRecord record = wolves(1);
  record.zone_type = ZoneType::Hot;
  ZoneWorld w({record});
  w.tick_at(6.02f);
  const auto made = w.all(EntityType::Wolf);
  ASSERT_EQ(made.size(), 1u);
  // The origin is what random_point_in_zone returns for a type without zones, and the spawner uses
  // it like any other spot.
  EXPECT_EQ(w.position(made[0]), (Vec2{0.0f, 0.0f}));
}

TEST(RandomPointInZone, LandsInsideTheZoneOrFallsBackToItsCentroid) {
  random::seed_thread_generator(1);
  tiled::ZoneManager zones;
  // Has to run before a Cold zone is added below, as it checks the answer for a type with no
  // zones.
  EXPECT_EQ(zones.random_point_in_zone(ZoneType::Cold), (GeoPoint{0.0f, 0.0f}));
  // The first corner is repeated to close the ring. The triangle fills half of its 10 by 10
  // bounding box, so points drawn from the box without a further check would soon fail the test.
  const tiled::ZoneGeometry triangle = tiled::GeoPolygon{{{0, 0}, {10, 0}, {0, 10}, {0, 0}}};
  zones.add_zone(ZoneType::Cold, triangle);
  zones.add_zone(ZoneType::Hot, GeoPoint{3.0f, 4.0f});
  // A ring that encloses nothing: no draw lands on it and it has no centroid.
  zones.add_zone(ZoneType::Radiation, tiled::GeoPolygon{{{0, 0}, {10, 10}, {0, 0}}});
  zones.add_zone(ZoneType::Forest, GeoRect{{-5, -5}, {5, 5}});
  // The two forests lie far apart, so x alone tells which one a point came from: at most 5 for the
  // first, at least 100 for the second.
  zones.add_zone(ZoneType::Forest, GeoRect{{100, 100}, {110, 110}});
  bool first = false, second = false;
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE(tiled::contains(triangle, zones.random_point_in_zone(ZoneType::Cold)));
    const GeoPoint p = zones.random_point_in_zone(ZoneType::Forest);
    first = first || p.x < 10.0f;
    second = second || p.x >= 100.0f;
  }
  EXPECT_TRUE(first && second) << "both forests are chosen";
  EXPECT_EQ(zones.random_point_in_zone(ZoneType::Hot), (GeoPoint{3.0f, 4.0f}));
  EXPECT_EQ(zones.random_point_in_zone(ZoneType::Radiation), (GeoPoint{0.0f, 0.0f}));
}

// ---- records

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << config.error();
  return *config;
}

TEST(ZoneSpawnerRecords, ReadFromTablesOrArraysInAnyCase) {
  // The array form goes by position: zone type, hour_mod, kind, player distance, radius, count,
  // night mode. In the table form an unknown key such as "extra" is ignored, and a negative
  // distance is kept as it stands.
  const Config config = config_of(R"({"zonespawner": {"records": [
      {"zone_type": "FoReSt", "hour_mod": 6, "entity_type": "Wolf", "player_distance": -3, "radius": 1.5,
       "necessary_count": 4, "night_mode": true, "extra": 1},
      ["COLD", 1, "whitebear", 30, 2, 1, false]]}})");
  const auto records = read_zone_spawner_config(config, kRecordsKey);
  ASSERT_TRUE(records.has_value()) << records.error();
  ASSERT_EQ(records->size(), 2u);
  const ZoneSpawnerRecord& forest = (*records)[0];
  EXPECT_EQ(forest.zone_type, ZoneType::Forest);
  EXPECT_EQ(forest.hour_mod, 6u);
  EXPECT_EQ(forest.entity_type, EntityType::Wolf);
  EXPECT_EQ(forest.player_distance, -3);
  EXPECT_EQ(forest.radius, 1.5f);
  EXPECT_EQ(forest.necessary_count, 4u);
  EXPECT_TRUE(forest.night_mode);
  EXPECT_EQ((*records)[1].zone_type, ZoneType::Cold);
  EXPECT_EQ((*records)[1].entity_type, EntityType::WhiteBear);
  EXPECT_EQ(ZoneSpawnerSystem(config).records().size(), 2u);
}

TEST(ZoneSpawnerRecords, FaultsEmptyTheListOrStopTheStartUp) {
  const std::string good = R"("hour_mod": 1, "player_distance": 0, "radius": 1, "necessary_count": 1, "night_mode": false)";
  struct Case {
    std::string record;
    std::optional<std::string> fatal;  // the key the start-up names
  };
  // Two classes of fault. A missing key or a negative hour_mod makes the list unreadable and the
  // start-up check stays silent. An unknown name, or an hour_mod of 0, which no hour can be
  // divided by, is reported with the record's index and key.
  const Case cases[] = {
      {R"({"zone_type": "forest", "entity_type": "wolf", "hour_mod": 1, "radius": 1, "necessary_count": 1,
           "night_mode": false})",
       std::nullopt},  // player_distance missing: no records, silently
      {R"({"zone_type": "forest", "entity_type": "wolf", "hour_mod": -1, "player_distance": 0, "radius": 1,
           "necessary_count": 1, "night_mode": false})",
       std::nullopt},
      {R"({"zone_type": "swamp", "entity_type": "wolf", )" + good + "}", "zonespawner.records[0].zone_type"},
      {R"({"zone_type": "forest", "entity_type": "dragon", )" + good + "}", "zonespawner.records[0].entity_type"},
      {R"({"zone_type": "forest", "entity_type": "wolf", "hour_mod": 0, "player_distance": 0, "radius": 1,
           "necessary_count": 1, "night_mode": false})",
       "zonespawner.records[0].hour_mod"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const Config config = config_of(R"({"zonespawner": {"records": [)" + c.record + "]}}");
    const auto fault = check_zone_spawner_config(config);
    ASSERT_EQ(fault.has_value(), c.fatal.has_value()) << fault.value_or("");
    if (fault) {
      EXPECT_NE(fault->find(*c.fatal), std::string::npos) << *fault;
    } else {
      // The silent cases still fail on reading, so a caller of the reader can tell them from an
      // empty list.
      EXPECT_FALSE(read_zone_spawner_config(config, kRecordsKey).has_value());
    }
    // Holds for both classes: one bad record leaves the system with no records at all.
    EXPECT_TRUE(ZoneSpawnerSystem(config).records().empty());
  }
  // Having no zonespawner section is not a fault.
  EXPECT_FALSE(check_zone_spawner_config(config_of("{}")));
}

}  // namespace
}  // namespace velmoran::modules::zonespawner
