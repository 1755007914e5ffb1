#include "entities/factory.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "entities/families.h"

namespace velmoran::entities {

namespace {

// ---- totality: every kind of the kinds table has exactly one row ------------

// Each family: the kinds its list names and its rows.
struct Family {
  std::span<const EntityType> kinds;
  std::span<const prefab::PrefabEntry> (*rows)();
};
constexpr Family kFamilies[] = {
    {families::kItems, &item_prefabs},
    {families::kWalls, &wall_prefabs},
    {families::kDoors, &door_prefabs},
    {families::kTowers, &tower_prefabs},
    {families::kStations, &station_prefabs},
    {families::kCrates, &crate_prefabs},
    {families::kPads, &pad_prefabs},
    {families::kFire, &fire_prefabs},
    {families::kAnimals, &animal_prefabs},
    {families::kMonsters, &monster_prefabs},
    {families::kMarkers, &marker_prefabs},
    {families::kResources, &resource_prefabs},
    {families::kLandmarks, &landmark_prefabs},
    {families::kTraps, &trap_prefabs},
    {families::kCreatures, &creature_prefabs},
    {families::kUnits, &unit_prefabs},
    {families::kProjectiles, &projectile_prefabs},
    {families::kChests, &chest_prefabs},
    {families::kFloors, &floor_prefabs},
    {families::kElectric, &electric_prefabs},
    {families::kGadgets, &gadget_prefabs},
    {families::kBeasts, &beast_prefabs},
    {families::kSwamp, &swamp_prefabs},
    {families::kMines, &mine_prefabs},
    {families::kPuddles, &puddle_prefabs},
    {families::kHandBuilt, &hand_built_prefabs},
};

constexpr std::size_t rows_of(EntityType kind) {
  std::size_t rows = 0;
  for (const Family& family : kFamilies) {
    for (const EntityType k : family.kinds) rows += k == kind ? 1 : 0;
  }
  return rows;
}

// No kind has code 0.
inline constexpr EntityType kNoKind = static_cast<EntityType>(0);

// The first kind of the table whose number of rows `wrong` refuses, or none.
constexpr EntityType first_kind_with_rows(bool (*wrong)(std::size_t)) {
  for (const EntityKindRow& row : kEntityKinds) {
    if (wrong(rows_of(row.type))) return row.type;
  }
  return kNoKind;
}

// Instantiated with the offending kind, so that the compiler's message names
// it (KindWithoutPrefab<EntityType::Cow>).
template <EntityType kind>
struct KindWithoutPrefab {
  static_assert(kind == kNoKind, "this entity kind of kinds.h has no prefab: add its row to a family and the "
                                 "kind to that family's list in entities/families.h");
};
template <EntityType kind>
struct KindWithTwoPrefabs {
  static_assert(kind == kNoKind, "this entity kind of kinds.h has two prefabs (two lists of entities/families.h "
                                 "name it, or one list twice): keep one row");
};
template <EntityType kind>
constexpr bool every_kind_has_a_prefab() {
  (void)KindWithoutPrefab<kind>{};
  return kind == kNoKind;
}
template <EntityType kind>
constexpr bool no_kind_has_two_prefabs() {
  (void)KindWithTwoPrefabs<kind>{};
  return kind == kNoKind;
}
constexpr bool none(std::size_t rows) { return rows == 0; }
constexpr bool several(std::size_t rows) { return rows > 1; }
static_assert(every_kind_has_a_prefab<first_kind_with_rows(&none)>());
static_assert(no_kind_has_two_prefabs<first_kind_with_rows(&several)>());

// ---- the dispatch ------------------------------------------------------------

// Indexed by the kind's row in the kinds table.
struct Dispatch {
  std::array<const prefab::PrefabEntry*, kEntityKindCount> rows{};
};

std::size_t table_row(EntityType kind) { return detail::kRowByCode[entity_type_code(kind)]; }

const Dispatch& dispatch() {
  static const Dispatch table = [] {
    Dispatch d;
    for (const Family& family : kFamilies) {
      const std::span<const prefab::PrefabEntry> rows = family.rows();
      // Each family's source checks its rows against its list when it is
      // compiled; this holds the table above to the same pairs.
      if (!prefab::rows_make(rows, family.kinds)) {
        std::fputs("entity factory: the rows of a family differ from its list of kinds\n", stderr);
        std::abort();
      }
      for (const prefab::PrefabEntry& entry : rows) d.rows[table_row(entry.kind)] = &entry;
    }
    return d;
  }();
  return table;
}

const prefab::PrefabEntry& prefab_row(EntityType kind) { return *dispatch().rows[table_row(kind)]; }

}  // namespace

bool prefab_carries_health(EntityType kind) { return prefab_row(kind).carries_health; }

bool prefab_requires_start_health(EntityType kind) { return prefab_row(kind).requires_start_health; }

bool prefab_carries_experience(EntityType kind) { return prefab_row(kind).carries_experience; }

bool check_prefab_settings(EntityType kind, std::string_view prefix, const Config& config) {
  const auto check = prefab_row(kind).check;
  if (check == nullptr) return false;
  check(prefix, config);
  return true;
}

ecs::Entity create_entity_of_type_with_config(EntityType kind, ecs::World& world, std::string_view prefix,
                                              const Config& config) {
  return prefab_row(kind).make(world, prefix, config);
}

ecs::Entity create_entity_of_type(EntityType kind, ecs::World& world, std::string_view prefix) {
  // The builder reads a copy of the world's configuration (copies share the
  // tree), so a spawner may change the world's resources, or call the factory
  // again for a vehicle's seats, while the settings are in use.
  const Config* own = world.try_fetch<Config>();
  const Config config = own != nullptr ? *own : Config{};
  return create_entity_of_type_with_config(kind, world, prefix, config);
}

}  // namespace velmoran::entities
