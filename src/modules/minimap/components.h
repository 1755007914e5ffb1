#pragma once
// The minimap data every client receives at connection: the map's tile size
// and size in tiles, and the static map points (the static-minimap system
// fills the points; until it does, the table stays empty).
#include <cstdint>
#include <unordered_map>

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

}  // namespace velmoran::modules::minimap
