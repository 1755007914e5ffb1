#pragma once
// The world's environment as it acts on entities: borders, temperature and
// radiation, day and light damage, heat sources, recovery of resources,
// vacuum chests, electricity, platforms, boost pads, lifetimes, fire towers
// and monuments.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/electricity/components.h"
#include "modules/inventory/item_kinds.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::environment {

// Whether a player or vehicle is inside the world borders; outside it takes
// a hit whenever `timer` (seconds) runs out.
struct BorderControllerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  double timer = 0.0;
  ReplicatedField<bool> is_in_borders{false, true, false};
};

// World resource: the in-game clock, put in and advanced by `daytime`. The
// hour runs from 0 to 24 at `tick` in-game hours per real second (24 itself
// lasts one tick, then it wraps and `day` counts on); it is night when the
// hour is at or after `night_start` or at or before `night_end`.
struct DayTime {
  double tick = 0.0;  // "daytime.tick"
  float hour = 0.0f;
  std::int32_t day = 0;
  float night_start = 0.0f;  // "daytime.max_night_hour"
  float night_end = 0.0f;    // "daytime.min_night_hour"
  // Set only in the step in which the whole hour changed (a script that sets
  // the hour raises it too, for the next step to announce).
  bool hour_changed = false;
  // Set only in the step in which the hour passed 24.
  bool day_changed = false;
};

// Night: the hour is at or after the night's start, or at or before its end.
inline bool is_night(const DayTime& day) { return day.hour >= day.night_start || day.hour <= day.night_end; }

// A player's temperature, sent to that player alone.
struct TemperatureComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  ReplicatedField<float> temperature{0.0f, true, false};
};

// A player's radiation, sent to that player alone.
struct RadiationComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  ReplicatedField<float> radiation{0.0f, true, false};
};

// The platforms a character stands on (an entity may be listed twice).
struct PlatformInstigatorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<ecs::Entity> platforms;
};

// How a destroyed resource comes back in place: after `timeout` seconds,
// later by `hit_penalty` when hit, moving up to `migrate_distance` away from
// clients' views unless `force` revives it where it stood.
struct RecoverComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  double timeout = 10.0;
  double hit_penalty = 1.0;
  float migrate_distance = 10.0f;
  bool force = false;
};

// A heat source: warms characters within `affect_distance`.
struct HeatComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float affect_distance = 0.0f;
};

// A cold source: cools characters around it (a freezer, while it holds fuel).
struct ColdComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// Damage a creature of darkness takes by day: `damage` times its maximum
// health each `timeout` seconds; `time_left` counts down to the next hit.
struct DayDamageComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float damage = 0.0f;
  double timeout = 0.0;
  double time_left = 0.0;
};

// Damage a creature of darkness takes from light at night: checked every
// `timeout` seconds, `timer` counting down to the next check.
struct LightDamageComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  double timer = 0.0;
  double timeout = 0.0;
  float damage = 0.0f;
};

// A vacuum chest: every `search_timeout` seconds (`time_left` counting down)
// it looks for dropped items within `radius` and pulls them in.
struct VacuumComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The dropped items found by the last search.
  std::vector<ecs::Entity> pulled{};
  float radius = 0.0f;
  float max_speed = 0.0f;
  float start_speed = 0.0f;
  float collect_radius = 0.0f;
  double search_timeout = 0.0;
  double time_left = 0.0;
};

// Electrical parts belong to the electricity network; the environment's
// wired things (vacuum chests, heat sources, pads) name them here as well.
using electricity::ElectricalComponent;
using electricity::is_powered;

// A sign plate's text. Builders make it empty, flagged changed but not set;
// the plate's owner replaces it through the label step, which sets both.
struct PlateComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::string> label{{}, false, true};
};

// A boost pad or travolator: pushes what touches it along its rotation
// turned by `angle` (radians, fixed per kind) up to `speed`.
struct BoostPadComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<ecs::Entity> contacts;
  float speed = 0.0f;
  float angle = 0.0f;
};

// A resource that yields items when hit: `base_total` items of `item_type`
// for its whole health, the fraction left over from a hit carried in
// `remainder` (within [-1, 1]).
struct GatheringComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::uint32_t base_total = 0;
  float remainder = 0.0f;
  inventory::ItemType item_type = inventory::item::Sword;
};

// The remaining lifetime in seconds of a dropped item or puddle. Stored by
// entity index: lying items are the most numerous entities, and `lifetime`
// counts every one of them down each tick in index order, which then walks
// the values front to back (bench/environment).
struct LifetimeComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  double lifetime = 0.0;
};

// A fire-watcher tower: searches for fires within `distance` every
// `timeout` seconds (`timer` counting down) and turns its nozzle at
// `rotation_speed` while it sprays.
struct FireTowerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<ecs::Entity> targets;
  ReplicatedField<float> current_angle{0.0f, true, false};
  double timer = 0.0;
  double timeout = 0.0;
  float rotation_speed = 0.0f;
  float distance = 0.0f;
  bool has_sprayed = false;
};

// Marks an ice object (the ice wall) for the temperature system.
struct IceObjectComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

// A monument: links the entities it powers within `link_radius`.
struct MonumentComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float link_radius = 0.0f;
};

// The monument that powers the entity (a score tower, a mine); none until a
// monument links it. Builders make it fresh for the first replication.
struct MonumentPoweredComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::optional<std::uint64_t>> monument{std::nullopt, false, true};
};

}  // namespace velmoran::modules::environment
