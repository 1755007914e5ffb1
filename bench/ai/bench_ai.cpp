// One tick of the creature systems on one core: 2,000 mobs and 200 AI units
// among 100 moving players on a 400 x 400 world, target_search.timeout 1.0.
// A tenth of the creatures are hit by a player each tick (the hit is on the
// damage list when the target search runs); a quarter of the mobs walk by
// path (their trees follow the target and wander through the path agent).
// Mobs fight players with a sword; units follow a player and fight the mobs.
//
// Timed: `behavior` + `unit_behavior` + `targetsearch`, to hold under 2 ms a
// tick. Counted inside the timed region: heap allocations per tick and per
// system, next to the broadcasts queued (each attack announcement is one
// message, and the message layer allocates each message). The measure starts
// after 4,000 ticks, when the creatures' lists have stopped growing. `pathfinding` runs after them, outside the timed
// region, at its budget of 11 searches of at most 500 expansions a tick: its
// own timer and the searches it made are reported per tick.
//
// Moving the players, queueing the hits and emptying the damage and
// broadcast lists happen outside the timed region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/behavior_tree/tree.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/ai/mob_actions.h"
#include "modules/ai/systems/behavior.h"
#include "modules/ai/systems/targetsearch.h"
#include "modules/ai_unit/systems/unit_behavior.h"
#include "modules/ai_unit/unit_actions.h"
#include "modules/hierarchy/components.h"
#include "modules/pathfinding/systems/pathfinding.h"
#include "utils/random.h"
#include "../damage/counting_new.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;
namespace bt = core::behavior_tree;

constexpr int kMobs = 2000;
constexpr int kUnits = 200;
constexpr int kPlayers = 100;
constexpr float kSide = 400.0f;
constexpr double kTick = 0.05;
constexpr inventory::ItemType kSword = 1;

// A shot makes a bare entity instead of a real bullet, so that the figures
// hold the creatures' and units' own work.
ecs::Entity bare_bullet(entities::EntityType, ecs::World& world, std::string_view) { return world.create_entity(); }

std::shared_ptr<const bt::BehaviorTree> built(const bt::NodeSpec& spec, std::uint32_t actions) {
  auto tree = bt::build_tree(spec, actions);
  return tree ? *tree : nullptr;
}

// A fighter: chase and hit a target, otherwise wander round home.
bt::NodeSpec fighter(bool by_path) {
  using bt::action;
  const std::uint8_t approach = by_path ? 8 : 7;
  auto wander = by_path ? bt::sequence({action(27), action(29), action(28)})
                        : bt::sequence({action(0), action(1), action(2)});
  return bt::select({bt::while_loop(action(3), {bt::sequence({action(5), action(6), action(approach), action(9),
                                                              action(10), action(11), action(12)})}),
                     bt::while_loop(action(4), {std::move(wander)})});
}

// A unit: back home when far beyond the hard limit, fight what it holds,
// follow within the soft limit, otherwise stand.
bt::NodeSpec unit_tree() {
  using bt::action;
  return bt::select({bt::sequence({bt::running_as_success(action(1)), action(2)}),
                     bt::while_loop(action(6), {bt::sequence({action(7), action(8), action(10), action(11), action(12),
                                                              action(13)})}),
                     bt::while_loop(action(0), {action(2)}),
                     bt::sequence({action(5), action(4)})});
}

struct CreatureBench {
  ecs::World world;
  inventory::ItemsDatabase items;
  ai::BehaviorSystem behavior{items, &bare_bullet};
  ai_unit::UnitBehaviorSystem units{items, &bare_bullet};
  ai::TargetSearchSystem search;
  pathfinding::PathFindingSystem paths;
  std::mt19937 rng{11};
  std::vector<ecs::Entity> players;
  std::vector<ecs::Entity> creatures;
  std::vector<Vec2> player_heading;

  static Config settings() {
    auto config = Config::from_json_text(R"({"target_search": {"timeout": 1.0}})");
    return std::move(config).value();
  }

