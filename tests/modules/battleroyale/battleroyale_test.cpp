// The battle royale: a round from the arena's building to the reset, the
// countdown, what the reset takes and spares, a missing place, the other
// modes, and the start-up check of the arena group.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/argconfig/command_line.h"
#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "modules/forts/game_mode_fixtures.h"
#include "modules/battleroyale/module.h"
#include "modules/battleroyale/settings.h"
#include "modules/battleroyale/systems/battleroyale.h"
#include "modules/inventory/item_stack.h"
#include "modules/physics/collision_groups.h"
#include "support/memory_log_capture.h"
#include "utils/random.h"

namespace velmoran::modules::battleroyale {
namespace {

using entities::EntityType;
using game_mode_testing::GameModeWorld;

// The key the tests hand to timed(): it is expected to be known after a played round and unknown
// in the other modes.
constexpr std::string_view kTimer = "BattleRoyaleSystem";
constexpr Vec2 kPlace{50.0f, 50.0f};

// The group and the place share the name "arena", so a test using these settings chooses only the
// timeout.
BattleRoyaleConfig config_with(double timeout) { return {timeout, "arena", "arena"}; }

// Ticks of 1.01 s, so that every tick is one step of the round. The arena
// group: its main slot machine at the group's origin and a wall 2 to the
// right, which make a 3 × 1 rectangle: the clearing radius is 3.
struct RoyaleWorld : GameModeWorld {
  // The state of the round lives in the system and not in the world, so one instance has to run
  // through all ticks of a test.
  BattleRoyaleSystem system;

  // Sets the mode to battle royale and loads the arena group. With with_place false, no entity
  // carries the name the round looks for, and a test can add the place later.
  explicit RoyaleWorld(BattleRoyaleConfig config, bool with_place = true)
      : GameModeWorld(1.01), system(std::move(config)) {
    // A fixed seed keeps whatever is drawn from this thread's generator the same from run to run.
    random::seed_thread_generator(11);
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(physics::PhysicsWorld{});
    add_group("arena", game_mode_testing::group_of(
                           {game_mode_testing::point_object(1, "main", "slotmachine", {0.0f, 0.0f}),
                            game_mode_testing::point_object(2, "east wall", "woodwall", {2.0f, 0.0f})}));
    ecs::ensure_access<BattleRoyaleSystem>(world);
    mode(gamemode::GameMode::BattleRoyale);
    if (with_place) place("arena", kPlace);
  }
  // The new place counts from the next tick() on, because tick() maintains the world before it
  // runs the system.
  ecs::Entity place(const std::string& name, Vec2 at) {
    const ecs::Entity e = hashed(EntityType::Place, at);
    world.insert(e, interaction::PlaceComponent{name});
    return e;
  }
  // An entity the spatial hash knows, as its system registers what moves.
  ecs::Entity hashed(EntityType kind, Vec2 at) {
    const ecs::Entity e = placed(kind, at);
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }
  // One step of the round. The clock is moved by hand, since no schedule runs here. The first
  // maintain() lets the system's joins see what the test has just made, and the second lets the
  // test see at once what the step built or deleted.
  void tick() {
    world.fetch_mut<core::gameworld::Time>().total += world.fetch<core::gameworld::Time>().delta;
    world.maintain();
    system.run(world);
    world.maintain();
  }
  // Gives the first entity with the arena's mark, or nothing when none has it. A second arena
  // would go unnoticed here.
  std::optional<ecs::Entity> arena() const {
    for (auto [e, mark] : ecs::join(world.entities(), world.read<BattleRoyaleComponent>())) return e;
    return std::nullopt;
  }
  // The position of the current alternative in the state variant: 0 while the arena is still to be
  // built, 1 while it is to be found, 2 while it stands, and 4 when the next step is the reset.
  std::size_t state() const { return system.state().index(); }
};

TEST(BattleRoyale, ARoundBuildsTheArenaAtItsPlaceWaitsForItsFallCountsDownAndStartsAgain) {
  RoyaleWorld w(config_with(3.0));
  w.tick();  // SpawnArena
  // notices() and forced() hand out what has gathered since the last call and start again from
  // nothing. That is why the notices are empty further down, and why the second arena gives a
  // count of 1 again and not 2.
  EXPECT_EQ(w.notices(), std::vector<std::string>{"system.battleroyale_respawn"});
  EXPECT_EQ(w.forced(), 1u);
  const auto arena = w.arena();
  ASSERT_TRUE(arena);
  EXPECT_EQ(w.world.get<TransformComponent>(*arena)->position.value, kPlace);
  EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(*arena)->kind, EntityType::SlotMachine);
  EXPECT_EQ(w.state(), 1u);  // FindArena

