// One tick of the devices that act on physics overlaps, on one core:
// `auto_doors`, `boostpad`, `platform` and `portal` in schedule order (the
// doors before the physics step, reading the last step's events, the others
// after it), over 200 automatic doors, 200 boost pads, 200 platforms and 200
// portals (100 pairs) spread over a 1,000 x 1,000 world, and 1,000 players.
//
// Each player belongs to one device and steps onto it or off it every other
// tick (half of them on even ticks, half on odd ones), so a physics step
// leaves 1,000 proximity events (a begin or an end per player); the count is
// reported. Each begin on a portal is a travel (about 125 a tick); a second
// run has the portal players carry "ignoreportal", to show the steps without
// the travels. Doors belong to their players, so they open and close; their
// pass over the doors runs every 0.7 s, so about one tick in fourteen carries
// it. The events of a step are turned into entity pairs once and shared by
// the four steps (ProximityPairs); the first step after a physics step pays
// for it. Placing the players and the physics step happen outside the timed
// region; the broadcast queue and the portal events are emptied there too.
// The counters give each step's mean run time as the step recorded it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/ecs/world.h"
#include "modules/autodoors/systems/auto_doors.h"
#include "modules/boostpad/systems/boostpad.h"
#include "modules/id/components.h"
#include "modules/platform/systems/platform.h"
#include "modules/portal/systems/portal.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kPlayers = 1000;
constexpr int kDevicesPerKind = 200;
constexpr int kKinds = 4;  // door, pad, platform, portal
constexpr int kPortalKind = 3;
constexpr float kSpacing = 25.0f;  // 40 x 40 device places over 1,000 x 1,000
constexpr int kColumns = 40;
constexpr float kSensorHalf = 1.5f;
constexpr double kDelta = 0.05;

const physics::CollisionGroups kGroups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);

struct Player {
  ecs::Entity entity;
  physics::BodyHandle body;
  Vec2 on;   // standing on its device
  Vec2 off;  // a few units away, outside every sensor
};

struct DevicesBench {
  ecs::World world;
  autodoors::AutomaticDoorSystem doors;
  boostpad::BoostPadSystem pads;
  platform::PlatformSystem platforms;
  portal::PortaSystem portals;
  ecs::ReaderId travellers;
  std::vector<Player> players;
  std::vector<Vec2> places;
  std::uint64_t next_id = 1;
  std::uint64_t tick = 0;
  std::uint64_t events_seen = 0;
  std::uint64_t travels_seen = 0;
  // Summed run time of each step, by its timer name.
  std::uint64_t step_ns[kKinds] = {};

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  void own(physics::BodyHandle body, ecs::Entity e, physics::BodyMode mode) {
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {mode, e};
  }

  physics::BodyHandle sensor(ecs::Entity e, Vec2 at, float half, physics::BodyMode mode) {
    const auto body = bodies().insert_body({.position = at, .status = physics::BodyStatus::Static});
    bodies().attach_collider(body, {physics::CollisionShape::rectangle(half, half), {}, kGroups, true});
    own(body, e, mode);
    return body;
  }

  ecs::Entity device(Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }

  void register_id(ecs::Entity e) {
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
  }

