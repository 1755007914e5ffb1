// The night: light hurting the creatures of darkness, and the night raids on
// the heartstones.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "core/ecs/world.h"
#include "modules/night/settings.h"
#include "modules/night/systems/light_damage.h"
#include "modules/night/systems/night_events.h"
#include "utils/random.h"

namespace velmoran::modules::night {
namespace {

// ---- light damage

struct LightWorld {
  ecs::World world;
  LightDamageSystem system;
  ecs::Entity shadow;

  explicit LightWorld(float hour = 22.0f) {
    ecs::ensure_access<LightDamageSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(environment::DayTime{.hour = hour, .night_start = 20.0f, .night_end = 6.0f});
    world.insert_resource(core::gameworld::Time{0.5, 0.0});
    shadow = world.create_entity();
    world.insert(shadow, TransformComponent({50.0f, 50.0f}, 0.0f));
    world.insert(shadow, environment::LightDamageComponent{.timer = -0.1, .timeout = 1.0, .damage = 15.0f});
  }
  ecs::Entity placed(Vec2 at, float rotation = 0.0f) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, rotation));
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }
  // A player at `at` facing `rotation`, wearing `hat`.
  ecs::Entity wearer(Vec2 at, float rotation, inventory::ItemType hat = inventory::item::LampHat) {
    const ecs::Entity e = placed(at, rotation);
    inventory::ItemInfo info;
    info.item_type = hat;
    info.stack = 1;
    inventory::InventoryComponent inventory;
    inventory.hat_slot.value.stack = inventory::make_item_stack(info, 1);
    world.insert(e, std::move(inventory));
    return e;
  }
  ecs::Entity lamp(Vec2 at, float radius) {
    const ecs::Entity e = placed(at);
    world.insert(e, LightComponent{radius});
    return e;
  }
  std::vector<damage::DamageEvent> tick() {
    auto& list = world.fetch_mut<damage::DamageEvents>().events;
    list.clear();
    world.maintain();
    system.run(world);
    return list;
  }
  double timer() const { return world.get<environment::LightDamageComponent>(shadow)->timer; }
};

// Facing the shadow from 6 units west of it.
constexpr Vec2 kWest{44.0f, 50.0f};

TEST(LightDamage, ALampHatFacingTheShadowHitsItOncePerCheck) {
  LightWorld w;
  const ecs::Entity holder = w.wearer(kWest, 0.0f);
  std::vector<int> hit_ticks;
  for (int tick = 1; tick <= 10; ++tick) {
    const auto hits = w.tick();
    if (hits.empty()) continue;
    ASSERT_EQ(hits.size(), 1u);
    hit_ticks.push_back(tick);
    EXPECT_EQ(hits[0].from, holder);
    EXPECT_EQ(hits[0].to, w.shadow);
    EXPECT_EQ(hits[0].damage, 15.0f);
    EXPECT_EQ(hits[0].tag, damage::DamageKind::light);
    EXPECT_EQ(hits[0].push, 1.0f);
    EXPECT_TRUE(hits[0].ignore_relation);
    EXPECT_EQ(hits[0].item, inventory::kNoItem);
  }
  // Checked at once (the timer was below 0); then the 1 s timer runs down to
  // 0.5, 0.0 and -0.5 in three ticks and the check comes on the tick after.
  EXPECT_EQ(hit_ticks, (std::vector<int>{1, 5, 9}));
}

TEST(LightDamage, ANegativeTimeoutChecksEveryTick) {
  LightWorld w;
  w.world.write<environment::LightDamageComponent>().get_mut(w.shadow)->timeout = -1.0;
  w.wearer(kWest, 0.0f);
  for (int tick = 0; tick < 4; ++tick) EXPECT_EQ(w.tick().size(), 1u);
}

