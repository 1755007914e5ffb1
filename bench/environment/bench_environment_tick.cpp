// One tick of the world-interaction and environment systems that run every
// tick, together on one core, on one world: the figure to hold under 0.5 ms.
//
// The world (1,000 x 1,000 units; the borders end at x = 900):
//   - 20,000 lying items that expire (lifetimes spread over a minute: about
//     33 run out a tick, are announced to their viewers or deleted);
//   - 1,000 players, each a dynamic body with border control, health, a
//     connection, an interaction search, an inventory and the "characters"
//     tag; about a tenth stand outside the borders;
//   - 200 automatic doors, 200 boost pads (half of them wired, each with a
//     battery beside it), 200 platforms and 200 portals (100 pairs), one per
//     place of a 40 x 20 grid 25 units apart. Each player belongs to one
//     device and steps onto it or off it every other tick (half on even
//     ticks, half on odd ones), so a physics step leaves 1,000 proximity
//     events (a begin or an end per player). Each begin on a portal is a
//     travel (about 125 a tick); the second variant has the portal players
//     carry "ignoreportal", so their overlaps are looked at but nobody
//     travels. Doors belong to their first player, so they open and close;
//     their pass comes every 0.7 s, about one tick in fourteen;
//   - 20 circles of sacrifices, each holding a pig ("sacrifices.tick" 1 s: a
//     drain pass every 20 ticks); before each pass one pig dies, so each
//     pass completes one circle (an outcome for the circle itself) and the
//     circle takes a new pig in the next tick;
//   - at night: 100 shadows with light checks every second (about five
//     checks a tick), 50 of them 3 units before a player wearing the lamp
//     hat and 50 inside the light of one of 20 lamps; their hits go through
//     `sacrifices_filter`;
//   - 20 hits a tick by axes on 20 trees (`gathering`), 200 mines
//     (`producers`, a step every 5 s) of which 10 are emptied by players a
//     tick (`interact_producers`), 200 burning stations (`consumers`, a burn
//     every 2 s);
//   - 100 players whose interaction target changes every tick
//     (`replication_current_target`);
//   - 20 rows of battery, switch, electric door and a part hidden while
//     unpowered; every tick one switch is flipped, so `electricity` re-joins
//     two networks and `electric_doors` and `hide_when_power_off` each answer
//     a few power changes. With the 100 pad networks that makes 180 parts on
//     the map's grid (bench/electricity measures the network at 10,000).
// The systems run in schedule order: sacrifices, light_damage,
// sacrifices_filter, gathering, interact_producers, auto_doors,
// electric_doors, (the physics step), electricity, hide_when_power_off,
// replication_current_target, lifetime, borders, boostpad, platform, portal,
// consumers, producers. `night_events` is left out: it acts only at the day
// change, once a game day.
//
// Outside the timed region: the players' steps and the physics step, the
// spatial hash following the players, the world's maintenance, replacing the
// deleted items so that every tick starts from 20,000, next tick's inputs
// (hits, requests, targets, the switch), and emptying what the systems left
// for others (broadcast queue, damage list, connections' queues, event
// channels, action invocations).
//
// The counters give each system's mean run time as it recorded it. The
// lifetime and borders shares are what this binary used to measure on their
// own (BM_LifetimeAndBordersTick); auto_doors, boostpad, platform and portal
// are what bench_devices used to measure (BM_DevicesTick).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/autodoors/systems/auto_doors.h"
#include "modules/boostpad/systems/boostpad.h"
#include "modules/borders/systems/borders.h"
#include "modules/consumer/systems/consumers.h"
#include "modules/electricity/grid.h"
#include "modules/electricity/systems/electric_doors.h"
#include "modules/electricity/systems/electricity.h"
#include "modules/electricity/systems/hide_when_power_off.h"
#include "modules/gather/systems/gathering.h"
#include "modules/id/components.h"
#include "modules/interact/systems/interact_producers.h"
#include "modules/interact/systems/replication_current_target.h"
#include "modules/lifetime/systems/lifetime.h"
#include "modules/night/systems/light_damage.h"
#include "modules/platform/systems/platform.h"
#include "modules/portal/systems/portal.h"
#include "modules/producer/systems/producers.h"
#include "modules/sacrifices/systems/sacrifices.h"
#include "modules/sacrifices/systems/sacrifices_filter.h"
#include "modules/spatial/resources.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kItems = 20000;
constexpr int kPlayers = 1000;
constexpr float kMapSide = 1000.0f;
constexpr float kBorderX = 900.0f;  // the last 4 of 40 columns are outside
constexpr double kTick = 0.05;
// New lifetimes spread over a minute (30 s on average): about 33 items run
// out every tick.
constexpr double kLongestLifetime = 60.0;