  // Without travels the players of the portals carry "ignoreportal": their
  // overlaps are still reported and looked at, but nobody is moved.
  explicit DevicesBench(bool travels) {
    ecs::ensure_access<autodoors::AutomaticDoorSystem>(world);
    ecs::ensure_access<boostpad::BoostPadSystem>(world);
    ecs::ensure_access<platform::PlatformSystem>(world);
    ecs::ensure_access<portal::PortaSystem>(world);
    world.register_component<id::IdComponent>();
    world.insert_resource(core::gameworld::Time{kDelta, 100.0});
    portals.setup(world);
    travellers = world.fetch_mut<ecs::EventChannel<portal::PortalEvent>>().register_reader();

    for (int i = 0; i < kDevicesPerKind * kKinds; ++i) {
      places.push_back({(static_cast<float>(i % kColumns) + 0.5f) * kSpacing,
                        (static_cast<float>(i / kColumns) + 0.5f) * kSpacing});
    }
    // Players first: doors name their player as owner.
    for (int i = 0; i < kPlayers; ++i) {
      const int kind = i % kKinds;
      const int slot = (i / kKinds) % kDevicesPerKind;
      const int round = (i / kKinds) / kDevicesPerKind;  // a second player on some devices
      const Vec2 centre = places[static_cast<std::size_t>(kind * kDevicesPerKind + slot)];
      const Vec2 on{centre.x + (round == 0 ? -0.6f : 0.6f), centre.y};
      const Vec2 off{on.x, centre.y + 6.0f};
      const ecs::Entity e = world.create_entity();
      world.insert(e, TransformComponent(off, 0.0f));
      const auto body = bodies().insert_body({.position = off});
      bodies().attach_collider(body, {physics::CollisionShape::circle(0.3f), {}, kGroups, false});
      own(body, e, physics::BodyMode::Physics);
      physics::PhysicsComponent physics = physics::new_physics_component();
      physics.body = body;
      world.insert(e, physics);
      world.insert(e, physics::VelocityComponent{});
      world.insert(e, environment::PlatformInstigatorComponent{});
      std::vector<tags::Tag> carried{tags::Tag::Characters};
      if (!travels && kind == kPortalKind) carried.push_back(tags::Tag::IgnorePortal);
      world.fetch_mut<tags::Tags>().set_entity_tags(e.index, carried);
      register_id(e);
      players.push_back({e, body, on, off});
    }

    for (int slot = 0; slot < kDevicesPerKind; ++slot) {
      // Doors: the owner is the first player of the slot.
      const Vec2 door_at = places[static_cast<std::size_t>(slot)];
      const ecs::Entity door = device(door_at);
      physics::SensorComponent area = physics::new_sensor_component();
      area.body = sensor(door, door_at, kSensorHalf, physics::BodyMode::Sensor);
      world.insert(door, area);
      world.insert(door, physics::new_physics_component());
      world.insert(door, interaction::DoorComponent{});
      world.insert(door, autodoors::AutomaticDoorComponent{});
      const ecs::Entity owner = players[static_cast<std::size_t>(slot * kKinds)].entity;
      world.insert(door, hierarchy::ChildComponent{owner, {}});

      const Vec2 pad_at = places[static_cast<std::size_t>(kDevicesPerKind + slot)];
      const ecs::Entity pad = device(pad_at);
      sensor(pad, pad_at, kSensorHalf, physics::BodyMode::Physics);
      environment::ElectricalComponent powered;
      powered.energized.set(true);
      if (slot % 2 == 0) world.insert(pad, powered);  // half wired, all powered
      world.insert(pad, environment::BoostPadComponent{{}, 5.0f, slot % 4 * 1.5707964f});

      const Vec2 platform_at = places[static_cast<std::size_t>(2 * kDevicesPerKind + slot)];
      const ecs::Entity stage = device(platform_at);
      sensor(stage, platform_at, kSensorHalf, physics::BodyMode::Physics);
      world.insert(stage, platform::PlatformComponent{});
    }
    // Portals in pairs on neighbouring places.
    for (int pair = 0; pair < kDevicesPerKind / 2; ++pair) {
      const ecs::Entity parent = device({0, 0});
      hierarchy::ParentComponent children;
      for (int side = 0; side < 2; ++side) {
        const Vec2 at = places[static_cast<std::size_t>(3 * kDevicesPerKind + 2 * pair + side)];
        const ecs::Entity gate = device(at);
        sensor(gate, at, kSensorHalf, physics::BodyMode::Physics);
        world.insert(gate, portal::PortalComponent{});
        world.insert(gate, hierarchy::ChildComponent{parent, {}});
        children.children.push_back(gate);
      }
      world.insert(parent, std::move(children));
    }
    world.maintain();
  }

  // Every player steps onto or off its device, the physics world steps, and
  // what the tick's systems left for others is taken away.
  void prepare_tick() {
    for (std::size_t i = 0; i < players.size(); ++i) {
      const Player& p = players[i];
      const Vec2 to = (i + tick) % 2 == 0 ? p.on : p.off;
      bodies().set_position(p.body, to, 0.0f);
      world.get_mut<TransformComponent>(p.entity)->position.set(to);
    }
    world.maintain();
    bodies().clear_events();
    bodies().step(static_cast<float>(kDelta));
    events_seen += bodies().proximity_events().size();
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    travels_seen += world.fetch<ecs::EventChannel<portal::PortalEvent>>().read(travellers).size();
    ++tick;
  }

  // The steps in schedule order: the doors before the physics step (they
  // read the last step's events), the others after it.
  void run_doors() { doors.run(world); }
  void run_after_physics() {
    pads.run(world);
    platforms.run(world);
    portals.run(world);
  }

  // Adds the last run of each step, as the steps recorded it.
  void add_step_times() {
    const auto& records = world.fetch<core::gameworld::PerfStatistics>().records;
    const std::string_view names[kKinds] = {"AutomaticDoorSystem", "BoostPadSystem", "PlatformSystem", "PortaSystem"};
    for (int k = 0; k < kKinds; ++k) {
      if (auto it = records.find(names[k]); it != records.end()) step_ns[k] += it->second.elapsed_ns;
    }
  }
};

void BM_DevicesTick(benchmark::State& state) {
  DevicesBench bench(state.range(0) != 0);
  for (int warm = 0; warm < 40; ++warm) {
    bench.run_doors();
    bench.prepare_tick();
    bench.run_after_physics();
  }
  bench.events_seen = 0;
  bench.travels_seen = 0;
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    bench.run_doors();
    state.PauseTiming();
    bench.prepare_tick();
    state.ResumeTiming();
    bench.run_after_physics();
    state.PauseTiming();
    bench.add_step_times();
    state.ResumeTiming();
    ++ticks;
  }
  const double n = ticks == 0 ? 1.0 : static_cast<double>(ticks);
  state.counters["players"] = kPlayers;
  state.counters["devices"] = kDevicesPerKind * kKinds;
  state.counters["proximity events/tick"] = static_cast<double>(bench.events_seen) / n;
  state.counters["portal travels/tick"] = static_cast<double>(bench.travels_seen) / n;
  const char* steps[kKinds] = {"auto_doors us", "boostpad us", "platform us", "portal us"};
  for (int k = 0; k < kKinds; ++k) state.counters[steps[k]] = static_cast<double>(bench.step_ns[k]) / n / 1000.0;
}
// Argument 1: portal players travel; 0: they carry "ignoreportal".
BENCHMARK(BM_DevicesTick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