TEST(LightDamage, OnlyLampHatsCloseEnoughAndFacingTheShadowHit) {
  struct Case {
    const char* name;
    Vec2 at;
    float rotation;
    inventory::ItemType hat = inventory::item::LampHat;
    std::size_t hits;
  };
  const float pi = std::numbers::pi_v<float>;
  const Case cases[] = {
      {"facing it from 6 west", kWest, 0.0f, inventory::item::LampHat, 1},
      {"within 25 degrees", kWest, 0.43f, inventory::item::LampHat, 1},
      {"30 degrees off", kWest, 0.53f, inventory::item::LampHat, 0},
      {"facing away", kWest, pi, inventory::item::LampHat, 0},
      {"facing it from 7.5 west", {42.5f, 50.0f}, 0.0f, inventory::item::LampHat, 0},
      {"another hat", kWest, 0.0f, inventory::item::MagicHat, 0},
      {"facing it from the north", {50.0f, 56.0f}, -pi / 2.0f, inventory::item::LampHat, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LightWorld w;
    w.wearer(c.at, c.rotation, c.hat);
    EXPECT_EQ(w.tick().size(), c.hits);
  }
  // Two wearers: two hits in one check.
  LightWorld two;
  two.wearer(kWest, 0.0f);
  two.wearer({50.0f, 44.0f}, pi / 2.0f);
  EXPECT_EQ(two.tick().size(), 2u);
}

TEST(LightDamage, TwoLampsGiveOneHitFromTheFirstThatReaches) {
  LightWorld w;
  w.lamp({52.0f, 50.0f}, 1.0f);  // too far for its light
  const ecs::Entity near = w.lamp({51.0f, 50.0f}, 3.0f);
  const ecs::Entity also = w.lamp({49.0f, 50.0f}, 3.0f);
  const auto hits = w.tick();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_TRUE(hits[0].from == near || hits[0].from == also);
  EXPECT_EQ(hits[0].to, w.shadow);
  EXPECT_TRUE(hits[0].ignore_relation);
  EXPECT_EQ(w.timer(), 1.0);
}

TEST(LightDamage, ByDayNothingHappensAndAnExpiredTimerWaitsForTheNight) {
  LightWorld w(12.0f);
  w.wearer(kWest, 0.0f);
  w.lamp({51.0f, 50.0f}, 3.0f);
  for (int tick = 0; tick < 5; ++tick) EXPECT_TRUE(w.tick().empty());
  EXPECT_EQ(w.timer(), -0.1);
  w.world.fetch_mut<environment::DayTime>().hour = 20.0f;  // the night's start bound
  EXPECT_EQ(w.tick().size(), 2u);
}

TEST(LightDamage, TheLampRadiusReadsOnlyFiniteNumbers) {
  struct Case {
    const char* json;
    float radius;
  } cases[] = {{R"({"lamp": {"light": {"radius": 6.5}}})", 6.5f},
               {R"({"lamp": {"light": {"radius": "nan"}}})", 2.0f},
               {R"({"lamp": {"light": {"radius": 1e39}}})", 2.0f},
               {R"({"lamp": {}})", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto config = Config::from_json_text(c.json);
    ASSERT_TRUE(config);
    LightComponent light{2.0f};
    read_light_config(light, "lamp", *config);
    EXPECT_EQ(light.radius, c.radius);
  }
}

// ---- night raids

struct RaidWorld {
  ecs::World world;
  std::vector<Raider> raiders;
  NightEventSystem system{[this](ecs::World&, const Raider& raider) { raiders.push_back(raider); }};
  std::uint64_t next = 0;

  RaidWorld() {
    ecs::ensure_access<NightEventSystem>(world);
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 1000.0f, 1000.0f});
    world.insert_resource(environment::DayTime{.hour = 0.01f, .day = 1, .day_changed = true});
    // One player far from every heartstone, so that every candidate is far enough.
    far_player = kind(world.create_entity(), entities::EntityType::Player, {900.0f, 900.0f});
  }
  ecs::Entity far_player;
  ecs::Entity kind(ecs::Entity e, entities::EntityType type, Vec2 at) {
    world.insert(e, entities::EntityTypeComponent{type});
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }
  // A heartstone at `at` owned by a player of `level`.
  ecs::Entity heartstone(std::int32_t level, Vec2 at = {200.0f, 200.0f}) {
    const ecs::Entity owner = world.create_entity();
    experience::ExperienceComponent experience;
    experience.level.value = level;
    world.insert(owner, std::move(experience));
    const ecs::Entity stone = kind(world.create_entity(), entities::EntityType::Heartstone, at);
    world.insert(stone, hierarchy::ChildComponent{owner, {}});
    return stone;
  }
  void dark_night() {
    gameevents::GameEvent dark;
    dark.id = "dark";
    dark.kind.type = gameevents::GameEventKind::Type::DarkNight;
    world.fetch_mut<gameevents::EventManager>().active.emplace(dark.id, dark);
  }
  std::pair<int, int> raid() {
    raiders.clear();
    world.maintain();
    system.run(world);
    int nightmares = 0;
    int shadows = 0;
    for (const Raider& r : raiders) {
      if (r.kind == entities::EntityType::Nightmare) ++nightmares;
      if (r.kind == entities::EntityType::Shadow1 || r.kind == entities::EntityType::Shadow2) ++shadows;
    }
    return {nightmares, shadows};
  }
};

