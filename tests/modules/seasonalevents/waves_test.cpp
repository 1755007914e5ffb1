// The Halloween zombie waves and the Christmas top-ups: when they come, where
// their creatures appear and how many.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "modules/seasonalevents/systems/christmas_event.h"
#include "modules/seasonalevents/systems/halloween_event.h"
#include "modules/seasonalevents/waves.h"
#include "utils/random.h"

namespace velmoran::modules::seasonalevents {
namespace {

using entities::EntityType;
using gameevents::GameEventKind;

// Creature factory handed to both systems. It ignores its third argument and leaves the creature
// at the origin with a default home, so a position or home other than that in a test was set by
// the system under test. The InitialPositionComponent is also what lets made_by find the creature.
ecs::Entity wave_maker(EntityType kind, ecs::World& world, std::string_view) {
  const ecs::Entity e = world.create_entity();
  world.insert(e, entities::EntityTypeComponent{kind});
  world.insert(e, TransformComponent({0.0f, 0.0f}, 0.0f));
  world.insert(e, InitialPositionComponent{});
  return e;
}

// A creature made by a wave: where it appeared and its home.
struct Made {
  Vec2 at;
  Vec2 home;
};

// A world in which a wave is due from the start: it is eight o'clock and the hour has just
// changed. A test adds the active event and whatever creatures, players or walls its case needs,
// then calls halloween_wave or christmas_wave, which run one system once.
struct WaveWorld {
  ecs::World world;
  HalloweenEventSystem halloween{&wave_maker};
  ChristmasEventSystem christmas{&wave_maker};

  WaveWorld() {
    ecs::ensure_access<HalloweenEventSystem>(world);
    ecs::ensure_access<ChristmasEventSystem>(world);
    // Registered by hand because made_by reads this storage even in the cases where no creature is
    // made.
    world.register_component<InitialPositionComponent>();
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 1000.0f, 500.0f});
    // Hour 8 with hour_changed set satisfies is_wave_moment. Day 1 is not a multiple of 3, so no
    // Santa is due unless a test sets another day.
    world.insert_resource(environment::DayTime{.hour = 8.0f, .day = 1, .hour_changed = true});
  }
  // Places an entity without an InitialPositionComponent, so made_by does not report it even apart
  // from its list of earlier entities.
  ecs::Entity add(EntityType kind, Vec2 at = {}) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }
  void start(GameEventKind::Type type) {
    gameevents::GameEvent event;
    // The id is the number of the event type, so Halloween and Christmas get different keys and
    // can be active side by side.
    event.id = std::to_string(static_cast<int>(type));
    event.kind.type = type;
    world.fetch_mut<gameevents::EventManager>().active.emplace(event.id, event);
  }
  // A static square that reaches `half` from `at` in each direction. With an owner it stands for
  // that entity's collider, without one for a wall of the map itself.
  void wall(Vec2 at, float half, std::optional<ecs::Entity> owner = std::nullopt) {
    auto& physics = world.fetch_mut<physics::PhysicsWorld>();
    const auto body = physics.insert_body({.position = at, .status = physics::BodyStatus::Static});
    physics.attach_collider(body, {physics::CollisionShape::rectangle(half, half), {},
                                   physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup), false});
    // Without an owner the body gets no entry in the map at all, which is the case the Christmas
    // test uses for the map's own wall.
    if (owner) world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, *owner};
  }
  // The entities that `run` had made, by kind.
  std::map<EntityType, std::vector<Made>> made_by(const std::function<void()>& run) {
    // Takes a snapshot of the entities that already have a kind, runs the system, and then
    // collects the ones not in the snapshot. World changes are settled with maintain before each
    // of the two joins, so that the snapshot and the result both see a finished world.
    world.maintain();
    std::unordered_set<ecs::Entity, ecs::EntityHash> before;
    ecs::join(world.entities(), world.read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity e, const entities::EntityTypeComponent&) { before.insert(e); });
    run();
    world.maintain();
    std::map<EntityType, std::vector<Made>> out;
    // The join needs kind, transform and home together. Entities lacking one of them drop out,
    // such as the bare zombies of the five hundred test.
    ecs::join(world.entities(), world.read<entities::EntityTypeComponent>(), world.read<TransformComponent>(),
              world.read<InitialPositionComponent>())
        .each([&](ecs::Entity e, const entities::EntityTypeComponent& kind, const TransformComponent& transform,
                  const InitialPositionComponent& home) {
          if (!before.contains(e)) out[kind.kind].push_back({transform.position.value, home.position});
        });
    return out;
  }
  std::map<EntityType, std::vector<Made>> halloween_wave() { return made_by([&] { halloween.run(world); }); }
  std::map<EntityType, std::vector<Made>> christmas_wave() { return made_by([&] { christmas.run(world); }); }
};