constexpr int kDevicesPerKind = 200;
constexpr int kKinds = 4;  // door, pad, platform, portal
constexpr int kPortalKind = 3;
constexpr float kSpacing = 25.0f;
constexpr int kColumns = 40;
constexpr float kSensorHalf = 1.5f;

constexpr int kCircles = 20;
constexpr int kShadows = 100;
constexpr int kLamps = 20;
constexpr int kTrees = 20;
constexpr int kMines = 200;
constexpr int kMinesEmptiedPerTick = 10;
constexpr int kStations = 200;
constexpr int kTargetChangesPerTick = 100;
constexpr int kSwitchRows = 20;

const physics::CollisionGroups kGroups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);

// Logs stack to 100; the axe gathers 3x from "axeable" resources.
const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    inventory::ItemInfo log;
    log.item_type = inventory::item::Log;
    log.stack = 100;
    d.records[inventory::item::Log] = log;
    inventory::ItemInfo axe;
    axe.item_type = inventory::item::Axe;
    axe.stack = 1;
    inventory::MeleeWeaponAction melee;
    melee.gathering = {{tags::Tag::Axeable, 3.0f}};
    axe.item_action = inventory::ItemAction(inventory::ItemActionKind::meleeweapon, melee);
    d.records[inventory::item::Axe] = axe;
    return d;
  }();
  return db;
}

sacrifices::SacrificesSettings circle_settings() {
  sacrifices::SacrificesAction action;
  action.action = "heal";
  action.mode = sacrifices::SacrificesActionMode::This;
  sacrifices::SacrificesDescription description;
  description.chance = 1.0f;
  description.actions.push_back(std::move(action));
  sacrifices::SacrificesSettings settings;
  settings.descriptions.push_back(std::move(description));
  settings.tick = 1.0;
  settings.radius = 12.5f;
  return settings;
}

// The systems, in schedule order, by the names their timers record.
enum Step : int {
  kSacrifices,
  kLightDamage,
  kSacrificesFilter,
  kGathering,
  kInteractProducers,
  kAutoDoors,
  kElectricDoors,
  kElectricity,
  kHideWhenPowerOff,
  kReplicationCurrentTarget,
  kLifetime,
  kBorders,
  kBoostPad,
  kPlatform,
  kPortal,
  kConsumers,
  kProducers,
  kSteps
};
constexpr std::array<std::string_view, kSteps> kTimerNames = {
    sacrifices::SacrificesSystem::timer_name,
    night::LightDamageSystem::timer_name,
    sacrifices::SacrificesDamageFilterSystem::timer_name,
    gather::GatheringSystem::timer_name,
    interact::InteractProducersSystem::timer_name,
    autodoors::AutomaticDoorSystem::timer_name,
    electricity::ElectricDoorSystem::timer_name,
    electricity::ElectricitySystem::timer_name,
    electricity::HideWhenPowerOffSystem::timer_name,
    interact::ReplicationCurrentInteractTargetSystem::timer_name,
    lifetime::LifetimeSystem::timer_name,
    borders::BorderSystem::timer_name,
    boostpad::BoostPadSystem::timer_name,
    platform::PlatformSystem::timer_name,
    portal::PortaSystem::timer_name,
    consumer::ConsumerSystem::timer_name,
    producer::ProducerSystem::timer_name,
};
constexpr std::array<const char*, kSteps> kCounterNames = {
    "sacrifices us",  "light_damage us", "sacrifices_filter us",   "gathering us",
    "interact_producers us", "auto_doors us", "electric_doors us", "electricity us",
    "hide_when_power_off us", "replication_current_target us", "lifetime us", "borders us",
    "boostpad us",    "platform us",     "portal us",              "consumers us",
    "producers us",
};

