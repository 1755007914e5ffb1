/*
 * Runs the path-finding system against a small ECS world and checks when agents search, what a
 * search leaves in them and how they are steered. In one tick the system counts down the timers,
 * searches for a limited number of due agents and then writes move and look for agents that carry
 * a PathInput. The fixture supplies the resources, the component types and two kinds of agent, one
 * due for a search and one already on a path. The PathFollow tests call the search and follow
 * functions directly, without a world.
 */
#include "modules/pathfinding/systems/pathfinding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace velmoran::modules::pathfinding {
namespace pathfinding_system_cases {

class PathFindingSystemTest : public ::testing::Test {
 protected:
  // The time step is 0.05 and the grid is empty, so timers fall by 0.05 a tick and no walls get in
  // the way.
  PathFindingSystemTest() {
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(core::gameworld::Time{0.05, 0.0});
    world.insert_resource(PathFindingGrid(50, 50));
    world.register_component<TransformComponent>();
    world.register_component<PathAgent>();
    world.register_component<PathInput>();
    world.register_component<character::InputComponent>();
  }
  // The timer keeps its default of 0, so an agent with a target is due on the first tick. Without
  // a PathInput it searches but is not steered.
  ecs::Entity agent(Vec2 at, PathTarget target, double interval = 10.0) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0));
    PathAgent a;
    a.target = target;
    a.repath_interval = interval;
    world.insert(e, a);
    return e;
  }
  // An agent that walks by its path input; its last search found `path`, and
  // the next is far off.
  ecs::Entity walker(Vec2 at, PathTarget target, std::optional<std::vector<Vec2>> path,
                     character::InputComponent input = {}) {
    const ecs::Entity e = agent(at, target, 100.0);
    PathAgent& a = *world.get_mut<PathAgent>(e);
    a.path = std::move(path);
    a.path_state = PathState::Found;
    // At 0.05 a tick this lasts 2000 ticks, so what a test sees of a walker comes from following
    // alone.
    a.repath_timer = 100.0;
    world.insert(e, PathInput{});
    world.insert(e, input);
    return e;
  }
  const PathAgent& of(ecs::Entity e) { return *world.get<PathAgent>(e); }
  const character::InputComponent& input_of(ecs::Entity e) { return *world.get<character::InputComponent>(e); }
  void tick() {
    system.run(world);
    world.maintain();
  }

  ecs::World world;
  PathFindingSystem system;
};

TEST_F(PathFindingSystemTest, BudgetPerTickIsSharedRoundRobinSoNoAgentStarves) {
  std::vector<ecs::Entity> agents;
  for (int i = 0; i < 25; ++i) agents.push_back(agent({1, 1}, Vec2{10, 10}));
  world.maintain();
  // Counts the agents that have left NotSearched. The interval of 10 outlasts the three ticks, so
  // no agent is due twice and the totals run 11, 22, 25.
  auto searched = [&] {
    return std::count_if(agents.begin(), agents.end(),
                         [&](ecs::Entity e) { return of(e).path_state != PathState::NotSearched; });
  };
  tick();
  EXPECT_EQ(searched(), 11);
  EXPECT_NE(of(agents[10]).path_state, PathState::NotSearched);
  EXPECT_EQ(of(agents[11]).path_state, PathState::NotSearched) << "the twelfth waits for the next tick";
  tick();
  EXPECT_EQ(searched(), 22);
  tick();
  EXPECT_EQ(searched(), 25) << "every agent got its search within three ticks";
}

TEST_F(PathFindingSystemTest, TimersCountDownAndSearchesRestartThem) {
  // With an interval of 0.12 the search of the first tick sets the timer to 0.12, two ticks bring
  // it to 0.02, and the fourth takes it to -0.03, which makes the agent due again.
  const ecs::Entity e = agent({1, 1}, Vec2{10, 1}, 0.12);
  const ecs::Entity idle = agent({1, 1}, NoTarget{});
  world.maintain();
  tick();
  EXPECT_EQ(of(e).path_state, PathState::Found);
  EXPECT_DOUBLE_EQ(of(e).repath_timer, 0.12);
  tick();
  tick();
  EXPECT_NEAR(of(e).repath_timer, 0.02, 1e-9);
  // Clearing the path makes the second search visible, since only a search can put one back.
  world.get_mut<PathAgent>(e)->path.reset();
  tick();  // below zero: searched again, timer restarted
  EXPECT_TRUE(of(e).path.has_value());
  // The restart sets the full interval and does not carry over the 0.03 by which the timer
  // overshot.
  EXPECT_DOUBLE_EQ(of(e).repath_timer, 0.12);
  EXPECT_EQ(of(idle).path_state, PathState::NotSearched);
  EXPECT_EQ(of(idle).repath_timer, 0.0) << "agents without a target are skipped";
}