// A kind that was not made has no key in the map. Counting it as 0 lets tests expect 0 for it,
// where made.at(kind) would throw.
std::size_t count(const std::map<EntityType, std::vector<Made>>& made, EntityType kind) {
  const auto it = made.find(kind);
  return it == made.end() ? 0 : it->second.size();
}

// ---- when the waves come

TEST(Waves, TheyComeInTheTickTheHourTurnsToEightRounded) {
  struct Case {
    float hour;
    bool hour_changed;
    // Halves round up: 7.5 becomes 8 and gives a wave, while 8.5 becomes 9 and gives none.
    // Rounding halves to the even number would turn 8.5 into 8 and fail that case. The last case
    // has the right hour but no change of hour, so a wave cannot repeat in later ticks of the same
    // hour.
    bool wave;
  } cases[] = {{8.0f, true, true},  {8.49f, true, true}, {7.5f, true, true},  {8.5f, true, false},
               {7.49f, true, false}, {9.0f, true, false}, {8.0f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hour " << c.hour << (c.hour_changed ? " changed" : ""));
    EXPECT_EQ(is_wave_moment({.hour = c.hour, .hour_changed = c.hour_changed}), c.wave);
  }
}

TEST(Waves, EachRunsOnlyWhileItsEventIsActiveAndInItsModes) {
  // The two flags say whether each wave may run in that mode while its event is active. Trade and
  // Vizedivizi separate the two systems: Halloween runs there, Christmas does not.
  struct Case {
    gamemode::GameMode mode;
    bool halloween;
    bool christmas;
  } cases[] = {{gamemode::GameMode::Standard, true, true},      {gamemode::GameMode::Trade, true, false},
               {gamemode::GameMode::Solo, true, true},          {gamemode::GameMode::Pvp, false, false},
               {gamemode::GameMode::BattleRoyale, false, false}, {gamemode::GameMode::Vizedivizi, true, false},
               {gamemode::GameMode::Mode036, true, true}};
  for (const bool active : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(c.mode) << (active ? ", active" : ""));
      WaveWorld w;
      w.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
      // The player is about 427 away from the heartstone, far beyond the 30 a zombie spot needs,
      // so only the mode and the event decide the result.
      w.add(EntityType::Heartstone, {500.0f, 250.0f});
      w.add(EntityType::Player, {100.0f, 100.0f});
      if (active) {
        w.start(GameEventKind::Type::Halloween);
        w.start(GameEventKind::Type::Christmas);
      }
      EXPECT_EQ(count(w.halloween_wave(), EntityType::Zombie), active && c.halloween ? 5u : 0u);
      // No tile map: nowhere is winter, so only the perf record shows the run.
      w.world.fetch_mut<core::gameworld::PerfStatistics>().records.clear();
      w.christmas_wave();
      // The record appears only when the system got past its mode and event checks, so it shows a
      // run even though no creature could be placed.
      const bool recorded =
          w.world.fetch<core::gameworld::PerfStatistics>().records.contains(ChristmasEventSystem::timer_name);
      EXPECT_EQ(recorded, active && c.christmas);
    }
  }
}

// ---- Halloween

