#pragma once
// The playable rectangle of the loaded map, in world units.
namespace velmoran::tiled {

struct WorldBorders {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
};

}  // namespace velmoran::tiled