  // The arena was built in the step before. This step finds it and keeps its entity in the state,
  // which is how its loss is noticed later.
  w.tick();
  ASSERT_TRUE(std::holds_alternative<ArenaAlive>(w.system.state()));
  EXPECT_EQ(std::get<ArenaAlive>(w.system.state()).arena, *arena);
  for (int i = 0; i < 3; ++i) w.tick();
  EXPECT_EQ(w.state(), 2u);  // the arena stands: the round goes on
  EXPECT_TRUE(w.notices().empty());

  // Deleting the entity takes the place of a fight. The maintain() completes the removal, so the
  // very next tick already meets the loss.
  w.world.delete_entity(*arena);
  w.world.maintain();
  // One list for each tick and not one flat list, so the comparison also fixes the tick in which
  // each number is sent.
  std::vector<std::vector<std::string>> heard;
  for (int i = 0; i < 5; ++i) {
    w.tick();
    heard.push_back(w.notices());
  }
  // The loss, "2", "1", the last second, the reset; then the next round.
  EXPECT_EQ(heard, (std::vector<std::vector<std::string>>{{}, {"2"}, {"1"}, {}, {}}));
  EXPECT_EQ(w.state(), 0u);
  // The reset led back to state 0, so this tick builds a new arena at the same place, with the
  // same notice as the first.
  w.tick();
  EXPECT_EQ(w.notices(), std::vector<std::string>{"system.battleroyale_respawn"});
  EXPECT_EQ(w.forced(), 1u);
  EXPECT_TRUE(w.arena());
  EXPECT_TRUE(w.timed(kTimer));
}

TEST(BattleRoyale, TheCountdownSendsTheWholeSecondsLeft) {
  struct Case {
    double timeout;
    std::vector<std::string> heard;  // from the loss of the arena to the reset
    int steps_to_reset;              // steps after the loss, the reset included
  };
  const Case cases[] = {
      {0.0, {}, 3},
      {1.0, {}, 3},
      {3.0, {"2", "1"}, 5},
      {2.5, {"1", "0"}, 5},  // half a second left still reads as a number
  };
  for (const Case& c : cases) {
    RoyaleWorld w(config_with(c.timeout));
    // The first tick builds the arena and the second finds it. Both are needed before the
    // deletion, or the round would not be in the state that notices a loss.
    w.tick();
    w.tick();
    w.world.delete_entity(*w.arena());
    w.world.maintain();
    (void)w.notices();
    std::vector<std::string> heard;
    int steps = 0;
    // The loop starts in state 2, so it runs at least once. The limit of 20 turns a round that
    // doesn't come back to 0 into a failed comparison instead of an endless test.
    while (w.state() != 0 && steps < 20) {
      w.tick();
      ++steps;
      for (auto& n : w.notices()) heard.push_back(n);
    }
    EXPECT_EQ(heard, c.heard) << c.timeout;
    EXPECT_EQ(steps, c.steps_to_reset) << c.timeout;
  }
  // The text is cut off and not rounded, so 0.99 reads "0". What a 32-bit integer cannot hold is
  // settled before the conversion: NaN gives "0", and values too large or too small give the
  // nearest limit.
  EXPECT_EQ(countdown_text(2.0), "2");
  EXPECT_EQ(countdown_text(0.99), "0");
  EXPECT_EQ(countdown_text(std::numeric_limits<double>::quiet_NaN()), "0");
  EXPECT_EQ(countdown_text(1e12), "2147483647");
  EXPECT_EQ(countdown_text(-1e12), "-2147483648");
}

// A world whose arena has just fallen: the next step is the reset.
RoyaleWorld& at_reset(RoyaleWorld& w) {
  // Four ticks lead to the reset: build, find, notice the loss, end the countdown. This works only
  // with a timeout of at most 1. With 3.0 the fourth tick would merely bring the countdown to 2,
  // and the state check below would fail.
  w.tick();
  w.tick();
  w.world.delete_entity(*w.arena());
  w.world.maintain();
  w.tick();
  w.tick();
  EXPECT_EQ(w.state(), 4u);
  return w;
}

// A connected player whose body stands at `at`.
ecs::Entity bodied_player(RoyaleWorld& w, Vec2 at) {
  const ecs::Entity e = w.connected_player(at);
  auto& physics = w.world.fetch_mut<physics::PhysicsWorld>();
  // Body and transform start at the same point, so a move has to show in both of them.
  const auto body = physics.insert_body({.position = at, .status = physics::BodyStatus::Dynamic, .mass = 1.0f});
  physics::PhysicsComponent component;
  component.body = body;
  w.world.insert(e, std::move(component));
  w.world.insert(e, inventory::InventoryComponent{});
  return e;
}

// Fills the first slot and selects an item, so that an emptied inventory differs from an untouched
// one in two ways. The entity must already have its InventoryComponent.
void give(RoyaleWorld& w, ecs::Entity e) {
  auto* inv = w.world.get_mut<inventory::InventoryComponent>(e);
  inv->grid.slots[0].stack = inventory::make_item_stack(inventory::ItemInfo{}, 3);
  inv->active_item_type.set(inventory::ItemType{1});
}

TEST(BattleRoyale, TheResetEmptiesPlayersRemovesEveryDropAndSendsPlayersToSpawnPoints) {
  RoyaleWorld w(config_with(0.0));
  // The round is brought to the reset before anything else is made, so the reset is the only step
  // these entities meet.
  at_reset(w);
  const ecs::Entity runner = bodied_player(w, {80.0f, 80.0f});
  const ecs::Entity stuck = w.connected_player({70.0f, 70.0f});  // no body: stays where it is
  w.world.insert(stuck, inventory::InventoryComponent{});
  // The chest holds the same things as the players but is no player: the reset has to leave its
  // contents alone.
  const ecs::Entity chest = w.placed(EntityType::Chest, {90.0f, 90.0f});
  w.world.insert(chest, inventory::InventoryComponent{});
  for (const ecs::Entity e : {runner, stuck, chest}) give(w, e);
  std::vector<ecs::Entity> drops;
  // Two drops lie far from the arena and one beside it, and all three must go: the radius of the
  // clearing doesn't limit the removal of drops. They come from placed(), not from hashed().
  for (const Vec2 at : {Vec2{1.0f, 1.0f}, Vec2{99.0f, 1.0f}, Vec2{50.5f, 50.5f}}) {
    drops.push_back(w.placed(EntityType::Item, at));
    w.world.insert(drops.back(), drop::DropComponent{});
  }
  // With a single spawn point there is only one possible target, so the expected position doesn't
  // depend on a random choice.
  const ecs::Entity point = w.placed(EntityType::SpawnPoint, {10.0f, 20.0f});
  w.world.insert(point, entities::SpawnPointComponent{});
  w.world.maintain();

  w.tick();
  EXPECT_EQ(w.state(), 0u);
  for (const ecs::Entity e : drops) EXPECT_FALSE(w.world.is_alive(e));
  for (const ecs::Entity e : {runner, stuck}) {
    const auto* inv = w.world.get<inventory::InventoryComponent>(e);
    EXPECT_FALSE(inv->grid.slots[0].stack.has_value());
    EXPECT_EQ(inv->active_item_type.value, inventory::kNoItem);
  }
  EXPECT_TRUE(w.world.get<inventory::InventoryComponent>(chest)->grid.slots[0].stack.has_value());
  const auto* moved = w.world.get<TransformComponent>(runner);
  EXPECT_EQ(moved->position.value, (Vec2{10.0f, 20.0f}));
  // Writing the new position is not enough: both change marks must be set as well.
  EXPECT_TRUE(moved->position.dirty);
  EXPECT_TRUE(moved->position_changed);
  // The physics body has to move together with the transform, or the two would disagree about
  // where the player stands.
  const auto body = w.world.fetch<physics::PhysicsWorld>().body(*w.world.get<physics::PhysicsComponent>(runner)->body);
  EXPECT_EQ(body->position, (Vec2{10.0f, 20.0f}));
  EXPECT_EQ(w.world.get<TransformComponent>(stuck)->position.value, (Vec2{70.0f, 70.0f}));
}

// No entity here has a SpawnPointComponent, so the reset falls back to the fixed point (5, 5).
TEST(BattleRoyale, WithoutSpawnPointsPlayersGoToFiveFive) {
  RoyaleWorld w(config_with(0.0));
  at_reset(w);
  const ecs::Entity runner = bodied_player(w, {80.0f, 80.0f});
  w.world.maintain();
  w.tick();
  EXPECT_EQ(w.world.get<TransformComponent>(runner)->position.value, (Vec2{5.0f, 5.0f}));
}

// The arena stood at (50, 50) and the radius is 3. A wall at x = 52.99 is 2.99 away and goes,
// while one at x = 53 is exactly 3 away and stays, so the limit itself is outside.
TEST(BattleRoyale, TheClearingTakesWhatStandsInsideTheRadiusButPlacesSpawnPointsAndConnections) {
  RoyaleWorld w(config_with(0.0));
  at_reset(w);
  struct Case {
    const char* what;
    EntityType kind;
    Vec2 at;
    // Adds the component that goes with the kind, such as the connection of a player or the name
    // of a place. For the walls it adds nothing.
    std::function<void(RoyaleWorld&, ecs::Entity)> extra;
    bool survives;
  };
  const auto nothing = [](RoyaleWorld&, ecs::Entity) {};
  const Case cases[] = {
      {"a wall inside", EntityType::WoodWall, {51.0f, 50.0f}, nothing, false},
      {"a wall just inside the radius", EntityType::WoodWall, {52.99f, 50.0f}, nothing, false},
      {"a wall at exactly the radius", EntityType::WoodWall, {53.0f, 50.0f}, nothing, true},
      {"a wall outside", EntityType::WoodWall, {50.0f, 54.0f}, nothing, true},
      {"a player left inside without a body", EntityType::Player, {50.0f, 51.0f},
       [](RoyaleWorld& rw, ecs::Entity e) { rw.world.insert(e, network::NetworkComponent{}); }, true},
      {"a place inside", EntityType::Place, {50.5f, 50.0f},
       [](RoyaleWorld& rw, ecs::Entity e) { rw.world.insert(e, interaction::PlaceComponent{"other"}); }, true},
      {"a spawn point inside", EntityType::SpawnPoint, {49.0f, 50.0f},
       [](RoyaleWorld& rw, ecs::Entity e) { rw.world.insert(e, entities::SpawnPointComponent{}); }, true},
      {"a connected spectator inside", EntityType::Spectator, {50.0f, 49.0f},
       [](RoyaleWorld& rw, ecs::Entity e) { rw.world.insert(e, network::NetworkComponent{}); }, true},
  };
  std::vector<ecs::Entity> made;
  for (const Case& c : cases) {
    // The clearing looks at what the spatial hash knows, so these are made with hashed(). A thing
    // from placed() would survive for the wrong reason.
    made.push_back(w.hashed(c.kind, c.at));
    c.extra(w, made.back());
  }
  // Known to the hash but without a kind: not a thing the clearing takes.
  const ecs::Entity kindless = w.world.create_entity();
  w.world.insert(kindless, TransformComponent({50.0f, 50.0f}, 0.0f));
  w.world.fetch_mut<spatial::SpatialHash>().insert(kindless, {50.0f, 50.0f});
  w.world.maintain();
  w.tick();
  for (std::size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(w.world.is_alive(made[i]), cases[i].survives) << cases[i].what;
  }
  EXPECT_TRUE(w.world.is_alive(kindless));
}

TEST(BattleRoyale, WithoutItsPlaceTheRoundWaitsSilentlyWarnedOnce) {
  // Created before the world, so it also hears what is logged while the world is set up.
  velmoran::testing::MemoryLogCapture log;
  RoyaleWorld w(config_with(0.0), false);
  for (int i = 0; i < 4; ++i) w.tick();
  EXPECT_EQ(w.state(), 0u);
  EXPECT_TRUE(w.notices().empty());
  EXPECT_EQ(w.forced(), 0u);
  EXPECT_FALSE(w.arena());
  const std::string text = log.text();
  EXPECT_NE(text.find("[warning] No place named \"arena\" (battleroyale.place): the round waits for it"),
            std::string::npos)
      << text;
  // The first and the last match are at the same position, so four waiting ticks gave one warning.
  // The check above has already ruled out that there is none.
  EXPECT_EQ(text.find("[warning]"), text.rfind("[warning]"));
  // Another place is not it.
  w.place("camp", {10.0f, 10.0f});
  w.world.maintain();
  w.tick();
  EXPECT_FALSE(w.arena());
  // The place may come late: the waiting round takes it up in the next tick, without a restart.
  w.place("arena", kPlace);
  w.world.maintain();
  w.tick();
  EXPECT_EQ(w.notices(), std::vector<std::string>{"system.battleroyale_respawn"});
  EXPECT_TRUE(w.arena());
}

TEST(BattleRoyale, OtherModesDoNothing) {
  for (const auto mode : {gamemode::GameMode::Standard, gamemode::GameMode::Trade, gamemode::GameMode::Solo,
                          gamemode::GameMode::Pvp, gamemode::GameMode::Vizedivizi, gamemode::GameMode::Mode036}) {
    RoyaleWorld w(config_with(0.0));
    // Replaces the battle royale mode set by the constructor. The place and the group are still
    // there, so the mode alone keeps the round from starting.
    w.mode(mode);
    for (int i = 0; i < 3; ++i) w.tick();
    EXPECT_EQ(w.state(), 0u);
    EXPECT_TRUE(w.notices().empty());
    EXPECT_EQ(w.forced(), 0u);
    EXPECT_FALSE(w.arena());
    EXPECT_FALSE(w.timed(kTimer));
  }
}

// Text that doesn't parse fails the test and gives an empty Config, so the caller can go on
// without reading a missing value.
Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config) << config.error();
  return config ? *config : Config{};
}