TEST(HalloweenWave, AtFiveHundredZombiesAWaveStillComesAtFiveHundredAndOneNone) {
  // The limit is checked against the zombies present before the wave: with 500 the full five still
  // come and make 505, with 501 none do.
  for (const auto& [zombies, wave] : {std::pair{500, true}, std::pair{501, false}}) {
    SCOPED_TRACE(zombies);
    WaveWorld w;
    w.start(GameEventKind::Type::Halloween);
    w.add(EntityType::Heartstone, {500.0f, 250.0f});
    w.add(EntityType::Player, {100.0f, 100.0f});
    // These zombies have a kind but no transform, so the limit has to count them by kind alone,
    // wherever they are.
    for (int i = 0; i < zombies; ++i) w.world.insert(w.world.create_entity(), entities::EntityTypeComponent{EntityType::Zombie});
    EXPECT_EQ(count(w.halloween_wave(), EntityType::Zombie), wave ? 5u : 0u);
  }
}

TEST(HalloweenWave, FiveZombiesASpotAtTheSpotHomedOnTheirHeartstoneAtMostFifteenSpots) {
  random::seed_thread_generator(21);
  // One stone, exactly the limit, one above it and well above it. With 16 or 20 stones, the wave
  // still has 15 spots and 75 zombies.
  for (const int stones : {1, 15, 16, 20}) {
    SCOPED_TRACE(stones);
    WaveWorld w;
    w.start(GameEventKind::Type::Halloween);
    // In the far corner, about 401 from the nearest possible stone at x 895, so the distance to
    // players never rejects a spot here.
    w.add(EntityType::Player, {990.0f, 490.0f});
    std::set<float> stone_x;
    for (int i = 0; i < stones; ++i) {
      // Stones stand 45 apart while a spot may lie up to 30 to either side, so the ranges of
      // neighbours overlap: x 60 can belong to the stone at 40 or the one at 85. The checks below
      // therefore measure from the zombie's home and not from the nearest stone.
      const float x = 40.0f + 45.0f * static_cast<float>(i);
      w.add(EntityType::Heartstone, {x, 100.0f});
      stone_x.insert(x);
    }
    const auto made = w.halloween_wave();
    ASSERT_EQ(count(made, EntityType::Zombie), 5u * std::min(stones, 15));
    // Keyed by the exact coordinates, since the five zombies of a spot appear at the very same
    // point. The number of keys is then the number of spots.
    std::map<std::pair<float, float>, int> per_spot;
    for (const Made& z : made.at(EntityType::Zombie)) {
      ++per_spot[{z.at.x, z.at.y}];
      EXPECT_TRUE(stone_x.contains(z.home.x));
      EXPECT_EQ(z.home.y, 100.0f);
      EXPECT_LT(std::abs(z.at.x - z.home.x), 30.0f);
      EXPECT_LT(std::abs(z.at.y - z.home.y), 30.0f);
    }
    EXPECT_EQ(per_spot.size(), static_cast<std::size_t>(std::min(stones, 15)));
    for (const auto& [spot, n] : per_spot) EXPECT_EQ(n, 5);
  }
}

TEST(HalloweenWave, TheFarthestPlayerMustBeThirtyAwayNoPlayerNoWave) {
  random::seed_thread_generator(2);
  int near_only_waves = 0;
  // Each round is a fresh world with new random draws; the in-game day stays 1.
  for (int day = 0; day < 30; ++day) {
    WaveWorld w;
    w.start(GameEventKind::Type::Halloween);
    w.add(EntityType::Heartstone, {500.0f, 250.0f});
    // Spots are offset by less than 30 on each axis, so with the only player on the heartstone
    // just the corners of that square are far enough away. An offset of 25 and 25 is about 35 away
    // and passes, 20 and 20 is about 28 and does not.
    w.add(EntityType::Player, {500.0f, 250.0f});
    const auto made = w.halloween_wave();
    if (count(made, EntityType::Zombie) == 0) continue;
    ++near_only_waves;
    // One zombie is enough to check, because there is one heartstone and its five zombies share a
    // spot.
    const Vec2 at = made.at(EntityType::Zombie)[0].at;
    EXPECT_GE(std::hypot(at.x - 500.0f, at.y - 250.0f), 30.0f) << "only spots 30 from the one player";
  }
  EXPECT_LT(near_only_waves, 30) << "a player on the heartstone keeps most spots away";

  // A second player far away makes the first draw pass every time.
  for (int day = 0; day < 10; ++day) {
    WaveWorld w;
    w.start(GameEventKind::Type::Halloween);
    w.add(EntityType::Heartstone, {500.0f, 250.0f});
    w.add(EntityType::Player, {500.0f, 250.0f});
    // Only the farthest player counts. This one is about 427 from the heartstone, so the player
    // standing right on it no longer holds the wave back.
    w.add(EntityType::Player, {900.0f, 400.0f});
    EXPECT_EQ(count(w.halloween_wave(), EntityType::Zombie), 5u);
  }

  WaveWorld nobody;
  nobody.start(GameEventKind::Type::Halloween);
  nobody.add(EntityType::Heartstone, {500.0f, 250.0f});
  EXPECT_EQ(count(nobody.halloween_wave(), EntityType::Zombie), 0u);
}

TEST(HalloweenWave, NoSpotOutsideTheBordersOrOverACollider) {
  {
    WaveWorld w;
    w.start(GameEventKind::Type::Halloween);
    w.add(EntityType::Player, {900.0f, 400.0f});
    // With offsets below 30, each possible spot has an x between -70 and -10, left of the border
    // at 0.
    w.add(EntityType::Heartstone, {-40.0f, 250.0f});
    EXPECT_EQ(count(w.halloween_wave(), EntityType::Zombie), 0u);
  }
  {
    WaveWorld w;
    w.start(GameEventKind::Type::Halloween);
    w.add(EntityType::Player, {900.0f, 400.0f});
    w.add(EntityType::Heartstone, {200.0f, 250.0f});
    // The wall covers x 160 to 240 and y 210 to 290, which holds all spots within 30 of the
    // heartstone. It has no owner and still blocks zombies, unlike in the Christmas wave, which
    // ignores such walls.
    w.wall({200.0f, 250.0f}, 40.0f);
    EXPECT_EQ(count(w.halloween_wave(), EntityType::Zombie), 0u);
  }
}

// ---- Christmas

// Two tiles of 500 by 500: the left one summer, the right one winter.
tiled::TileMap half_winter_map() {
  tiled::TileMap map;
  // The map counts in hundredths of a world unit here, so 50000 makes a tile 500 wide and high.
  map.tiled_map.tile_width = map.tiled_map.tile_height = 50000;
  map.tiled_map.tilesets.push_back(tiled::Tileset{.first_gid = 1, .tile_count = 2});
  map.tiled_map.layers.push_back(tiled::Layer{.kind = tiled::LayerKind::Tile, .width = 2, .height = 1, .gids = {1, 2}});
  // Built from the layers, so it has to come after the layer above is added.
  map.cells = tiled::CellTiles::from_layers(map.tiled_map);
  map.tile_properties[2].biom = static_cast<std::int32_t>(tiled::Biom::Winter);
  return map;
}

// Adds the winter map and the active Christmas event to the base world, whose constructor has
// already run.
struct ChristmasWorld : WaveWorld {
  ChristmasWorld() {
    world.insert_resource(half_winter_map());
    start(GameEventKind::Type::Christmas);
  }
  // Changes the day alone; the hour and its change flag stay, so the wave is still due.
  void day(std::int32_t count) { world.fetch_mut<environment::DayTime>().day = count; }
};