struct Player {
  ecs::Entity entity;
  physics::BodyHandle body;
  Vec2 on;   // standing on its device
  Vec2 off;  // a few units away, outside every sensor
};

struct Circle {
  ecs::Entity circle;
  ecs::Entity pig;
};

struct EnvironmentBench {
  ecs::World world;
  sacrifices::SacrificesSystem circles{circle_settings()};
  night::LightDamageSystem light;
  sacrifices::SacrificesDamageFilterSystem circles_filter;
  gather::GatheringSystem gathering{gather::GatheringSettings{2.0f, 1.5f}, database()};
  interact::InteractProducersSystem mine_requests{database()};
  autodoors::AutomaticDoorSystem doors;
  electricity::ElectricDoorSystem electric_doors;
  electricity::ElectricitySystem network;
  electricity::HideWhenPowerOffSystem hidden_parts;
  interact::ReplicationCurrentInteractTargetSystem current_targets;
  lifetime::LifetimeSystem lifetime;
  borders::BorderSystem borders{borders::BorderSettings{1.0, 0.1f}};
  boostpad::BoostPadSystem pads;
  platform::PlatformSystem platforms;
  portal::PortaSystem portals;
  consumer::ConsumerSystem stations;
  producer::ProducerSystem mines;

  std::mt19937 rng{7};
  std::vector<Player> players;
  std::vector<Vec2> places;
  std::vector<Circle> sacrifice_circles;
  std::vector<ecs::Entity> trees;
  std::vector<ecs::Entity> mine_entities;
  std::vector<ecs::Entity> switches;
  std::vector<ecs::Entity> items;
  std::optional<ecs::Entity> dead_pig;
  ecs::ReaderId travellers, adds, emissions, quests;
  std::uint64_t next_id = 1;
  std::uint64_t tick = 0;

  // What the ticks did, for the counters.
  std::uint64_t events_seen = 0;
  std::uint64_t travels_seen = 0;
  std::uint64_t announced = 0;
  std::uint64_t hits = 0;
  std::uint64_t given = 0;
  std::uint64_t outside = 0;
  std::array<std::uint64_t, kSteps> step_ns{};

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