  CreatureBench() : search(settings()) {
    ecs::ensure_access<ai::BehaviorSystem>(world);
    ecs::ensure_access<ai_unit::UnitBehaviorSystem>(world);
    ecs::ensure_access<ai::TargetSearchSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, kSide, kSide});
    world.insert_resource(core::gameworld::Time{kTick, 1000.0});
    auto grid = pathfinding::PathFindingGrid::for_world_size(kSide, kSide);
    // Short walls here and there, so that paths bend.
    std::uniform_int_distribution<std::size_t> cell(0, grid->width() - 10);
    for (int w = 0; w < 400; ++w) {
      const std::size_t x = cell(rng), y = cell(rng);
      for (std::size_t k = 0; k < 8; ++k) grid->add_wall(w % 2 == 0 ? x + k : x, w % 2 == 0 ? y : y + k);
    }
    world.insert_resource(std::move(*grid));
    ecs::ensure_access<pathfinding::PathFindingSystem>(world);

    inventory::MeleeWeaponAction sword;
    sword.distance = 2.0f;
    sword.ai_distance_mul = 1.0f;
    sword.attack_angle = 90.0f;
    sword.damage = 5.0f;
    sword.pre_timeout = 0.4;
    sword.post_timeout = 0.6;
    inventory::ItemInfo record;
    record.item_type = kSword;
    record.item_action = inventory::ItemAction(inventory::ItemActionKind::meleeweapon, sword);
    items.records[kSword] = record;

    auto& table = world.fetch_mut<id::EntityTable>();
    table.entity_to_id.reserve(kMobs + kUnits + kPlayers);
    table.id_to_entity.reserve(kMobs + kUnits + kPlayers);
    std::uniform_real_distribution<float> anywhere(5.0f, kSide - 5.0f);
    std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
    for (int i = 0; i < kPlayers; ++i) {
      players.push_back(thing({anywhere(rng), anywhere(rng)}, entities::EntityType::Player));
      player_heading.push_back({turn(rng), turn(rng)});
    }
    const auto fighter_tree = built(fighter(false), ai::kMobActionCount);
    const auto path_tree = built(fighter(true), ai::kMobActionCount);
    for (int i = 0; i < kMobs; ++i) {
      const Vec2 at{anywhere(rng), anywhere(rng)};
      const ecs::Entity e = thing(at, entities::EntityType::Spider);
      const bool by_path = i % 4 == 0;
      world.insert(e, ai::BehaviorComponent{by_path ? path_tree : fighter_tree, {}});
      ai::BehaviorDataComponent data;
      data.weapon = kSword;
      data.free_state_point_choose_distance = 20.0f;
      data.free_state_home_radius = 30.0f;
      data.free_state_timeout_max = 3.0;
      data.free_state_move_timeout_max = 5.0;
      data.break_attack_timeout_max = 5.0;
      data.break_attack_timer = 5.0;
      data.break_attack_timeout_threshold = 10.0;
      world.insert(e, data);
      world.insert(e, InitialPositionComponent{at});
      world.insert(e, character::InputComponent{});
      world.insert(e, character::SpeedComponent{4.0f, 1.0f});
      ai::TargetSearchComponent s;
      s.agressive = {entities::EntityType::Player};
      s.vision_radius_low = 15.0f;
      s.vision_radius_high = 25.0f;
      world.insert(e, s);
      if (by_path) world.insert(e, pathfinding::PathAgent{});
      creatures.push_back(e);
    }
    const auto unit = built(unit_tree(), ai_unit::kUnitActionCount);
    for (int i = 0; i < kUnits; ++i) {
      const ecs::Entity owner = players[static_cast<std::size_t>(i) % players.size()];
      const Vec2 at = world.get<TransformComponent>(owner)->position.value + Vec2{2.0f, 0.0f};
      const ecs::Entity e = thing(at, entities::EntityType::Archer);
      world.insert(e, ai_unit::UnitBehaviorComponent{unit, {}, false});
      ai_unit::UnitBehaviorDataComponent data;
      data.weapon = kSword;
      data.soft_distance_limit = 6.0f;
      data.distance_limit = 3.0f;
      data.hard_distance_limit = 30.0f;
      world.insert(e, data);
      world.insert(e, character::InputComponent{});
      hierarchy::ChildComponent link;
      link.parent = owner;
      world.insert(e, link);
      ai::TargetSearchComponent s;
      s.agressive = {entities::EntityType::Spider};
      s.vision_radius_low = 12.0f;
      s.vision_radius_high = 20.0f;
      world.insert(e, s);
      creatures.push_back(e);
    }
    world.maintain();
  }

  ecs::Entity thing(Vec2 at, entities::EntityType kind) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, damage::DamageReceiverComponent{});
    const std::uint64_t id = e.index + 1;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    physics::BodyDesc desc;
    desc.position = at;
    desc.status = physics::BodyStatus::Static;
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    const physics::BodyHandle body = bodies.insert_body(desc);
    bodies.attach_collider(body, {physics::CollisionShape::circle(0.5f), {},
                                  physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup), false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent component = physics::new_physics_component();
    component.body = body;
    component.shape = physics::CollisionShape::circle(0.5f);
    world.insert(e, component);
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }

  // The players walk on (turning now and then, bouncing off the edges); a
  // tenth of the creatures are hit by a random player.
  void prepare_tick() {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.total += kTick;
    auto& hash = world.fetch_mut<spatial::SpatialHash>();
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    std::uniform_real_distribution<float> turn(-0.3f, 0.3f);
    for (std::size_t i = 0; i < players.size(); ++i) {
      auto* t = world.get_mut<TransformComponent>(players[i]);
      Vec2& heading = player_heading[i];
      heading = heading + Vec2{turn(rng), turn(rng)};
      const float length = heading.length();
      if (length > 0.01f) heading = heading * (1.0f / length);
      Vec2 at = t->position.value + heading * (5.0f * static_cast<float>(kTick));
      if (at.x < 1.0f || at.x > kSide - 1.0f) heading.x = -heading.x;
      if (at.y < 1.0f || at.y > kSide - 1.0f) heading.y = -heading.y;
      at = {std::clamp(at.x, 1.0f, kSide - 1.0f), std::clamp(at.y, 1.0f, kSide - 1.0f)};
      t->position.set(at);
      hash.update(players[i], at);
      bodies.set_position(*world.get<physics::PhysicsComponent>(players[i])->body, at, 0.0f);
    }
    auto& hits = world.fetch_mut<damage::DamageEvents>().events;
    hits.clear();
    std::uniform_int_distribution<std::size_t> creature(0, creatures.size() - 1);
    std::uniform_int_distribution<std::size_t> player(0, players.size() - 1);
    for (std::size_t h = 0; h < creatures.size() / 10; ++h) {
      damage::DamageEvent hit;
      hit.from = players[player(rng)];
      hit.to = creatures[creature(rng)];
      hit.damage = 1.0f;
      hits.push_back(std::move(hit));
    }
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
  }

  // The allocations of each system in this run.
  std::uint64_t allocs[3] = {0, 0, 0};
  void run_creatures() {
    std::uint64_t at = bench::g_allocations.load(std::memory_order_relaxed);
    const auto note = [&](int k) {
      const std::uint64_t now = bench::g_allocations.load(std::memory_order_relaxed);
      allocs[k] += now - at;
      at = now;
    };
    behavior.run(world);
    note(0);
    units.run(world);
    note(1);
    search.run(world);
    note(2);
  }

  std::uint64_t timer_ns(std::string_view name) const {
    const auto& records = world.fetch<core::gameworld::PerfStatistics>().records;
    const auto it = records.find(name);
    return it == records.end() ? 0 : it->second.elapsed_ns;
  }

  // Path searches made in the last pathfinding run: agents whose repath
  // timer was just restarted.
  std::size_t searches_made() const {
    std::size_t n = 0;
    ecs::join(world.entities(), world.read<pathfinding::PathAgent>()).each([&](ecs::Entity, const pathfinding::PathAgent& a) {
      if (!std::holds_alternative<pathfinding::NoTarget>(a.target) && a.repath_timer == a.repath_interval) ++n;
    });
    return n;
  }
};