TEST_F(PathFindingSystemTest, FollowedEntityGoneMeansNoSearchButTimerRestarts) {
  const ecs::Entity target = world.create_entity();
  world.insert(target, TransformComponent({20, 20}, 0));
  const ecs::Entity e = agent({1, 1}, target);
  world.maintain();
  tick();
  EXPECT_EQ(of(e).path_state, PathState::Found);
  EXPECT_NEAR(of(e).path->back().x, 19.84f, 1e-4);  // centre of cell 15

  world.delete_entity(target);
  world.maintain();
  // The agent is made due by hand, with its path cleared, so that a search would show.
  world.get_mut<PathAgent>(e)->repath_timer = -1;
  world.get_mut<PathAgent>(e)->path.reset();
  tick();
  EXPECT_FALSE(of(e).path.has_value());
  // Found is left over from the first search, because nothing was searched this time. The
  // restarted timer keeps the agent from coming up again on the next tick.
  EXPECT_EQ(of(e).path_state, PathState::Found);
  EXPECT_DOUBLE_EQ(of(e).repath_timer, 10.0);
}

TEST_F(PathFindingSystemTest, WalkersAreSteeredAlongTheirPathsAndLookWhereTheyGo) {
  enum class Goal { Point, Entity, GoneEntity };
  struct Case {
    const char* what;
    Vec2 position;
    Goal goal;
    Vec2 goal_at;  // the point, or where the followed entity stands
    std::optional<std::vector<Vec2>> path;
    Vec2 move_before;
    Vec2 move;  // expected; the look is expected to equal it
    std::size_t left;
  };
  // No case is expected to steer exactly north, so a result of kNorth means that the earlier
  // movement was kept.
  const Vec2 kNorth{0, 1};
  // In the second case the waypoint 0.5 away is dropped and the next, (0.5, 10), lies 10.0125
  // away, which gives the direction (0.5 / 10.0125, 10 / 10.0125) = (0.05, 0.99875).
  const Case cases[] = {
      {"far from the first waypoint: towards it", {0, 0}, Goal::Point, {30, 0}, std::vector<Vec2>{{10, 0}, {20, 0}},
       kNorth, {1, 0}, 2},
      {"0.5 from it: dropped, towards the next", {0, 0}, Goal::Point, {30, 0}, std::vector<Vec2>{{0.5f, 0}, {0.5f, 10}},
       kNorth, {0.05f, 0.99875f}, 1},
      {"exactly 0.64 from it: not reached", {0, 0}, Goal::Point, {30, 0}, std::vector<Vec2>{{0.64f, 0}}, kNorth, {1, 0},
       1},
      {"last waypoint reached: on to the point", {0, 0}, Goal::Point, {0, -5}, std::vector<Vec2>{{0.5f, 0}}, kNorth,
       {0, -1}, 0},
      {"last waypoint reached: on to the followed entity", {0, 0}, Goal::Entity, {-4, 0}, std::vector<Vec2>{{0.5f, 0}},
       kNorth, {-1, 0}, 0},
      {"last waypoint reached, followed entity gone: movement kept", {0, 0}, Goal::GoneEntity, {-4, 0},
       std::vector<Vec2>{{0.5f, 0}}, kNorth, kNorth, 0},
      {"followed entity gone: the waypoints are still walked", {0, 0}, Goal::GoneEntity, {-4, 0},
       std::vector<Vec2>{{0, -3}}, kNorth, {0, -1}, 1},
      {"no path: straight at the point", {0, 0}, Goal::Point, {-3, 0}, std::nullopt, kNorth, {-1, 0}, 0},
      {"empty path: straight at the followed entity", {0, 0}, Goal::Entity, {0, -4}, std::vector<Vec2>{}, kNorth,
       {0, -1}, 0},
      {"on the target point: stand", {2, 2}, Goal::Point, {2, 2}, std::nullopt, kNorth, {0, 0}, 0},
      {"within 0.01 of the point: stand", {2, 2}, Goal::Point, {2.005f, 2}, std::nullopt, kNorth, {0, 0}, 0},
      {"no path, followed entity gone: movement kept", {0, 0}, Goal::GoneEntity, {-4, 0}, std::nullopt, kNorth,
       kNorth, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ecs::World& w = world;
    PathTarget target = c.goal_at;
    if (c.goal == Goal::Entity || c.goal == Goal::GoneEntity) {
      const ecs::Entity followed = w.create_entity();
      w.insert(followed, TransformComponent(c.goal_at, 0));
      target = followed;
      // The agent is left holding a handle to an entity that no longer exists.
      if (c.goal == Goal::GoneEntity) w.delete_entity(followed);
    }
    // The look starts out different from the movement, so the equality below shows that it was
    // written. This holds even where the movement is kept: the look still turns to it.
    const ecs::Entity e = walker(c.position, target, c.path, {.move = c.move_before, .look = {1, 0}});
    w.maintain();
    tick();
    EXPECT_NEAR(input_of(e).move.x, c.move.x, 1e-3f);
    EXPECT_NEAR(input_of(e).move.y, c.move.y, 1e-3f);
    EXPECT_EQ(input_of(e).look, input_of(e).move);
    EXPECT_EQ(of(e).path ? of(e).path->size() : 0u, c.left);
    EXPECT_EQ(of(e).path_state, PathState::Found) << "no search was due";
    // The walker is removed so that the next case starts without it.
    w.delete_entity(e);
    w.maintain();
  }
}

TEST_F(PathFindingSystemTest, AgentsWithoutAGoalOrWithoutPathInputKeepTheirInput) {
  const character::InputComponent before{.move = {0, 1}, .look = {1, 0}};
  // The first waypoint is 0.5 away, near enough to be dropped if the path were followed, so an
  // untouched path proves that the agent was passed over. This agent lacks a target, the next one
  // lacks a PathInput.
  const ecs::Entity idle = walker({0, 0}, NoTarget{}, std::vector<Vec2>{{0.5f, 0}, {5, 0}}, before);
  const ecs::Entity unsteered = agent({0, 0}, Vec2{10, 0}, 100.0);
  world.get_mut<PathAgent>(unsteered)->path = std::vector<Vec2>{{0.5f, 0}, {5, 0}};
  world.get_mut<PathAgent>(unsteered)->path_state = PathState::Found;
  world.get_mut<PathAgent>(unsteered)->repath_timer = 100.0;
  world.insert(unsteered, before);
  world.maintain();
  tick();
  for (const ecs::Entity e : {idle, unsteered}) {
    EXPECT_EQ(input_of(e).move, before.move);
    EXPECT_EQ(input_of(e).look, before.look);
    EXPECT_EQ(of(e).path->size(), 2u) << "no waypoint dropped";
  }
}

// The search budget does not bound the following: every walker is steered
// each tick, and one searched this tick follows its new path at once.
TEST_F(PathFindingSystemTest, EveryWalkerIsSteeredEachTickAndANewPathIsFollowedAtOnce) {
  std::vector<ecs::Entity> walkers;
  // There are more walkers than the 11 searches one tick allows. The waypoint lies to the east and
  // the target to the south, so a move of (1, 0) can only come from the path.
  for (int i = 0; i < 25; ++i) walkers.push_back(walker({0, 0}, Vec2{0, -9}, std::vector<Vec2>{{3, 0}}));
  // This agent is due at once and also carries a PathInput, so a single tick has to search for it
  // and then steer it.
  const ecs::Entity fresh = agent({1, 1}, Vec2{10, 1}, 10.0);
  world.insert(fresh, PathInput{});
  world.insert(fresh, character::InputComponent{});
  world.maintain();
  tick();
  for (const ecs::Entity e : walkers) EXPECT_EQ(input_of(e).move, (Vec2{1, 0}));

  ASSERT_EQ(of(fresh).path_state, PathState::Found);
  const Vec2 next = of(fresh).path->front();
  EXPECT_NEAR(next.x, 1.92f, 1e-4f) << "the start cell's centre lay behind";
  // The expectation uses the same steering function as a reference, so this checks which point is
  // steered to and not the arithmetic.
  const Vec2 expected = steer_towards({1, 1}, next);
  EXPECT_NEAR(input_of(fresh).move.x, expected.x, 1e-5f);
  EXPECT_NEAR(input_of(fresh).move.y, expected.y, 1e-5f);
  EXPECT_EQ(input_of(fresh).look, input_of(fresh).move);

  // Walking on: each waypoint closer than 0.64 is dropped as it is reached.
  const std::size_t waypoints = of(fresh).path->size();
  // Now 0.12 from the waypoint at (1.92, 0.64), which is therefore dropped.
  world.get_mut<TransformComponent>(fresh)->position.set({1.8f, 0.64f});
  tick();
  EXPECT_EQ(of(fresh).path->size(), waypoints - 1);
  EXPECT_NEAR(input_of(fresh).move.x, 1.0f, 1e-5f) << "on to the next cell's centre, (3.2, 0.64)";
  EXPECT_NEAR(input_of(fresh).move.y, 0.0f, 1e-5f);
}

TEST(PathFollow, SearchDropsAPassedStartCell) {
  PathFindingGrid grid(20, 20);
  PathAgent a;
  // Standing near the right edge of cell (0, 0), heading right: the first
  // waypoint (0.64, 0.64) lies behind.
  search_agent_path(a, {1.27f, 0.64f}, {5.0f, 0.64f}, grid);
  ASSERT_TRUE(a.path);
  EXPECT_NEAR(a.path->front().x, 1.92f, 1e-4);
  // At x = 0.1 the centre of the start cell, 0.64, is still ahead, so it stays as the first
  // waypoint.
  PathAgent b;
  search_agent_path(b, {0.1f, 0.64f}, {5.0f, 0.64f}, grid);
  EXPECT_NEAR(b.path->front().x, 0.64f, 1e-4);
  // The position (1, 1) is already past the centre (0.64, 0.64), but the only waypoint is kept and
  // the path does not end up empty.
  PathAgent c;
  search_agent_path(c, {1, 1}, {1.1f, 1.1f}, grid);
  ASSERT_EQ(c.path->size(), 1u) << "start and goal in one cell: one waypoint";

  // Columns 5 to 19 are solid. The goal x = 20 falls in cell 15, so the goal is blocked and so are
  // the cells around it.
  PathFindingGrid walled(20, 20);
  for (std::size_t x = 0; x < 20; ++x)
    for (std::size_t y = 0; y < 20; ++y)
      if (x >= 5) walled.add_wall(x, y);
  PathAgent d;
  // An old path is put in first to show that a failed search clears it and does not leave the
  // agent walking a stale route.
  d.path = std::vector<Vec2>{{1, 1}};
  search_agent_path(d, {1, 1}, {20, 1}, walled);
  EXPECT_EQ(d.path_state, PathState::NotFound);
  EXPECT_FALSE(d.path.has_value());
}

TEST(PathFollow, SteeringCases) {
  struct Case {
    const char* what;
    std::optional<std::vector<Vec2>> path;
    Vec2 position;
    std::optional<Vec2> target;
    std::optional<Vec2> movement;
    std::size_t left;
  };
  // An empty movement means there is nowhere to go and the input should be left alone, whereas (0,
  // 0) is a real result that tells the agent to stand. A waypoint counts as reached only when it
  // is closer than 0.64, half a cell.
  const Case cases[] = {
      {"far from the first waypoint", std::vector<Vec2>{{10, 0}, {20, 0}}, {0, 0}, Vec2{30, 0}, Vec2{1, 0}, 2},
      {"0.5 from it: next waypoint", std::vector<Vec2>{{0.5f, 0}, {0.5f, 10}}, {0, 0}, Vec2{30, 0}, Vec2{0.05f, 0.99875f}, 1},
      {"exactly 0.64 is not reached", std::vector<Vec2>{{0.64f, 0}}, {0, 0}, std::nullopt, Vec2{1, 0}, 1},
      {"last waypoint reached: the target", std::vector<Vec2>{{0.5f, 0}}, {0, 0}, Vec2{0, 5}, Vec2{0, 1}, 0},
      {"last waypoint, no target: unchanged", std::vector<Vec2>{{0.5f, 0}}, {0, 0}, std::nullopt, std::nullopt, 0},
      {"no path: straight to the target", std::nullopt, {0, 0}, Vec2{-3, 0}, Vec2{-1, 0}, 0},
      {"on the target point: stand", std::vector<Vec2>{}, {2, 2}, Vec2{2, 2}, Vec2{0, 0}, 0},
      {"nothing to go to", std::nullopt, {0, 0}, std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    PathAgent a;
    a.path = c.path;
    // The call returns the direction and also removes reached waypoints from the agent, which is
    // why the remaining number is checked as well.
    const auto m = follow_path(a, c.position, c.target);
    // Stops here on a mismatch, so the expected movement is never read when it is empty.
    ASSERT_EQ(m.has_value(), c.movement.has_value()) << c.what;
    if (m) {
      EXPECT_NEAR(m->x, c.movement->x, 1e-3) << c.what;
      EXPECT_NEAR(m->y, c.movement->y, 1e-3) << c.what;
    }
    EXPECT_EQ(a.path ? a.path->size() : 0u, c.left) << c.what;
  }
}

}  // namespace pathfinding_system_cases
}  // namespace velmoran::modules::pathfinding