  ecs::Entity placed(Vec2 at) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }

  void register_id(ecs::Entity e) {
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
  }

  ecs::Entity part(Vec2 at, std::int32_t produce, std::int32_t consume) {
    const ecs::Entity e = placed(at);
    electricity::ElectricalComponent p;
    p.produce_power = produce;
    p.consume_power = consume;
    world.insert(e, p);
    return e;
  }

  // A place of the free half of the map (rows 20 to 39 of the 40 x 40 places,
  // west of the border), `n` of a series, `offset` along it.
  static Vec2 spare_place(int row, int n, Vec2 offset = {0, 0}) {
    const int column = n % 36;
    return {(static_cast<float>(column) + 0.5f) * kSpacing + offset.x,
            (static_cast<float>(row + n / 36) + 0.5f) * kSpacing + offset.y};
  }

  // Without travels the players of the portals carry "ignoreportal": their
  // overlaps are still reported and looked at, but nobody is moved.
  explicit EnvironmentBench(bool travels) {
    world.insert_resource(core::gameworld::PerfStatistics{});
    ecs::ensure_access<sacrifices::SacrificesSystem>(world);
    ecs::ensure_access<night::LightDamageSystem>(world);
    ecs::ensure_access<sacrifices::SacrificesDamageFilterSystem>(world);
    ecs::ensure_access<gather::GatheringSystem>(world);
    ecs::ensure_access<interact::InteractProducersSystem>(world);
    ecs::ensure_access<autodoors::AutomaticDoorSystem>(world);
    ecs::ensure_access<electricity::ElectricDoorSystem>(world);
    ecs::ensure_access<electricity::ElectricitySystem>(world);
    ecs::ensure_access<electricity::HideWhenPowerOffSystem>(world);
    ecs::ensure_access<interact::ReplicationCurrentInteractTargetSystem>(world);
    ecs::ensure_access<lifetime::LifetimeSystem>(world);
    ecs::ensure_access<borders::BorderSystem>(world);
    ecs::ensure_access<boostpad::BoostPadSystem>(world);
    ecs::ensure_access<platform::PlatformSystem>(world);
    ecs::ensure_access<portal::PortaSystem>(world);
    ecs::ensure_access<consumer::ConsumerSystem>(world);
    ecs::ensure_access<producer::ProducerSystem>(world);
    world.register_component<id::IdComponent>();
    world.insert_resource(core::gameworld::Time{kTick, 1000.0});
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, kBorderX, kMapSide});
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(environment::DayTime{.hour = 22.0f, .night_start = 20.0f, .night_end = 6.0f});
    const auto cells = static_cast<std::size_t>(kMapSide / electricity::kElectricityCellSize) + 1;
    world.insert_resource(electricity::ElectricityTileGrid::create(cells, cells).value());
    auto& table = world.fetch_mut<id::EntityTable>();
    table.entity_to_id.reserve(kItems + 4 * kPlayers);
    table.id_to_entity.reserve(kItems + 4 * kPlayers);

    portals.setup(world);
    mine_requests.setup(world);
    electric_doors.setup(world);
    network.setup(world);
    hidden_parts.setup(world);
    travellers = world.fetch_mut<ecs::EventChannel<portal::PortalEvent>>().register_reader();
    adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().register_reader();
    emissions = world.fetch_mut<ecs::EventChannel<accounts::EmissionEvent>>().register_reader();
    quests = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>().register_reader();

    for (int i = 0; i < kItems; ++i) add_item();
    add_devices_and_players(travels);
    add_circles();
    add_night();
    add_resources();
    add_switch_rows();
    world.maintain();
  }

  void add_devices_and_players(bool travels) {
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
      const ecs::Entity e = placed(off);
      const auto body = bodies().insert_body({.position = off});
      bodies().attach_collider(body, {physics::CollisionShape::circle(0.3f), {}, kGroups, false});
      own(body, e, physics::BodyMode::Physics);
      physics::PhysicsComponent physics = physics::new_physics_component();
      physics.body = body;
      world.insert(e, physics);
      world.insert(e, physics::VelocityComponent{});
      world.insert(e, environment::PlatformInstigatorComponent{});
      world.insert(e, entities::EntityTypeComponent{entities::EntityType::Player});
      world.insert(e, environment::BorderControllerComponent{});
      health::HealthComponent health;
      health.health.value = 1e30f;
      health.max_health.value = 1e30f;
      world.insert(e, health);
      world.insert(e, network::NetworkComponent{});
      world.insert(e, interaction::InteractSearchComponent{});
      world.insert(e, inventory::new_player_inventory());
      world.insert(e, authentication::AuthenticationComponent{"user-" + std::to_string(i)});
      std::vector<tags::Tag> carried{tags::Tag::Characters};
      if (!travels && kind == kPortalKind) carried.push_back(tags::Tag::IgnorePortal);
      world.fetch_mut<tags::Tags>().set_entity_tags(e.index, carried);
      register_id(e);
      world.fetch_mut<spatial::SpatialHash>().insert(e, off);
      players.push_back({e, body, on, off});
    }

    for (int slot = 0; slot < kDevicesPerKind; ++slot) {
      // Doors: the owner is the first player of the slot.
      const Vec2 door_at = places[static_cast<std::size_t>(slot)];
      const ecs::Entity door = placed(door_at);
      physics::SensorComponent area = physics::new_sensor_component();
      area.body = sensor(door, door_at, kSensorHalf, physics::BodyMode::Sensor);
      world.insert(door, area);
      world.insert(door, physics::new_physics_component());
      world.insert(door, interaction::DoorComponent{});
      world.insert(door, autodoors::AutomaticDoorComponent{});
      const ecs::Entity owner = players[static_cast<std::size_t>(slot * kKinds)].entity;
      world.insert(door, hierarchy::ChildComponent{owner, {}});

      // Pads: half wired, each of those with a battery in the next cell.
      const Vec2 pad_at = places[static_cast<std::size_t>(kDevicesPerKind + slot)];
      const ecs::Entity pad = placed(pad_at);
      sensor(pad, pad_at, kSensorHalf, physics::BodyMode::Physics);
      if (slot % 2 == 0) {
        electricity::ElectricalComponent wired;
        wired.consume_power = 1;
        world.insert(pad, wired);
        part({pad_at.x + electricity::kElectricityCellSize, pad_at.y}, 10, 0);
      }
      world.insert(pad, environment::BoostPadComponent{{}, 5.0f, static_cast<float>(slot % 4) * 1.5707964f});

      const Vec2 platform_at = places[static_cast<std::size_t>(2 * kDevicesPerKind + slot)];
      const ecs::Entity stage = placed(platform_at);
      sensor(stage, platform_at, kSensorHalf, physics::BodyMode::Physics);
      world.insert(stage, platform::PlatformComponent{});
    }
    // Portals in pairs on neighbouring places.
    for (int pair = 0; pair < kDevicesPerKind / 2; ++pair) {
      const ecs::Entity parent = placed({0, 0});
      hierarchy::ParentComponent children;
      for (int side = 0; side < 2; ++side) {
        const Vec2 at = places[static_cast<std::size_t>(3 * kDevicesPerKind + 2 * pair + side)];
        const ecs::Entity gate = placed(at);
        sensor(gate, at, kSensorHalf, physics::BodyMode::Physics);
        world.insert(gate, portal::PortalComponent{});
        world.insert(gate, hierarchy::ChildComponent{parent, {}});
        children.children.push_back(gate);
      }
      world.insert(parent, std::move(children));
    }
  }

  ecs::Entity pig(Vec2 at) {
    const ecs::Entity e = placed(at);
    world.insert(e, entities::EntityTypeComponent{entities::EntityType::Pig});
    health::HealthComponent health;
    health.health.value = 1e30f;
    health.max_health.value = 100.0f;
    world.insert(e, health);
    register_id(e);
    return e;
  }

  void add_circles() {
    for (int n = 0; n < kCircles; ++n) {
      const Vec2 at = spare_place(20, n);
      const ecs::Entity circle = placed(at);
      world.insert(circle, entities::EntityTypeComponent{entities::EntityType::CircleOfSacrifices});
      register_id(circle);
      const ecs::Entity held = pig(at);
      world.insert(circle, traps::TrapComponent{});
      world.write<traps::TrapComponent>().get_mut(circle)->held = traps::TrapHold{held, std::nullopt};
      world.insert(circle, sacrifices::SacrificesComponent{});
      sacrifice_circles.push_back({circle, held});
    }
  }

  void add_night() {
    std::uniform_real_distribution<double> first_check(-0.05, 1.0);
    const auto shadow = [&](Vec2 at) {
      const ecs::Entity e = placed(at);
      world.insert(e, environment::LightDamageComponent{.timer = first_check(rng), .timeout = 1.0, .damage = 1.0f});
    };
    // Lamp hats on every twentieth player, each with a shadow before it.
    for (int n = 0; n < kShadows / 2; ++n) {
      const Player& wearer = players[static_cast<std::size_t>(n * (kPlayers / (kShadows / 2)))];
      inventory::ItemInfo info;
      info.item_type = inventory::item::LampHat;
      info.stack = 1;
      world.get_mut<inventory::InventoryComponent>(wearer.entity)->hat_slot.value.stack =
          inventory::make_item_stack(info, 1);
      shadow({wearer.off.x + 3.0f, wearer.off.y});
    }
    std::vector<Vec2> lamps;
    for (int n = 0; n < kLamps; ++n) {
      const Vec2 at = spare_place(22, n);
      const ecs::Entity lamp = placed(at);
      world.insert(lamp, night::LightComponent{5.0f});
      world.fetch_mut<spatial::SpatialHash>().insert(lamp, at);
      lamps.push_back(at);
    }
    // The other half within 3 of a lamp, two or three to a lamp.
    for (int n = 0; n < kShadows / 2; ++n) {
      const Vec2 lamp = lamps[static_cast<std::size_t>(n % kLamps)];
      shadow({lamp.x + static_cast<float>(n / kLamps) - 1.0f, lamp.y + 2.0f});
    }
  }

  void add_resources() {
    for (int n = 0; n < kTrees; ++n) {
      const ecs::Entity tree = placed(spare_place(24, n));
      environment::GatheringComponent g;
      g.base_total = 10;
      g.item_type = inventory::item::Log;
      world.insert(tree, g);
      world.fetch_mut<tags::Tags>().set_entity_tags(tree.index, std::vector<tags::Tag>{tags::Tag::Axeable});
      trees.push_back(tree);
    }
    std::uniform_real_distribution<double> phase(0.0, 5.0);
    for (int n = 0; n < kMines; ++n) {
      const ecs::Entity mine = placed(spare_place(26, n, {5.0f, 0.0f}));
      producer::ProducerComponent p;
      p.produce_timeout = 5.0;
      p.time_left = phase(rng);
      p.item_count_max.value = 10;
      p.produce_speed = 1;
      p.item_type.value = inventory::item::Log;
      world.insert(mine, p);
      mine_entities.push_back(mine);
    }
    for (int n = 0; n < kStations; ++n) {
      const ecs::Entity station = placed(spare_place(26, n, {-5.0f, 0.0f}));
      consumer::ConsumerComponent c;
      c.consume_timeout = 2.0;
      c.time_left = phase(rng) * 0.4;
      c.item_count = 1000000;
      c.item_count_max = 1000000;
      c.consume_speed = 1;
      c.item_type = inventory::item::Log;
      world.insert(station, c);
    }
  }

  // Battery, switch, door, hidden part: four cells in a row.
  void add_switch_rows() {
    constexpr float cell = electricity::kElectricityCellSize;
    for (int n = 0; n < kSwitchRows; ++n) {
      const Vec2 at = spare_place(30, n);
      part(at, 10, 0);
      switches.push_back(part({at.x + cell, at.y}, 0, 0));
      const ecs::Entity door = part({at.x + 2 * cell, at.y}, 0, 1);
      world.insert(door, interaction::DoorComponent{});
      world.insert(door, physics::new_physics_component());
      const ecs::Entity hidden = part({at.x + 3 * cell, at.y}, 0, 1);
      world.insert(hidden, electricity::HideWhenPowerOffComponent{});
      world.insert(hidden, replication::ReplicationControllerComponent{});
    }
  }

  void add_item() {
    std::uniform_real_distribution<double> lifetime_of(0.0, kLongestLifetime);
    const ecs::Entity e = world.create_entity();
    world.insert(e, environment::LifetimeComponent{lifetime_of(rng)});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), next_id++, e);
    items.push_back(e);
  }

  // --- between the systems, untimed

  // Every player steps onto or off its device, the spatial hash follows, and
  // the physics world steps.
  void physics_step() {
    auto& hash = world.fetch_mut<spatial::SpatialHash>();
    for (std::size_t i = 0; i < players.size(); ++i) {
      const Player& p = players[i];
      const Vec2 to = (i + tick) % 2 == 0 ? p.on : p.off;
      bodies().set_position(p.body, to, 0.0f);
      world.get_mut<TransformComponent>(p.entity)->position.set(to);
      hash.update(p.entity, to);
    }
    bodies().clear_events();
    bodies().step(static_cast<float>(kTick));
    events_seen += bodies().proximity_events().size();
  }

  // Takes away what the tick's systems left for others, keeps the world at
  // its size and lays out the next tick's inputs.
  void settle() {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.total += kTick;
    announced += world.fetch<network::NetworkBroadcastQueue>().items.size();
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    hits += world.fetch<damage::DamageEvents>().events.size();
    world.fetch_mut<damage::DamageEvents>().events.clear();
    world.fetch_mut<actions::ActionInvocations>().entities.clear();
    travels_seen += world.fetch<ecs::EventChannel<portal::PortalEvent>>().read(travellers).size();
    given += world.fetch<ecs::EventChannel<inventory::InventoryAddEvent>>().read(adds).size();
    world.fetch<ecs::EventChannel<accounts::EmissionEvent>>().read(emissions);
    world.fetch<ecs::EventChannel<progression::QuestEvent>>().read(quests);
    ecs::join(world.write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.outgoing.clear(); });
    for (const Player& p : players) {
      if (!(world.get<TransformComponent>(p.entity)->position.value.x < kBorderX)) ++outside;
    }

    world.maintain();
    auto& table = world.fetch_mut<id::EntityTable>();
    std::erase_if(items, [&](ecs::Entity e) {
      if (world.is_alive(e)) return false;
      table.id_to_entity.erase(table.entity_to_id.at(e));
      table.entity_to_id.erase(e);
      return true;
    });
    if (dead_pig && !world.is_alive(*dead_pig)) {
      table.id_to_entity.erase(table.entity_to_id.at(*dead_pig));
      table.entity_to_id.erase(*dead_pig);
      dead_pig.reset();
    }
    while (items.size() < static_cast<std::size_t>(kItems)) add_item();

    ++tick;
    next_inputs();
    world.maintain();
  }

  void next_inputs() {
    // A pig dies in the tick before each drain pass (every 20 ticks); its
    // circle's trap takes a new one.
    if (tick % 20 == 19) {
      Circle& c = sacrifice_circles[(tick / 20) % sacrifice_circles.size()];
      world.delete_entity(c.pig);
      dead_pig = c.pig;
      c.pig = pig(world.get<TransformComponent>(c.circle)->position.value);
      world.write<traps::TrapComponent>().get_mut(c.circle)->held = traps::TrapHold{c.pig, std::nullopt};
    }
    // Axes on the trees, each hit 5 of 100 health.
    auto& losses = world.fetch_mut<damage::HealthLossEvents>().events;
    losses.clear();
    for (int n = 0; n < kTrees; ++n) {
      const ecs::Entity attacker = players[static_cast<std::size_t>((tick * kTrees + n) % players.size())].entity;
      losses.push_back({inventory::item::Axe, inventory::kNoItem, attacker, trees[static_cast<std::size_t>(n)],
                        100.0f, 95.0f, 100.0f});
    }
    // Players empty mines.
    auto& requests = world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>();
    for (int n = 0; n < kMinesEmptiedPerTick; ++n) {
      const std::size_t k = tick * kMinesEmptiedPerTick + static_cast<std::size_t>(n);
      requests.write({players[k % players.size()].entity, mine_entities[k % mine_entities.size()],
                      interaction::InteractKind::Producer});
    }
    // Interaction targets change.
    auto& searches = world.write<interaction::InteractSearchComponent>();
    for (int n = 0; n < kTargetChangesPerTick; ++n) {
      const std::size_t k = tick * kTargetChangesPerTick + static_cast<std::size_t>(n);
      auto* search = searches.get_mut(players[k % players.size()].entity);
      search->current_target.set(search->current_target.value ? std::nullopt : std::optional<std::uint64_t>(k));
    }
    // One switch flipped, as the switch interaction does it.
    auto* lever = world.get_mut<electricity::ElectricalComponent>(switches[tick % switches.size()]);
    lever->enabled.set(!lever->enabled.value);
    lever->state_changed = true;
  }

  // --- the systems, in schedule order

  void run_before_physics() {
    circles.run(world);
    light.run(world);
    circles_filter.run(world);
    gathering.run(world);
    mine_requests.run(world);
    doors.run(world);
    electric_doors.run(world);
  }
  void run_after_physics() {
    network.run(world);
    hidden_parts.run(world);
    current_targets.run(world);
    lifetime.run(world);
    borders.run(world);
    pads.run(world);
    platforms.run(world);
    portals.run(world);
    stations.run(world);
    mines.run(world);
  }

  // Adds the last run of each system, as the system recorded it.
  void add_step_times() {
    const auto& records = world.fetch<core::gameworld::PerfStatistics>().records;
    for (int k = 0; k < kSteps; ++k) {
      if (auto it = records.find(kTimerNames[static_cast<std::size_t>(k)]); it != records.end()) {
        step_ns[static_cast<std::size_t>(k)] += it->second.elapsed_ns;
      }
    }
  }

  void zero_counts() {
    events_seen = travels_seen = announced = hits = given = outside = 0;
    step_ns.fill(0);
  }
};