void BM_CreatureTick(benchmark::State& state) {
  random::seed_thread_generator(3);
  CreatureBench bench;
  // Past the first searches and the growth of every list (hostile lists
  // reach their largest size slowly).
  for (int warm = 0; warm < 4000; ++warm) {
    bench.prepare_tick();
    bench.run_creatures();
    bench.paths.run(bench.world);
  }
  bench.allocs[0] = bench.allocs[1] = bench.allocs[2] = 0;
  std::uint64_t allocations = 0, broadcasts = 0, behavior_ns = 0, unit_ns = 0, search_ns = 0, path_ns = 0;
  std::uint64_t searches = 0, targets = 0;
  std::int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.prepare_tick();
    state.ResumeTiming();
    const std::uint64_t start = bench::g_allocations.load(std::memory_order_relaxed);
    bench.run_creatures();
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - start;
    state.PauseTiming();
    broadcasts += bench.world.fetch<network::NetworkBroadcastQueue>().items.size();
    behavior_ns += bench.timer_ns("BehaviorSystem");
    unit_ns += bench.timer_ns("UnitBehaviorSystem");
    search_ns += bench.timer_ns("TargetSearchSystem");
    bench.paths.run(bench.world);
    path_ns += bench.timer_ns("PathFindingSystem");
    searches += bench.searches_made();
    ecs::join(bench.world.entities(), bench.world.read<ai::TargetSearchComponent>())
        .each([&](ecs::Entity, const ai::TargetSearchComponent& s) { targets += s.target.has_value() ? 1 : 0; });
    ++ticks;
    state.ResumeTiming();
  }
  const auto per_tick = [&](std::uint64_t v) { return static_cast<double>(v) / static_cast<double>(ticks); };
  state.counters["creatures"] = kMobs + kUnits;
  state.counters["allocs/tick"] = per_tick(allocations);
  state.counters["broadcasts/tick"] = per_tick(broadcasts);
  state.counters["behavior_allocs"] = per_tick(bench.allocs[0]);
  state.counters["unit_allocs"] = per_tick(bench.allocs[1]);
  state.counters["search_allocs"] = per_tick(bench.allocs[2]);
  state.counters["with_target"] = per_tick(targets);
  state.counters["behavior_ms"] = per_tick(behavior_ns) / 1e6;
  state.counters["unit_behavior_ms"] = per_tick(unit_ns) / 1e6;
  state.counters["targetsearch_ms"] = per_tick(search_ns) / 1e6;
  state.counters["pathfinding_ms"] = per_tick(path_ns) / 1e6;
  state.counters["searches/tick"] = per_tick(searches);
}
BENCHMARK(BM_CreatureTick)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
