#pragma once
// The minimap data every client receives at connection: the map's tile size
// and size in tiles, and the static map points (the static-minimap system
// fills the points; until it does, the table stays empty). And the per-entity
// record that puts an entity on the players' minimaps (read by the minimap
// system, which comes later).
#include <cstdint>
#include <unordered_map>

#include "core/ecs/component.h"

namespace velmoran::modules::minimap {

struct MapPoint {
  float x = 0.0f;
  float y = 0.0f;
  std::uint16_t kind = 0;
};

// World resource, filled at map load.
struct MapDataHolder {
  std::int32_t tile_width = 0;
  std::int32_t tile_height = 0;
  std::int32_t width = 0;   // in tiles
  std::int32_t height = 0;  // in tiles
  std::unordered_map<std::uint64_t, MapPoint> points;
};

// Shows an entity on the minimap. The kinds' builders set it with values fixed
// per kind.
struct MinimapComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  std::uint16_t icon = 0;  // as a rule the kind's own code
  bool global = false;
  bool night_only = false;
  bool hidden_from_strangers = false;
  bool owner_only = false;
  bool always_listed = false;
};

}  // namespace velmoran::modules::minimap