// A value of the wrong type doesn't stop the reading: the text "nan", a number as group and a list
// as place fall back to 0 and empty names.
TEST(BattleRoyaleSettings, ValuesAreReadAndBadOnesKeepTheirDefaults) {
  const auto read =
      read_battleroyale_config(config_of(R"({"battleroyale": {"timeout": 10, "group": "arena", "place": "camp"}})"));
  EXPECT_DOUBLE_EQ(read.timeout, 10.0);
  EXPECT_EQ(read.group, "arena");
  EXPECT_EQ(read.place, "camp");
  const auto bad =
      read_battleroyale_config(config_of(R"({"battleroyale": {"timeout": "nan", "group": 3, "place": [1]}})"));
  EXPECT_DOUBLE_EQ(bad.timeout, 0.0);
  EXPECT_EQ(bad.group, "");
  EXPECT_EQ(bad.place, "");
}

TEST(BattleRoyaleSettings, ABattleRoyaleServerWithoutItsArenaGroupDoesNotStart) {
  struct Case {
    gamemode::GameMode mode;
    const char* group;
    // Empty when the start-up is expected to succeed, otherwise the exact error text.
    std::optional<std::string> fault;
  };
  const Case cases[] = {
      {gamemode::GameMode::BattleRoyale, "arena", std::nullopt},
      {gamemode::GameMode::BattleRoyale, "missing", "battleroyale.group \"missing\" names no loaded map group"},
      {gamemode::GameMode::Standard, "missing", std::nullopt},
  };
  for (const Case& c : cases) {
    GameModeWorld w(0.05);
    w.mode(c.mode);
    w.add_group("arena", game_mode_testing::group_of(
                             {game_mode_testing::point_object(1, "main", "slotmachine", {0.0f, 0.0f})}));
    // The pieces close around the name: with "missing" the result is {"battleroyale": {"group":
    // "missing"}}.
    const Config config = config_of(std::string(R"({"battleroyale": {"group": ")") + c.group + "\"}}");
    const CommandLine command_line;
    const auto module = world_module();
    const auto result = module.set_up_world(w.world, {command_line, config});
    // Success becomes an empty optional and failure its text, so one comparison covers both. The
    // last case shows that the same missing group is no fault in another mode.
    EXPECT_EQ(result ? std::nullopt : std::optional<std::string>(result.error()), c.fault) << c.group;
  }
}

}  // namespace
}  // namespace velmoran::modules::battleroyale
