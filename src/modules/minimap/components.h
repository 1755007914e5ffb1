#pragma once
// The minimap's records. The static layer (trees, stones, ore) lives in the
// MapDataHolder resource: every client receives the whole layer at connection
// and the static-minimap system broadcasts each change as a patch. The
// per-entity MinimapComponent puts an entity on the players' live minimaps.
#include <cstdint>
#include <set>
#include <unordered_map>

#include "core/ecs/component.h"

namespace velmoran::modules::minimap {

// One entry of the static layer: where the entity stood when last refreshed
// and its kind code when it joined the layer.
struct MapPoint {
  float x = 0.0f;
  float y = 0.0f;
  std::uint16_t kind = 0;
};

// World resource, inserted at map load with the map's sizes; the
// static-minimap system keeps `entries` and the three change sets.
struct MapDataHolder {
  std::int32_t tile_width = 0;
  std::int32_t tile_height = 0;
  std::int32_t width = 0;   // in tiles
  std::int32_t height = 0;  // in tiles
  // The whole layer, by the entity's 64-bit id (ids are never reused, unlike
  // entity indices).
  std::unordered_map<std::uint64_t, MapPoint> entries;
  // Ids added, refreshed and removed since the last broadcast.
  std::set<std::uint64_t> added;
  std::set<std::uint64_t> updated;
  std::set<std::uint64_t> removed;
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

// Puts the entity on the static layer. Its storage reports insertions,
// modifications and removals, which the static-minimap system follows.
struct StaticMinimapComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
  static constexpr bool ecs_tracked = true;
};

}  // namespace velmoran::modules::minimap
