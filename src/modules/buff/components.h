#pragma once
// Timed effects on an entity ("speed", "bleed", "nodamage", ...). The active
// buffs live in a map by kind; three parallel lists (kinds, remaining and
// total seconds rounded up) mirror it for replication and are rebuilt
// whenever the map changes.
#include <cstdint>
#include <map>
#include <vector>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::buff {

enum class BuffKind : std::uint8_t {
  StopRadiation = 0,
  Fire = 1,
  FastBuild = 2,
  Experience = 3,
  Stamina = 4,
  Drop = 5,
  Gather = 6,
  Regeneration = 7,
  RangedDamage = 8,
  FireResist = 9,
  Slowdown = 10,
  Resist = 11,
  Drunk = 12,
  Speed = 13,
  HighDamage = 14,
  Bleed = 15,
  NoTraps = 16,
  NoEnvironmentEffects = 17,
  NoDamage = 18,
  Radiation = 19,
  Smoke = 20,
  Hot = 21,
  Cold = 22,
  StrongSlowdown = 23,
};

struct BuffTime {
  double total = 0.0;      // seconds
  double remaining = 0.0;  // seconds
};

struct BuffComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  // Position i of the three lists describes one buff, in the order of `buffs`.
  ReplicatedField<std::vector<BuffKind>> replicated_buffs;
  ReplicatedField<std::vector<std::int32_t>> replicated_timeouts;
  ReplicatedField<std::vector<std::int32_t>> replicated_max_timeouts;
  // At most one entry per kind.
  std::map<BuffKind, BuffTime> buffs;
};

inline bool has_buff(const BuffComponent& component, BuffKind kind) { return component.buffs.contains(kind); }

// Adds the buff for `seconds`; a kind already present keeps the larger of its
// old and the new time, for the remaining and the total time each, so a
// shorter buff never shortens a running one. Rebuilds the replicated lists.
void add_buff(BuffComponent& component, BuffKind kind, double seconds);

// Rebuilds the three replicated lists from `buffs` and flags them for replication.
void rebuild_buff_lists(BuffComponent& component);

}  // namespace velmoran::modules::buff
