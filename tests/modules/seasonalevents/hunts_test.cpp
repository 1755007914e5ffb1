// The easter and treasure hunts: their settings, the choice of a carrier,
// its prize and marker, and how carriers come and go.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "modules/environment/anchor.h"
#include "modules/seasonalevents/settings.h"
#include "modules/seasonalevents/systems/easter_event.h"
#include "modules/seasonalevents/systems/treasurehunt_event.h"
#include "utils/random.h"

namespace velmoran::modules::seasonalevents {
namespace {

using entities::EntityType;
using gameevents::GameEventKind;

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  // A bad text is recorded as a failure and the caller goes on with an empty Config. ASSERT_TRUE
  // can't be used, as it needs a function returning void.
  EXPECT_TRUE(config.has_value()) << json;
  return config ? *config : Config{};
}

// What the factory would make, reduced to what a hunt looks at.
ecs::Entity fixture_maker(EntityType kind, ecs::World& world, std::string_view) {
  // The maker is given no position and puts everything at the origin, without an AliveAnchor. That
  // markers() later finds an anchored entity near the carrier is therefore the hunt's own doing.
  const ecs::Entity e = world.create_entity();
  world.insert(e, entities::EntityTypeComponent{kind});
  world.insert(e, TransformComponent({0.0f, 0.0f}, 0.0f));
  return e;
}

// Two target kinds and two prizes leave the hunt a real choice of each. At 0.25 s a tick the
// default timeout lasts four ticks.
HuntSettings pig_hunt(float radius = 10.0f, double timeout = 1.0) {
  return {.timeout = timeout,
          .target_types = {EntityType::Pig, EntityType::Wolf},
          .prizes = {EntityType::EasterEgg1, EntityType::EasterEgg2},
          .area_radius = radius};
}

// One world with both hunts. Carriers and countdown are kept in the systems' hunt() and not in the
// world, so a test that needs a fresh hunt makes a new HuntWorld. The events, prizes and markers
// live in the world, where both hunts meet.
struct HuntWorld {
  ecs::World world;
  EasterEventSystem easter;
  TreasureHuntEventSystem treasure;

  explicit HuntWorld(HuntSettings easter_settings = pig_hunt(),
                     HuntSettings treasure_settings = {.timeout = 1.0,
                                                       .target_types = {EntityType::Pig},
                                                       .prizes = {EntityType::ForestChest},
                                                       .area_radius = 0.0f})
      : easter(std::move(easter_settings), &fixture_maker), treasure(std::move(treasure_settings), &fixture_maker) {
    ecs::ensure_access<EasterEventSystem>(world);
    // markers() reads this storage even in tests where no marker is ever made.
    world.register_component<environment::AliveAnchor>();
    // 0.25 is exact in binary, as are its multiples, so the tests can compare countdowns with
    // EXPECT_EQ.
    world.insert_resource(core::gameworld::Time{0.25, 0.0});
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 100.0f, 100.0f});
  }

  // A health of nullopt leaves the HealthComponent out altogether, which the hunts treat
  // differently from a health of 0: the first is still a candidate, the second is dead.
  ecs::Entity creature(EntityType kind, Vec2 at, std::optional<float> health = 10.0f) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, TransformComponent(at, 0.0f));
    if (health) {
      health::HealthComponent h;
      h.health.value = *health;
      h.max_health.value = 10.0f;
      world.insert(e, h);
    }
    return e;
  }
  void start(GameEventKind::Type type) {
    gameevents::GameEvent event;
    // The id is derived from the type, so an Easter and a treasure hunt event get separate entries
    // and can be active together.
    event.id = std::to_string(static_cast<int>(type));
    event.kind.type = type;
    world.fetch_mut<gameevents::EventManager>().active.emplace(event.id, event);
  }
  // Ends every active event, whichever type was started.
  void stop() { world.fetch_mut<gameevents::EventManager>().active.clear(); }
  // The entity must have a HealthComponent; one made with nullopt would give a null pointer here.
  void set_health(ecs::Entity e, float value) { world.get_mut<health::HealthComponent>(e)->health.value = value; }
  // One tick of the easter hunt, then the world's maintenance.
  void tick() {
    // The first maintain lets entities made since the last tick join before the system looks for
    // candidates; the one after the run settles what the system did before the test reads it.
    world.maintain();
    easter.run(world);
    world.maintain();
  }
  // The markers as (target, position).
  std::vector<std::pair<ecs::Entity, Vec2>> markers() const {
    std::vector<std::pair<ecs::Entity, Vec2>> out;
    // Takes in the markers of both hunts, since nothing here tells them apart. Carriers are not
    // listed, as creature() gives them no anchor.
    ecs::join(world.entities(), world.read<environment::AliveAnchor>(), world.read<TransformComponent>())
        .each([&](ecs::Entity, const environment::AliveAnchor& anchor, const TransformComponent& transform) {
          out.emplace_back(anchor.target, transform.position.value);
        });
    return out;
  }
  // The Easter hunt's carriers only, copied so they can be compared with a plain vector; the
  // treasure hunt's are read through treasure.hunt().
  std::vector<ecs::Entity> carriers() const {
    return {easter.hunt().carriers().begin(), easter.hunt().carriers().end()};
  }
};

