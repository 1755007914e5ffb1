// One run of `script_proximity_event_system` on one core after a physics step
// with 2,000 sensor overlaps that began or ended: 2,000 static sensor
// squares, each with a walker that steps in and out of it in turn, every
// entity scripted, so each overlap queues two calls. Between runs, outside
// the timed region, the walkers move and the physics world steps (new events,
// which the shared pairs work out again, knowing the bodies' owners as in the
// server), and the queued calls are taken out of the immediate queue, as the
// game loop's pass does after the dispatch.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "core/scripts/calls.h"
#include "core/scripts/context.h"
#include "core/scripts/messages.h"
#include "modules/physics/components.h"
#include "modules/physics/contacts.h"
#include "modules/physics/world.h"
#include "modules/script/components.h"
#include "modules/script/systems/script_proximity_event_system.h"
#include "modules/transform/components.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kOverlaps = 2000;

struct ProximityBench {
  ecs::World world;
  core::scripts::ScriptContextCell cell{core::scripts::build_game_engine()};
  script::ScriptProximityEventSystem system;
  std::vector<std::pair<physics::BodyHandle, Vec2>> walkers;
  bool inside = true;

  ProximityBench() {
    world.register_component<TransformComponent>();
    world.register_component<script::ScriptComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(physics::BodyOwnerMap{});
    world.insert_resource(physics::ProximityPairs{});
    world.insert_resource(core::scripts::ImmediateScriptCalls{});
    world.insert_resource(core::scripts::ScriptContextRef{&cell});
    ecs::ensure_access<script::ScriptProximityEventSystem>(world);
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    auto& owners = world.fetch_mut<physics::BodyOwnerMap>().owners;
    const auto groups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);
    std::uint64_t next_id = 1;
    for (int i = 0; i < kOverlaps; ++i) {
      const Vec2 at{static_cast<float>(i % 50) * 10.0f, static_cast<float>(i / 50) * 10.0f};
      const ecs::Entity area = world.create_entity();
      const auto sensor = bodies.insert_body({.position = at, .status = physics::BodyStatus::Static});
      bodies.attach_collider(sensor, {physics::CollisionShape::rectangle(1.0f, 1.0f), {}, groups, true});
      owners[sensor] = {physics::BodyMode::Sensor, area};
      world.insert(area, script::ScriptComponent{next_id++, "fn init() {}"});
      const ecs::Entity walker = world.create_entity();
      const auto body = bodies.insert_body({.position = at});
      bodies.attach_collider(body, {physics::CollisionShape::circle(0.3f), {}, groups, false});
      owners[body] = {physics::BodyMode::Physics, walker};
      walkers.emplace_back(body, at);
      world.insert(walker, script::ScriptComponent{next_id++, "fn init() {}"});
    }
    world.maintain();
    bodies.clear_events();
    bodies.step(0.05f);
  }

  // The walkers step out of their sensors, or back in: one event each.
  void next_step() {
    inside = !inside;
    auto& bodies = world.fetch_mut<physics::PhysicsWorld>();
    for (const auto& [body, at] : walkers) bodies.set_position(body, {at.x, at.y + (inside ? 0.0f : 5.0f)}, 0.0f);
    bodies.clear_events();
    bodies.step(0.05f);
  }
};

void BM_ScriptProximityHooks(benchmark::State& state) {
  ProximityBench bench;
  std::size_t calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.next_step();
    bench.world.fetch_mut<core::scripts::ImmediateScriptCalls>().messages.clear();
    state.ResumeTiming();
    bench.system.run(bench.world);
    calls = bench.world.fetch<core::scripts::ImmediateScriptCalls>().messages.size();
  }
  state.counters["overlaps"] = static_cast<double>(bench.world.fetch<physics::PhysicsWorld>().proximity_events().size());
  state.counters["calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_ScriptProximityHooks)->Unit(benchmark::kMicrosecond);

}  // namespace