void BM_EnvironmentTick(benchmark::State& state) {
  EnvironmentBench bench(state.range(0) != 0);
  // The first electricity update joins every network; the ticks after it
  // are the steady state.
  for (int warm = 0; warm < 40; ++warm) {
    bench.run_before_physics();
    bench.physics_step();
    bench.run_after_physics();
    bench.settle();
  }
  bench.zero_counts();
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    bench.run_before_physics();
    state.PauseTiming();
    bench.physics_step();
    state.ResumeTiming();
    bench.run_after_physics();
    state.PauseTiming();
    bench.add_step_times();
    bench.settle();
    ++ticks;
    state.ResumeTiming();
  }
  const double n = ticks == 0 ? 1.0 : static_cast<double>(ticks);
  state.counters["items"] = static_cast<double>(bench.world.read<environment::LifetimeComponent>().size());
  state.counters["players"] = kPlayers;
  state.counters["outside/tick"] = static_cast<double>(bench.outside) / n;
  state.counters["proximity events/tick"] = static_cast<double>(bench.events_seen) / n;
  state.counters["portal travels/tick"] = static_cast<double>(bench.travels_seen) / n;
  state.counters["broadcasts/tick"] = static_cast<double>(bench.announced) / n;
  state.counters["hits/tick"] = static_cast<double>(bench.hits) / n;
  state.counters["stacks given/tick"] = static_cast<double>(bench.given) / n;
  double total_ns = 0.0;
  for (int k = 0; k < kSteps; ++k) {
    const auto ns = static_cast<double>(bench.step_ns[static_cast<std::size_t>(k)]);
    total_ns += ns;
    state.counters[kCounterNames[static_cast<std::size_t>(k)]] = ns / n / 1000.0;
  }
  state.counters["sum of systems us"] = total_ns / n / 1000.0;
}
// Argument 1: portal players travel; 0: they carry "ignoreportal".
// On a shared machine the fastest of several runs is the least disturbed.
BENCHMARK(BM_EnvironmentTick)
    ->ArgName("travels")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace
