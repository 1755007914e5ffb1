// One tick of the on-foot character steps on one core: 1,000 players on the
// standard map with a random walk and look, a tenth of them pressing the
// action button each tick. Measured: `character_normal_stay`,
// `character_normal_move`, `character_normal_into_punching` and `velocity`
// together (manual time per tick); the counters give each system's mean time
// in microseconds. The physics step runs between ticks, outside the timed
// region, so the players really move over the map's tiles. The action
// systems are not built yet: characters that started an action are put back
// to `Stay` between ticks, as those systems would at the end of the action.
// Run from the repository root (the map is read from maps/standard/map.tmx).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/character/systems/character_normal_into_punching.h"
#include "modules/character/systems/character_normal_move.h"
#include "modules/character/systems/character_normal_stay.h"
#include "modules/inventory/item_stack.h"
#include "modules/velocity/systems/velocity.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;
using Clock = std::chrono::steady_clock;

constexpr int kPlayers = 1000;
constexpr double kDelta = 0.05;
constexpr double kTurnChance = 0.1;
constexpr double kPressChance = 0.1;

inventory::ItemInfo melee_record(inventory::ItemType kind) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 1;
  info.weight = 1.0f;
  inventory::MeleeWeaponAction action;
  action.pre_timeout = 0.2;
  action.post_timeout = 0.3;
  info.item_action = inventory::ItemAction(inventory::ItemActionKind::meleeweapon, action);
  return info;
}

struct CharacterBench {
  ecs::World world;
  inventory::ItemsDatabase database;
  character::CharacterNormalStaySystem stay;
  character::CharacterNormalMoveSystem move;
  character::CharacterNormalIntoPunchingSystem start{database};
  velocity::VelocityApplySystem velocity{velocity::read_velocity_settings(Config{})};
  std::vector<ecs::Entity> players;
  std::mt19937 random{7};
  std::string map_note;

  CharacterBench() {
    database.records[0] = melee_record(0);
    world.register_component<character::InputComponent>();
    world.register_component<character::CharacterComponent>();
    world.register_component<character::SpeedComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<TransformComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.register_component<health::HealthComponent>();
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(core::gameworld::Time{kDelta, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(gamemode::GameModeResource{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(network::NetworkBroadcastQueue{});

    float width = 100.0f, height = 100.0f;
    auto map = tiled::load_tiled_map("maps/standard/map.tmx");
    if (map) {
      width = float(map->tiled_map.width) * float(map->tiled_map.tile_width) * tiled::kPixelToWorld;
      height = float(map->tiled_map.height) * float(map->tiled_map.tile_height) * tiled::kPixelToWorld;
      world.insert_resource(std::move(*map));
      map_note = "standard map";
    } else {
      world.insert_resource(tiled::TileMap{});
      map_note = "no map (run from the repository root)";
    }

    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    std::uniform_real_distribution<float> x(1.0f, width - 1.0f), y(1.0f, height - 1.0f);
    auto& table = world.fetch_mut<id::EntityTable>();
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity e = world.create_entity();
      const Vec2 at{x(random), y(random)};
      physics::PhysicsComponent physics = physics::new_physics_component();
      physics.body = bodies.insert_body({.position = at});
      bodies.attach_collider(*physics.body, {physics::CollisionShape::circle(0.4f)});
      world.insert(e, physics);
      TransformComponent transform = new_transform_component();
      transform.position.value = at;
      world.insert(e, transform);
      world.insert(e, character::InputComponent{});
      world.insert(e, character::CharacterComponent{});
      world.insert(e, character::SpeedComponent{.speed = 6.0f, .multiplier = 1.0f});
      world.insert(e, physics::VelocityComponent{});
      stamina::StaminaComponent s;
      s.stamina.value = s.max_stamina.value = 100.0f;
      s.move_decrease_speed = 1.0f;
      s.movement_slowdown = 0.5f;
      world.insert(e, s);
      inventory::InventoryComponent inventory;
      if (i % 2 == 0) inventory.grid.slots[0].stack = inventory::make_item_stack(melee_record(1), 1);
      world.insert(e, std::move(inventory));
      world.insert(e, buff::BuffComponent{});
      world.insert(e, health::HealthComponent{});
      id::register_in_entity_table(table, 1000 + i, e);
      players.push_back(e);
    }
    world.maintain();
  }

  // Random walk and look, presses, and the end of the actions started last tick.
  void prepare() {
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
    auto& inputs = world.write<character::InputComponent>();
    auto& characters = world.write<character::CharacterComponent>();
    for (ecs::Entity e : players) {
      auto& input = *inputs.get_mut(e);
      if (draw(random) < kTurnChance) {
        const float a = angle(random);
        input.move = draw(random) < 0.2 ? Vec2{} : Vec2{std::cos(a), std::sin(a)};
        const float b = angle(random);
        input.look = {std::cos(b), std::sin(b)};
      }
      input.primary_action = draw(random) < kPressChance;
      auto& state = characters.get_mut(e)->state;
      if (auto* normal = std::get_if<character::NormalState>(&state);
          normal != nullptr && normal->action != character::NormalAction::Stay &&
          normal->action != character::NormalAction::Move) {
        state = character::NormalState{};
      }
    }
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
  }
};

template <class S>
double timed(S& system, ecs::World& world) {
  const auto start = Clock::now();
  system.run(world);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_OnFootTick(benchmark::State& state) {
  CharacterBench bench;
  double stay = 0, move = 0, start = 0, velocity = 0;
  std::vector<double> ticks;
  ticks.reserve(1000);
  for (auto _ : state) {
    bench.prepare();
    const double a = timed(bench.stay, bench.world);
    const double b = timed(bench.move, bench.world);
    const double c = timed(bench.start, bench.world);
    const double d = timed(bench.velocity, bench.world);
    state.SetIterationTime(a + b + c + d);
    stay += a, move += b, start += c, velocity += d;
    ticks.push_back(a + b + c + d);
    bench.world.fetch_mut<physics::PhysicsWorld>().step(float(kDelta));
    bench.world.fetch_mut<core::gameworld::Time>().total += kDelta;
  }
  const double n = double(state.iterations()) / 1e6;
  state.counters["stay_us"] = stay / n;
  state.counters["move_us"] = move / n;
  state.counters["start_us"] = start / n;
  state.counters["velocity_us"] = velocity / n;
  std::nth_element(ticks.begin(), ticks.begin() + ticks.size() / 2, ticks.end());
  state.counters["median_tick_us"] = ticks[ticks.size() / 2] * 1e6;
  state.SetLabel(bench.map_note);
}
BENCHMARK(BM_OnFootTick)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
