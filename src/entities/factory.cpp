#include "entities/factory.h"

#include <array>
#include <atomic>

#include "entities/components.h"
#include "entities/spectator.h"
#include "modules/minimap/components.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::entities {
namespace {

constexpr std::string_view kLogTarget = "velmoran::entities";

// ---- prefabs whose bundle the factory makes itself ----------------------
// These kinds have no settings: the prefix and the configuration are not read.

struct SpawnPointBundle {
  EntityTypeComponent type{EntityType::SpawnPoint};
  TransformComponent transform = new_transform_component();
};

ecs::Entity spawn_spawn_point(ecs::World& world, SpawnPointBundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::SpawnPoint);
  const ecs::Entity entity = world.create_entity();
  world.write<EntityTypeComponent>().insert(entity, bundle.type);
  world.write<TransformComponent>().insert(entity, std::move(bundle.transform));
  world.write<SpawnPointComponent>().insert(entity, SpawnPointComponent{});
  return entity;
}

struct AreaMarkerBundle {
  EntityTypeComponent type{EntityType::AreaMarker};
  TransformComponent transform = new_transform_component();
  modules::minimap::MinimapComponent minimap{.icon = entity_type_code(EntityType::AreaMarker), .global = true};
};

ecs::Entity spawn_area_marker(ecs::World& world, AreaMarkerBundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::AreaMarker);
  const ecs::Entity entity = world.create_entity();
  world.write<EntityTypeComponent>().insert(entity, bundle.type);
  world.write<TransformComponent>().insert(entity, std::move(bundle.transform));
  world.write<modules::minimap::MinimapComponent>().insert(entity, bundle.minimap);
  return entity;
}

// A bag starts with no components at all, not even its kind: whoever asked
// for it adds them.
ecs::Entity spawn_bag(ecs::World& world) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Bag);
  return world.create_entity();
}

// ---- the dispatch ------------------------------------------------------
// One row per kind with a prefab: its builder then its spawner. A kind
// without a row has no prefab yet.

using Prefab = ecs::Entity (*)(ecs::World& world, std::string_view prefix, const Config& config);

struct PrefabRow {
  EntityType kind;
  Prefab make;
};

constexpr PrefabRow kPrefabRows[] = {
    {EntityType::SpawnPoint,
     [](ecs::World& w, std::string_view, const Config&) { return spawn_spawn_point(w, SpawnPointBundle{}); }},
    {EntityType::Spectator,
     [](ecs::World& w, std::string_view, const Config&) { return spawn_spectator(w, build_spectator()); }},
    {EntityType::Bag, [](ecs::World& w, std::string_view, const Config&) { return spawn_bag(w); }},
    {EntityType::AreaMarker,
     [](ecs::World& w, std::string_view, const Config&) { return spawn_area_marker(w, AreaMarkerBundle{}); }},
};

constexpr std::array<Prefab, kMaxEntityTypeCode + 1> kPrefabByCode = [] {
  std::array<Prefab, kMaxEntityTypeCode + 1> table{};
  for (const PrefabRow& row : kPrefabRows) table[entity_type_code(row.kind)] = row.make;
  return table;
}();

std::array<std::atomic<bool>, kMaxEntityTypeCode + 1> g_missing_prefab_reported{};

}  // namespace

bool has_prefab(EntityType kind) { return kPrefabByCode[entity_type_code(kind)] != nullptr; }

std::optional<ecs::Entity> create_entity_of_type_with_config(EntityType kind, ecs::World& world,
                                                             std::string_view prefix, const Config& config) {
  const Prefab make = kPrefabByCode[entity_type_code(kind)];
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