TEST(NightRaids, TheOwnersLevelDecidesTheNightmaresAndADarkNightDoublesThem) {
  random::seed_thread_generator(11);
  struct Case {
    std::int32_t level;
    bool dark;
    std::pair<int, int> raiders;  // nightmares, shadows
  } cases[] = {{4, false, {0, 0}},   {5, false, {1, 5}},  {24, false, {1, 5}}, {27, false, {2, 5}},
               {30, false, {3, 5}},  {39, false, {3, 5}}, {40, false, {1, 5}}, {27, true, {4, 10}},
               {4, true, {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << (c.dark ? ", dark night" : ""));
    RaidWorld w;
    const ecs::Entity stone = w.heartstone(c.level);
    if (c.dark) w.dark_night();
    EXPECT_EQ(w.raid(), c.raiders);
    const Vec2 home = w.world.get<TransformComponent>(stone)->position.value;
    for (const Raider& r : w.raiders) {
      EXPECT_EQ(r.home.x, home.x);
      EXPECT_EQ(r.home.y, home.y);
      EXPECT_LE(std::abs(r.at.x - home.x), 40.0f);
      EXPECT_LE(std::abs(r.at.y - home.y), 40.0f);
    }
  }
  // Both shadow kinds come up.
  RaidWorld many;
  many.heartstone(10);
  many.dark_night();
  many.raid();
  int first = 0;
  for (const Raider& r : many.raiders) first += r.kind == entities::EntityType::Shadow1 ? 1 : 0;
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 10);
}

TEST(NightRaids, NoneOutsideTheDayChangeInTheModesWithoutRaidsOrWithoutAFreeFarSpot) {
  {
    RaidWorld w;
    w.heartstone(27);
    w.world.fetch_mut<environment::DayTime>().day_changed = false;
    EXPECT_EQ(w.raid(), (std::pair<int, int>{0, 0}));
  }
  for (const auto mode : {gamemode::GameMode::Pvp, gamemode::GameMode::BattleRoyale, gamemode::GameMode::Vizedivizi}) {
    RaidWorld w;
    w.heartstone(27);
    w.world.fetch_mut<gamemode::GameModeResource>().mode = mode;
    EXPECT_EQ(w.raid(), (std::pair<int, int>{0, 0})) << static_cast<int>(mode);
  }
  {
    // No player at all.
    RaidWorld w;
    w.heartstone(27);
    w.world.delete_entity(w.far_player);
    w.world.maintain();
    EXPECT_EQ(w.raid(), (std::pair<int, int>{0, 0}));
  }
  {
    // Players on both sides: the farthest is 30 or more from every candidate.
    RaidWorld w;
    w.heartstone(27);
    w.kind(w.world.create_entity(), entities::EntityType::Player, {200.0f, 200.0f});
    EXPECT_EQ(w.raid(), (std::pair<int, int>{2, 5}));
  }
  {
    // A heartstone in a corner of the map: every candidate outside the borders.
    RaidWorld w;
    w.heartstone(27, {-100.0f, -100.0f});
    EXPECT_EQ(w.raid(), (std::pair<int, int>{0, 0}));
  }
  {
    // A wall over everything around the heartstone.
    RaidWorld w;
    w.heartstone(27);
    auto& bodies = w.world.fetch_mut<physics::PhysicsWorld>();
    const auto wall = bodies.insert_body({.position = {200.0f, 200.0f}, .status = physics::BodyStatus::Static});
    bodies.attach_collider(wall, {physics::CollisionShape::rectangle(100.0f, 100.0f), {},
                                  physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup), false});
    EXPECT_EQ(w.raid(), (std::pair<int, int>{0, 0}));
  }
  {
    // An owner that is gone counts as level 0.
    RaidWorld w;
    const ecs::Entity stone = w.heartstone(30);
    w.world.delete_entity(w.world.get<hierarchy::ChildComponent>(stone)->parent);
    w.world.maintain();
    EXPECT_EQ(w.raid(), (std::pair<int, int>{0, 0}));
  }
}

TEST(NightRaids, AtMostFifteenHeartstonesAreRaided) {
  random::seed_thread_generator(3);
  RaidWorld w;
  for (int i = 0; i < 20; ++i) w.heartstone(5, {100.0f + 30.0f * static_cast<float>(i), 300.0f});
  EXPECT_EQ(w.raid(), (std::pair<int, int>{15, 75}));
}

// The heartstones raided in each of `nights` raids on the same world, as
// the x of their positions (every heartstone of these tests has its own).
std::vector<std::set<float>> raided_each_night(RaidWorld& w, int nights) {
  std::vector<std::set<float>> raided;
  for (int night = 0; night < nights; ++night) {
    w.raid();
    std::set<float>& homes = raided.emplace_back();
    for (const Raider& r : w.raiders) homes.insert(r.home.x);
  }
  return raided;
}

// Twenty heartstones, fifteen raided a night: which fifteen changes from
// night to night, so the heartstones found last get their turn too.
TEST(NightRaids, TheSpawnPointsAreShuffledEveryNight) {
  random::seed_thread_generator(5);
  RaidWorld w;
  for (int i = 0; i < 20; ++i) w.heartstone(5, {100.0f + 30.0f * static_cast<float>(i), 300.0f});
  std::set<float> ever;
  for (const std::set<float>& homes : raided_each_night(w, 10)) {
    EXPECT_EQ(homes.size(), 15u);
    ever.insert(homes.begin(), homes.end());
  }
  EXPECT_EQ(ever.size(), 20u) << "every heartstone raided on some night";
}

// Ten heartstones of level 4 among ten of level 5: the walk stops after
// fifteen points whether raided or not, so on most nights some of the ten
// that qualify are not reached. The five left over can hold at most five of
// them.
TEST(NightRaids, SkippedPointsCountTowardsTheFifteen) {
  random::seed_thread_generator(9);
  RaidWorld w;
  std::set<float> qualifying;
  for (int i = 0; i < 20; ++i) {
    const float x = 100.0f + 30.0f * static_cast<float>(i);
    const std::int32_t level = i % 2 == 0 ? 4 : 5;
    w.heartstone(level, {x, 300.0f});
    if (level == 5) qualifying.insert(x);
  }
  int short_nights = 0;
  for (const std::set<float>& homes : raided_each_night(w, 10)) {
    EXPECT_GE(homes.size(), 5u);
    EXPECT_LE(homes.size(), 10u);
    for (const float x : homes) EXPECT_TRUE(qualifying.contains(x)) << x;
    if (homes.size() < 10u) ++short_nights;
  }
  EXPECT_GT(short_nights, 0) << "some night leaves a level-5 heartstone among the five not walked";
}

}  // namespace
}  // namespace velmoran::modules::night