// ---- settings

TEST(HuntSettings, KeysAreReadWhereTheyConvertAndKeepTheirDefaultsElsewhere) {
  // An empty {} stands for default HuntSettings, so those rows check that an unusable value leaves
  // the default untouched. "Pig" and "cow" both being accepted shows that the case of a kind name
  // does not matter. The Easter prizes are a list under spawn_types, the treasure prize a single
  // text under spawn_type, and each given in the other's form is ignored. 1e300 is finite as a
  // double but too large for the float radius, so it is dropped as well.
  struct Case {
    const char* name;
    std::string json;
    HuntSettings easter;
    HuntSettings treasure;
  } cases[] = {
      {"nothing set", "{}", {}, {}},
      {"every key",
       R"({"events": {"easter": {"timeout": 30, "target_types": ["Pig", "cow"], "spawn_types": ["easteregg3"],
            "area_radius": 12.5},
          "treasurehunt": {"timeout": 60.5, "target_types": ["wolf"], "spawn_type": "ForestChest",
            "area_radius": 7}}})",
       {30.0, {EntityType::Pig, EntityType::Cow}, {EntityType::EasterEgg3}, 12.5f},
       {60.5, {EntityType::Wolf}, {EntityType::ForestChest}, 7.0f}},
      {"numbers that are not finite, texts and lists of numbers",
       R"({"events": {"easter": {"timeout": "nan", "target_types": [1, 2], "spawn_types": "easteregg1",
            "area_radius": "inf"},
          "treasurehunt": {"timeout": "-inf", "area_radius": 1e300, "spawn_type": ["forestchest"]}}})",
       {},
       {}},
      {"a prize kind that names nothing leaves the treasure hunt without one",
       R"({"events": {"treasurehunt": {"spawn_type": "goldenegg"}}})", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Config config = config_of(c.json);
    const HuntSettings easter = read_easter_config(config);
    const HuntSettings treasure = read_treasurehunt_config(config);
    // Pairs each result with its expectation, Easter first, so both hunts go through the same four
    // comparisons.
    for (const auto& [got, want] : {std::pair{easter, c.easter}, std::pair{treasure, c.treasure}}) {
      EXPECT_EQ(got.timeout, want.timeout);
      EXPECT_EQ(got.target_types, want.target_types);
      EXPECT_EQ(got.prizes, want.prizes);
      EXPECT_EQ(got.area_radius, want.area_radius);
    }
  }
}

TEST(HuntSettings, AListNamingNoKindStopsTheStartUpNamingTheKeyAndAHuntWithoutPrizeIsWarnedOf) {
  for (const std::string key : {"events.easter.target_types", "events.easter.spawn_types",
                                "events.treasurehunt.target_types"}) {
    SCOPED_TRACE(key);
    const std::size_t dot = key.rfind('.');
    // "events." is 7 characters long. For "events.easter.target_types" the last dot is at 13, so
    // the section is the 6 characters from 7, "easter", and the rest after the dot is the
    // setting's name.
    const std::string section = key.substr(7, dot - 7);
    // One unknown name is enough for a fault, even next to the valid "pig".
    const Config config = config_of(R"({"events": {")" + section + R"(": {")" + key.substr(dot + 1) +
                                    R"(": ["pig", "dragon"]}}})");
    std::vector<std::string> warnings;
    const auto fault = check_hunt_settings(config, warnings);
    // Has to stop the test here, as the next lines dereference the fault.
    ASSERT_TRUE(fault.has_value());
    EXPECT_NE(fault->find(key), std::string::npos) << *fault;
    EXPECT_NE(fault->find("dragon"), std::string::npos) << *fault;
    // The constructors, run after the check, fall back to the defaults.
    EXPECT_TRUE(settings_or_defaults(&read_easter_config, config).target_types.empty());
  }

  std::vector<std::string> warnings;
  // An unknown single spawn_type is no fault, unlike an unknown name in a list; it only warns. The
  // Easter section is missing entirely, so that hunt has no prize either and is warned of first,
  // which makes two.
  EXPECT_FALSE(check_hunt_settings(config_of(R"({"events": {"treasurehunt": {"spawn_type": "goldenegg"}}})"),
                                   warnings));
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("events.easter.spawn_types"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("\"goldenegg\""), std::string::npos) << warnings[1];

  warnings.clear();
  // Neither hunt sets target_types here, and still nothing is reported: the warnings concern
  // missing prizes, not missing targets.
  EXPECT_FALSE(check_hunt_settings(config_of(R"({"events": {"easter": {"spawn_types": ["easteregg1"]},
                                                 "treasurehunt": {"spawn_type": "forestchest"}}})"),
                                   warnings));
  EXPECT_TRUE(warnings.empty());
}

// ---- the marker's text

TEST(HuntPointText, ShortestFloatsWithWholeNumbersMarkedAndExponentsOutsideTheUsualRange) {
  // The digits are the fewest that read back as the same float, not its exact value: 1e15f is
  // really 999999986991104 but prints as 1000000000000000.0. Plain notation holds from 0.0001 up
  // to 1e15 in these cases; 0.00001 and 1e16 switch to an exponent, written without a plus sign,
  // zero padding or an added ".0". Negative zero keeps its sign.
  struct Case {
    Vec2 point;
    const char* text;
  } cases[] = {
      {{12.0f, 0.5f}, "[12.0, 0.5]"},
      {{0.1f, -3.25f}, "[0.1, -3.25]"},
      {{0.0f, -0.0f}, "[0.0, -0.0]"},
      {{123456.7f, 1e15f}, "[123456.7, 1000000000000000.0]"},
      {{0.0001f, 0.00001f}, "[0.0001, 1e-5]"},
      {{1e16f, -2.5e17f}, "[1e16, -2.5e17]"},
      {{1.5e-7f, 3.0e-5f}, "[1.5e-7, 3e-5]"},
  };
  for (const Case& c : cases) EXPECT_EQ(hunt_point_text(c.point), c.text);
}

// ---- candidates

TEST(HuntCandidates, LiveEntitiesOfTheTargetKindsWithATransformInEntityOrder) {
  HuntWorld w;
  const ecs::Entity pig = w.creature(EntityType::Pig, {1.0f, 2.0f});
  // This cow and the next two pigs must all be passed over: wrong kind, health 0, and a NaN
  // health, which does not count as alive.
  w.creature(EntityType::Cow, {3.0f, 3.0f});
  w.creature(EntityType::Pig, {4.0f, 4.0f}, 0.0f);
  w.creature(EntityType::Pig, {4.0f, 4.0f}, std::nanf(""));
  const ecs::Entity healthless = w.creature(EntityType::Wolf, {5.0f, 6.0f}, std::nullopt);
  // Of a target kind but without a transform, so there would be no place to put a marker near.
  const ecs::Entity unplaced = w.world.create_entity();
  w.world.insert(unplaced, entities::EntityTypeComponent{EntityType::Pig});

  w.world.maintain();
  std::vector<HuntCandidate> found;
  collect_alive_entities_of_types(w.world, kind_set(std::vector{EntityType::Pig, EntityType::Wolf}), found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].entity, pig);
  EXPECT_EQ(found[0].kind, EntityType::Pig);
  EXPECT_EQ(found[0].health, 10.0f);
  EXPECT_EQ(found[0].position, (Vec2{1.0f, 2.0f}));
  EXPECT_EQ(found[1].entity, healthless);
  EXPECT_FALSE(found[1].health.has_value());

  // found still holds the two candidates from above, so an empty result shows that the function
  // clears the list rather than adding to it.
  collect_alive_entities_of_types(w.world, KindSet{}, found);
  EXPECT_TRUE(found.empty());
}

// ---- carriers, prizes and markers

TEST(Hunts, TheCarrierGetsACertainPrizeInPlaceOfItsOwnDeathSpawnAndAMarkerNearIt) {
  // A fixed seed makes the drawn prize and marker position the same on every run.
  random::seed_thread_generator(4);
  HuntWorld w;
  const ecs::Entity pig = w.creature(EntityType::Pig, {50.0f, 40.0f});
  // The pig starts with a rule of its own, a chance of 30 for three spiders tied to an event, so
  // that any part of it surviving the hunt would show.
  deathspawn::DeathSpawnComponent own;
  own.death_entity_set.push_back({30, {{EntityType::Spider, 3}}});
  own.death_entity_set_event = "Halloween";
  w.world.insert(pig, own);
  w.start(GameEventKind::Type::Easter);

  ::testing::internal::CaptureStdout();
  w.tick();
  const std::string printed = ::testing::internal::GetCapturedStdout();

  ASSERT_EQ(w.carriers(), std::vector{pig});
  const auto* rule = w.world.get<deathspawn::DeathSpawnComponent>(pig);
  ASSERT_NE(rule, nullptr);
  // The component is replaced as a whole: had the prize been appended, there would be two entries
  // here.
  ASSERT_EQ(rule->death_entity_set.size(), 1u);
  EXPECT_EQ(rule->death_entity_set[0].chance, 101);
  ASSERT_EQ(rule->death_entity_set[0].entities.size(), 1u);
  const EntityType prize = rule->death_entity_set[0].entities[0].entity;
  EXPECT_TRUE(prize == EntityType::EasterEgg1 || prize == EntityType::EasterEgg2);
  EXPECT_EQ(rule->death_entity_set[0].entities[0].count, 1u);
  EXPECT_FALSE(rule->death_entity_set_event.has_value()) << "the prize is tied to no event";

  const auto markers = w.markers();
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].first, pig);
  const Vec2 at = markers[0].second;
  // area_radius is the full side of the square, not half of it: 10 gives 5 to each side of the pig
  // at (50, 40), so x lies in [45, 55) and y in [35, 45).
  EXPECT_GE(at.x, 45.0f);
  EXPECT_LT(at.x, 55.0f);
  EXPECT_GE(at.y, 35.0f);
  EXPECT_LT(at.y, 45.0f);
  // Comparing the whole output also proves that one line was printed, and that it names the
  // position the marker really has.
  EXPECT_EQ(printed, "Spawn easter egg: " + hunt_point_text(at) + "\n");

  // Both prize kinds come up over many hunts.
  std::vector<int> drawn(2, 0);
  // A single hunt can show only one of the prizes. The loop does not reseed, so each round draws
  // on from the one before; with the seed again every time, all 40 could give the same egg.
  for (int i = 0; i < 40; ++i) {
    HuntWorld again;
    const ecs::Entity carrier = again.creature(EntityType::Pig, {50.0f, 40.0f});
    again.start(GameEventKind::Type::Easter);
    again.tick();
    const auto* got = again.world.get<deathspawn::DeathSpawnComponent>(carrier);
    ASSERT_NE(got, nullptr);
    ++drawn[got->death_entity_set[0].entities[0].entity == EntityType::EasterEgg1 ? 0 : 1];
  }
  EXPECT_GT(drawn[0], 0);
  EXPECT_GT(drawn[1], 0);
}

// The spot is drawn first and then clamped on each axis by itself: the carrier at (-5, 120) with
// radius 0 ends at (0, 100). With 2000 the square reaches 1000 to each side, from -950 to 1050, so
// a draw seldom falls within 0 to 100 on both axes and the marker ends on a border line.
TEST(Hunts, TheMarkerStandsInTheSquareOfTheRadiusClampedOntoTheBorders) {
  struct Case {
    const char* name;
    float radius;
    Vec2 carrier;
    std::optional<Vec2> exactly;  // else: inside the borders, on a border line
  } cases[] = {
      {"r 0 puts it on the carrier", 0.0f, {50.0f, 40.0f}, Vec2{50.0f, 40.0f}},
      {"r 0 off the map puts it on the corner", 0.0f, {-5.0f, 120.0f}, Vec2{0.0f, 100.0f}},
      {"a square far larger than the map", 2000.0f, {50.0f, 50.0f}, std::nullopt},
  };
  // Even in the huge square a draw could land inside the map, where no border line is touched; the
  // fixed seed keeps the outcome the same on every run.
  random::seed_thread_generator(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HuntWorld w(pig_hunt(c.radius));
    w.creature(EntityType::Pig, c.carrier);
    w.start(GameEventKind::Type::Easter);
    ::testing::internal::CaptureStdout();
    w.tick();
    (void)::testing::internal::GetCapturedStdout();
    const auto markers = w.markers();
    ASSERT_EQ(markers.size(), 1u);
    const Vec2 at = markers[0].second;
    if (c.exactly) {
      EXPECT_EQ(at, *c.exactly);
    } else {
      EXPECT_TRUE(at.x >= 0.0f && at.x <= 100.0f && at.y >= 0.0f && at.y <= 100.0f);
      // One coordinate on a line is enough, since the other may have been drawn inside the map.
      EXPECT_TRUE(at.x == 0.0f || at.x == 100.0f || at.y == 0.0f || at.y == 100.0f);
    }
  }
}

// Follows one countdown through its life: 0 before the event, 1.0 once a carrier is chosen, held
// while that carrier lives or the event is off, and otherwise down by 0.25 a tick until the next
// choice at 0.
TEST(Hunts, TheNextCarrierFollowsATimeoutOfActiveCarrierFreeTimeAndADeadOneLosesItsPrize) {
  HuntWorld w;  // timeout 1.0 s, 0.25 s ticks
  const ecs::Entity first = w.creature(EntityType::Pig, {10.0f, 10.0f});
  w.tick();
  EXPECT_TRUE(w.carriers().empty()) << "no carrier before the event";
  // Zero means already due, which is why the first active tick below chooses at once instead of
  // waiting out a timeout.
  EXPECT_EQ(w.easter.hunt().countdown(), 0.0) << "the countdown waits for the event";
  w.start(GameEventKind::Type::Easter);
  ::testing::internal::CaptureStdout();
  w.tick();
  ASSERT_EQ(w.carriers(), std::vector{first}) << "the first carrier on the first active tick";
  EXPECT_EQ(w.easter.hunt().countdown(), 1.0);

  // While it lives nothing runs down, even with a second candidate about.
  const ecs::Entity second = w.creature(EntityType::Wolf, {20.0f, 20.0f});
  // Eight ticks are 2 s, twice the timeout, so a countdown that ran beside a living carrier would
  // have brought in the second one.
  for (int i = 0; i < 8; ++i) w.tick();
  EXPECT_EQ(w.carriers(), std::vector{first});
  EXPECT_EQ(w.easter.hunt().countdown(), 1.0);

  // It dies and stays in the world: the prize goes with its next run.
  w.set_health(first, 0.0f);
  w.tick();
  EXPECT_EQ(w.world.get<deathspawn::DeathSpawnComponent>(first), nullptr);
  EXPECT_TRUE(w.carriers().empty());
  // The run that drops the dead carrier also counts its own tick: 1.0 - 0.25 = 0.75.
  EXPECT_EQ(w.easter.hunt().countdown(), 0.75);
  w.set_health(first, 10.0f);  // revived: still no prize
  // Without the event the countdown holds.
  w.stop();
  // Again 2 s, far more than the 0.75 left, so any running down without the event would show.
  for (int i = 0; i < 8; ++i) w.tick();
  EXPECT_EQ(w.easter.hunt().countdown(), 0.75);
  w.start(GameEventKind::Type::Easter);
  w.tick();
  w.tick();
  EXPECT_TRUE(w.carriers().empty());
  w.tick();  // 0.75 - 3 x 0.25 = 0: at zero the next is chosen
  (void)::testing::internal::GetCapturedStdout();
  ASSERT_EQ(w.carriers().size(), 1u);
  // The revived pig is a candidate again, so either may be drawn; what matters is that the one not
  // chosen has no prize.
  const ecs::Entity next = w.carriers()[0];
  EXPECT_TRUE(next == first || next == second);
  EXPECT_EQ(w.world.get<deathspawn::DeathSpawnComponent>(next == first ? second : first), nullptr);

  // A carrier that vanishes leaves too.
  w.world.delete_entity(next);
  w.world.maintain();
  // The choice above set the countdown back to 1.0, so this tick only brings it to 0.75 and no
  // successor hides the empty list.
  w.tick();
  EXPECT_TRUE(w.carriers().empty());
}

