#include "entities/factory.h"

#include <array>
#include <atomic>
#include <span>
#include <utility>

#include "entities/chests.h"
#include "entities/doors.h"
#include "entities/crates.h"
#include "entities/creatures.h"
#include "entities/electric.h"
#include "entities/floors.h"
#include "entities/fire.h"
#include "entities/gadgets.h"
#include "entities/animals.h"
#include "entities/items.h"
#include "entities/landmark_rows.h"
#include "entities/landmarks.h"
#include "entities/prefab/prefab.h"
#include "entities/log_target.h"
#include "entities/pads.h"
#include "entities/markers.h"
#include "entities/beasts.h"
#include "entities/mines.h"
#include "entities/monsters.h"
#include "entities/player.h"
#include "entities/projectiles.h"
#include "entities/puddles.h"
#include "entities/resources.h"
#include "entities/spectator.h"
#include "entities/towers.h"
#include "entities/stations.h"
#include "entities/swamp.h"
#include "entities/traps.h"
#include "entities/units.h"
#include "entities/vehicles.h"
#include "entities/walls.h"
#include "utils/log.h"

namespace velmoran::entities {

namespace {

// A bag starts with no components at all, not even its kind: whoever asked
// for it adds them.
ecs::Entity spawn_bag(ecs::World& world) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Bag);
  return world.create_entity();
}

// ---- the dispatch ------------------------------------------------------
// One row per kind with a prefab: its builder then its spawner. A kind
// without a row has no prefab yet.

using Prefab = std::optional<ecs::Entity> (*)(ecs::World& world, std::string_view prefix, const Config& config);

struct PrefabRow {
  EntityType kind;
  Prefab make;
};

// Builder and spawner of a kind whose operations take (prefix, config) and
// (world, bundle).
template <auto build, auto spawn>
std::optional<ecs::Entity> built(ecs::World& world, std::string_view prefix, const Config& config) {
  return spawn(world, build(prefix, config));
}

constexpr PrefabRow kPrefabRows[] = {
    {EntityType::SpawnPoint,
     [](ecs::World& w, std::string_view, const Config&) -> std::optional<ecs::Entity> { return spawn_spawn_point(w, SpawnPointBundle{}); }},
    {EntityType::Spectator,
     [](ecs::World& w, std::string_view, const Config&) -> std::optional<ecs::Entity> { return spawn_spectator(w, build_spectator()); }},
    {EntityType::Player, built<build_player, spawn_player>},
    {EntityType::Bag, [](ecs::World& w, std::string_view, const Config&) -> std::optional<ecs::Entity> { return spawn_bag(w); }},
#define VELMORAN_VEHICLE_ROW(name, Kind) {EntityType::Kind, built<build_##name, spawn_##name>},
    VELMORAN_VEHICLE_KINDS(VELMORAN_VEHICLE_ROW)
#undef VELMORAN_VEHICLE_ROW
    {EntityType::TransportSeat, built<build_transport_seat, spawn_transport_seat>},
    {EntityType::Monument, built<build_monument, spawn_monument>},
    {EntityType::SlotMachine, built<build_slot_machine, spawn_slot_machine>},
    {EntityType::PremiumSlotMachine, built<build_premium_slot_machine, spawn_premium_slot_machine>},
    {EntityType::Place, built<build_place, spawn_place>},
};

// The rows of the kinds built from component sets, family by family.
using FamilyRows = std::span<const prefab::PrefabEntry> (*)();
constexpr FamilyRows kFamilies[] = {
    &item_prefabs,
    &wall_prefabs, &door_prefabs, &tower_prefabs,
    &station_prefabs, &crate_prefabs, &pad_prefabs,
    &fire_prefabs,
    &animal_prefabs, &monster_prefabs, &marker_prefabs,
    &resource_prefabs, &landmark_prefabs,
    &trap_prefabs,
    &creature_prefabs,
    &unit_prefabs,
    &projectile_prefabs,
    &chest_prefabs,
    &floor_prefabs, &electric_prefabs,
    &gadget_prefabs,
    &beast_prefabs,
    &swamp_prefabs,
    &mine_prefabs, &puddle_prefabs,
};

struct Dispatch {
  std::array<Prefab, kMaxEntityTypeCode + 1> make{};
  std::array<void (*)(std::string_view, const Config&), kMaxEntityTypeCode + 1> check{};
  std::array<bool, kMaxEntityTypeCode + 1> health{};
};

const Dispatch& dispatch() {
  static const Dispatch table = [] {
    Dispatch d;
    for (const PrefabRow& row : kPrefabRows) d.make[entity_type_code(row.kind)] = row.make;
    for (const FamilyRows family : kFamilies) {
      for (const prefab::PrefabEntry& entry : family()) {
        d.make[entity_type_code(entry.kind)] = entry.make;
        d.check[entity_type_code(entry.kind)] = entry.check;
        d.health[entity_type_code(entry.kind)] = entry.carries_health;
      }
    }
    return d;
  }();
  return table;
}

std::array<std::atomic<bool>, kMaxEntityTypeCode + 1> g_missing_prefab_reported{};

}  // namespace

bool has_prefab(EntityType kind) { return dispatch().make[entity_type_code(kind)] != nullptr; }

bool prefab_carries_health(EntityType kind) { return dispatch().health[entity_type_code(kind)]; }

bool check_prefab_settings(EntityType kind, std::string_view prefix, const Config& config) {
  const auto check = dispatch().check[entity_type_code(kind)];
  if (check == nullptr) return false;
  check(prefix, config);
  return true;
}

std::optional<ecs::Entity> create_entity_of_type_with_config(EntityType kind, ecs::World& world,
                                                             std::string_view prefix, const Config& config) {
  const Prefab make = dispatch().make[entity_type_code(kind)];
  if (make == nullptr) {
    if (!g_missing_prefab_reported[entity_type_code(kind)].exchange(true)) {
      VLOG_WARN(kLogTarget, "entity kind {} has no prefab yet", kind);
    }
    return std::nullopt;
  }
  return make(world, prefix, config);
}

std::optional<ecs::Entity> create_entity_of_type(EntityType kind, ecs::World& world, std::string_view prefix) {
  // The builder reads a copy of the world's configuration (copies share the
  // tree), so a spawner may change the world's resources, or call the factory
  // again for a vehicle's seats, while the settings are in use.
  const Config* own = world.try_fetch<Config>();
  const Config config = own != nullptr ? *own : Config{};
  return create_entity_of_type_with_config(kind, world, prefix, config);
}

}  // namespace velmoran::entities