TEST(ChristmasWave, SantasEveryThirdDayTheOthersDailyOnWinterTilesUpToTheirLimits) {
  // Each kind is topped up to its limit, 2 for Santas and 10 for the others: 9 deer present means
  // 1 is made, and 12 gnomes means 0 and not a negative number. `made` lists just the kinds a case
  // checks; other kinds may appear as well.
  struct Case {
    const char* name;
    std::int32_t day;
    std::map<EntityType, int> present;
    std::map<EntityType, std::size_t> made;
  } cases[] = {
      {"day 0", 0, {}, {{EntityType::Santa, 2}, {EntityType::ChristmasDeer, 10}, {EntityType::ChristmasGnome1, 10},
                        {EntityType::ChristmasGnome2, 10}, {EntityType::ChristmasGnome3, 10}}},
      {"day 3 with 2 Santas and 9 deer about", 3,
       {{EntityType::Santa, 2}, {EntityType::ChristmasDeer, 9}},
       {{EntityType::Santa, 0}, {EntityType::ChristmasDeer, 1}, {EntityType::ChristmasGnome1, 10}}},
      {"day 6 with 1 Santa and 12 gnomes", 6, {{EntityType::Santa, 1}, {EntityType::ChristmasGnome2, 12}},
       {{EntityType::Santa, 1}, {EntityType::ChristmasGnome2, 0}, {EntityType::ChristmasGnome3, 10}}},
      {"day 4: no Santa", 4, {}, {{EntityType::Santa, 0}, {EntityType::ChristmasDeer, 10}}},
      {"day -3, a multiple of 3 too", -3, {}, {{EntityType::Santa, 2}}},
  };
  random::seed_thread_generator(13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChristmasWorld w;
    w.day(c.day);
    for (const auto& [kind, n] : c.present) {
      // Placed on the summer tile, which shows that creatures count towards the limit wherever
      // they stand.
      for (int i = 0; i < n; ++i) w.add(kind, {100.0f, 100.0f});
    }
    const auto made = w.christmas_wave();
    for (const auto& [kind, n] : c.made) EXPECT_EQ(count(made, kind), n) << entities::entity_type_name(kind);
    for (const auto& [kind, list] : made) {
      for (const Made& m : list) {
        EXPECT_GT(m.at.x, 500.0f) << "on the winter tile, 10 clear of the borders";
        EXPECT_LT(m.at.x, 990.0f);
        EXPECT_GT(m.at.y, 10.0f);
        EXPECT_LT(m.at.y, 490.0f);
        // A Christmas creature has its home where it appears, while a zombie's home is its
        // heartstone.
        EXPECT_EQ(m.home, m.at);
      }
    }
  }
}

TEST(ChristmasWave, CollidersOfUntaggedEntitiesBlockThoseOfTheTolerantTagsAndTheMapDoNot) {
  struct Case {
    const char* name;
    // No value and an empty list are different cases: an empty list means the wall has an owner
    // entity, but that entity carries no TagsComponent. One tolerated tag among several is enough,
    // as the building case shows.
    std::optional<std::vector<tags::Tag>> owner_tags;  // none: the wall belongs to no entity
    bool blocks;
  } cases[] = {
      {"the map's own wall", std::nullopt, false},
      {"an untagged entity", std::vector<tags::Tag>{}, true},
      {"a tagged but not tolerated entity", std::vector<tags::Tag>{tags::Tag::Characters}, true},
      {"a neutral", std::vector<tags::Tag>{tags::Tag::Neutrals}, false},
      {"an enemy", std::vector<tags::Tag>{tags::Tag::Enemies}, false},
      {"a building", std::vector<tags::Tag>{tags::Tag::Characters, tags::Tag::Buildings}, false},
      {"nature", std::vector<tags::Tag>{tags::Tag::Nature}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChristmasWorld w;
    std::optional<ecs::Entity> owner;
    if (c.owner_tags) {
      owner = w.world.create_entity();
      if (!c.owner_tags->empty()) w.world.insert(*owner, tags::TagsComponent{*c.owner_tags});
    }
    // Reaches x 450 to 1050 and y -50 to 550, so if this wall blocks, no point of the tile is
    // left.
    w.wall({750.0f, 250.0f}, 300.0f, owner);  // over the whole winter tile
    const auto made = w.christmas_wave();
    // Deer are the measure because they come daily; on day 1 no Santa is due anyway.
    EXPECT_EQ(count(made, EntityType::ChristmasDeer), c.blocks ? 0u : 10u);
  }
  // A point is searched 100 times at most: a map without winter makes nothing.
  ChristmasWorld summer;
  // The tiles remain, but without their properties none of them is winter any more.
  summer.world.fetch_mut<tiled::TileMap>().tile_properties.clear();
  EXPECT_TRUE(summer.christmas_wave().empty());
}

}  // namespace
}  // namespace velmoran::modules::seasonalevents