// An entity without health can be chosen, but does not count as a living carrier on the next run.
// It leaves the list without being dead, so the step that takes a dead carrier's prize does not
// apply to it.
TEST(Hunts, ACarrierWithoutHealthLeavesOnTheNextRunAndKeepsItsMarker) {
  HuntWorld w;
  const ecs::Entity stone = w.creature(EntityType::Wolf, {30.0f, 30.0f}, std::nullopt);
  w.start(GameEventKind::Type::Easter);
  ::testing::internal::CaptureStdout();
  w.tick();
  EXPECT_EQ(w.carriers(), std::vector{stone});
  EXPECT_NE(w.world.get<deathspawn::DeathSpawnComponent>(stone), nullptr);
  w.tick();
  EXPECT_TRUE(w.carriers().empty());
  EXPECT_EQ(w.easter.hunt().countdown(), 0.75) << "its timeout runs from the next run on";
  EXPECT_NE(w.world.get<deathspawn::DeathSpawnComponent>(stone), nullptr) << "not dead, so the prize stays";
  // 0.75 runs down over these three ticks, and the third both reaches 0 and chooses again.
  for (int i = 0; i < 3; ++i) w.tick();
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_EQ(w.carriers(), std::vector{stone}) << "chosen again after the timeout";
  // The first marker was not removed when the stone left the list, and the second choice added
  // another.
  EXPECT_EQ(w.markers().size(), 2u);
}

TEST(Hunts, TwoHuntsOnOneEntityLeaveOnePrizeTheLastWritten) {
  HuntWorld w;
  const ecs::Entity pig = w.creature(EntityType::Pig, {30.0f, 30.0f});
  w.start(GameEventKind::Type::TreasureHunt);
  w.start(GameEventKind::Type::Easter);
  ::testing::internal::CaptureStdout();
  w.world.maintain();
  w.treasure.run(w.world);  // the schedule runs the treasure hunt first
  // Runs without a maintain in between, so both hunts pick the pig in the same tick, and the prize
  // written here replaces the chest.
  w.easter.run(w.world);
  w.world.maintain();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // rfind with position 0 matches only at the start, so this is a prefix check. The treasure
  // radius is 0, which puts its marker exactly on the pig; the Easter spot is random, so the text
  // stops at the bracket.
  EXPECT_EQ(printed.rfind("Spawn treasure chest: [30.0, 30.0]\nSpawn easter egg: [", 0), 0u) << printed;
  EXPECT_EQ(std::vector<ecs::Entity>(w.treasure.hunt().carriers().begin(), w.treasure.hunt().carriers().end()),
            std::vector{pig});
  EXPECT_EQ(w.carriers(), std::vector{pig});
  const auto* rule = w.world.get<deathspawn::DeathSpawnComponent>(pig);
  ASSERT_NE(rule, nullptr);
  ASSERT_EQ(rule->death_entity_set.size(), 1u);
  ASSERT_EQ(rule->death_entity_set[0].entities.size(), 1u);
  // Either egg may have been drawn, so the test only rules out the chest.
  EXPECT_NE(rule->death_entity_set[0].entities[0].entity, EntityType::ForestChest);
  // The prize is overwritten but the markers are not: each hunt leaves its own, both pointing at
  // the one pig.
  EXPECT_EQ(w.markers().size(), 2u);
}

// The table fixes which modes allow hunts; a new mode needs a row of its own here. For the modes
// without hunts a second part checks that the system does nothing at all, rather than just
// choosing no carrier.
TEST(Hunts, InPvpAndBattleRoyaleNothingRunsNotEvenTheCleanUp) {
  struct Case {
    gamemode::GameMode mode;
    bool hunts;
  } cases[] = {{gamemode::GameMode::Standard, true},  {gamemode::GameMode::Trade, true},
               {gamemode::GameMode::Solo, true},      {gamemode::GameMode::Pvp, false},
               {gamemode::GameMode::BattleRoyale, false}, {gamemode::GameMode::Vizedivizi, true},
               {gamemode::GameMode::Mode036, true}};
  ::testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    HuntWorld w;
    w.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    const ecs::Entity pig = w.creature(EntityType::Pig, {30.0f, 30.0f});
    w.start(GameEventKind::Type::Easter);
    w.tick();
    EXPECT_EQ(w.carriers().size(), c.hunts ? 1u : 0u);
    EXPECT_EQ(w.markers().size(), c.hunts ? 1u : 0u);
    if (c.hunts) continue;
    // A carrier from before the mode took over keeps its prize when it dies.
    w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Standard;
    // The blocked tick before left the countdown at 0, so a single tick in Standard is enough to
    // make the pig a carrier.
    w.tick();
    w.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    w.set_health(pig, 0.0f);
    w.tick();
    // In a hunting mode this tick would have taken the dead pig's prize and dropped it from the
    // list; here both stay as they were.
    EXPECT_NE(w.world.get<deathspawn::DeathSpawnComponent>(pig), nullptr);
    EXPECT_EQ(w.carriers(), std::vector{pig});
  }
  (void)::testing::internal::GetCapturedStdout();
}

// Each row lacks one thing a hunt needs and has the other, so neither gap can hide behind the
// other.
TEST(Hunts, WithoutAPrizeKindOrTargetNoCarrierIsMarked) {
  struct Case {
    const char* name;
    HuntSettings settings;
  } cases[] = {
      {"no prize kind", {.timeout = 1.0, .target_types = {EntityType::Pig}, .prizes = {}, .area_radius = 1.0f}},
      {"no target kind", {.timeout = 1.0, .target_types = {}, .prizes = {EntityType::EasterEgg1}, .area_radius = 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HuntWorld w(c.settings);
    const ecs::Entity pig = w.creature(EntityType::Pig, {30.0f, 30.0f});
    w.start(GameEventKind::Type::Easter);
    // Five ticks are 1.25 s, past the 1.0 s timeout, so a choice that was merely delayed would
    // show as well as one on the first tick.
    for (int i = 0; i < 5; ++i) w.tick();
    EXPECT_TRUE(w.carriers().empty());
    EXPECT_EQ(w.world.get<deathspawn::DeathSpawnComponent>(pig), nullptr);
    EXPECT_TRUE(w.markers().empty());
  }
}

}  // namespace
}  // namespace velmoran::modules::seasonalevents
