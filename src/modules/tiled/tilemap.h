#pragma once
// The loaded game map: map objects in world units, the tiles covering every
// grid cell, and the properties of tiles and objects.
//
// World units: one unit is 100 map pixels; the origin is the map's bottom-left
// corner with y up. Tiled's y (down from the top edge) becomes (H − y) × 0.01
// with H the map height in pixels.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "modules/tiled/tmx.h"
#include "modules/tiled/zones.h"
#include "utils/expected.h"
#include "utils/saturating.h"

namespace velmoran::tiled {

inline constexpr float kPixelToWorld = 0.01f;
// Tiled rotations are degrees clockwise; the world turns counter-clockwise in radians.
inline constexpr float kDegreesToWorldRadians = -0.017453292f;

struct CellCoord {
  std::int32_t column = 0;  // from the left
  std::int32_t row = 0;     // from the bottom
  bool operator==(const CellCoord&) const = default;
};

struct CellCoordHash {
  std::size_t operator()(const CellCoord& c) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(c.column)) << 32) | std::uint32_t(c.row));
  }
};

// The global tile ids (flip bits cleared) of every grid cell, in the order the
// tile layers first put them there, each id once per cell. A map of a real
// server's size has hundreds of thousands of cells but few distinct lists of
// ids (one per combination of tiles its layers stack), so each distinct list
// is stored once and every cell holds the number of its list in as few bytes
// as the count of lists needs: one byte per cell on the usual maps.
class CellTiles {
 public:
  // Reads every tile layer of `map`; the grid spans the widest and tallest layer.
  static CellTiles from_layers(const TiledMap& map);

  // The ids of a cell; empty outside the grid or where no layer has a tile.
  std::span<const std::uint32_t> at(CellCoord cell) const {
    if (cell.column < 0 || cell.row < 0 || cell.column >= columns_ || cell.row >= rows_) return {};
    const std::size_t i = std::size_t(cell.row) * std::size_t(columns_) + std::size_t(cell.column);
    const std::uint32_t list = list_of(i);
    return {gids_.data() + list_starts_[list], gids_.data() + list_starts_[list + 1]};
  }
  bool contains(CellCoord cell) const { return !at(cell).empty(); }
  // Cells with at least one tile.
  std::size_t size() const { return filled_; }
  bool empty() const { return filled_ == 0; }

 private:
  std::uint32_t list_of(std::size_t cell) const {
    const std::uint8_t* at = cell_lists_.data() + cell * list_width_;
    if (list_width_ == 1) return at[0];
    if (list_width_ == 2) return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8;
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
  }

  std::int32_t columns_ = 0;
  std::int32_t rows_ = 0;
  // The list of each cell (columns × rows of them, row by row from the
  // bottom), little-endian in `list_width_` bytes; list 0 is the empty one.
  std::vector<std::uint8_t> cell_lists_;
  std::size_t list_width_ = 1;
  // List l is gids_[list_starts_[l], list_starts_[l + 1]).
  std::vector<std::uint32_t> list_starts_{0, 0};
  std::vector<std::uint32_t> gids_;
  std::size_t filled_ = 0;
};

template <class P>
struct Tilemap {
  std::vector<MapObject> objects;  // converted to world units
  TiledMap tiled_map;
  CellTiles cells;
  // Keyed by global tile id, so equal local ids of two tilesets stay apart.
  std::unordered_map<std::uint32_t, P> tile_properties;
  std::unordered_map<std::uint32_t, PropertyTexts> object_properties;

  CellCoord cell_at(float x, float y) const {
    return {saturate_i32(x / (float(tiled_map.tile_width) * kPixelToWorld)),
            saturate_i32(y / (float(tiled_map.tile_height) * kPixelToWorld))};
  }

  // The properties of the first tile of the cell under (x, y) that has any.
  const P* tile_properties_at(float x, float y) const {
    for (std::uint32_t gid : cells.at(cell_at(x, y))) {
      auto it = tile_properties.find(gid);
      if (it != tile_properties.end()) return &it->second;
    }
    return nullptr;
  }

  // Map height in pixels, as the y flip uses it.
  float pixel_height() const { return float(tiled_map.height) * float(tiled_map.tile_height); }

  // Drops what only the loading reads: the objects (spawned by then) and the
  // layers (read into `cells`). The tile lookups, the map's sizes, its
  // tilesets and the objects' properties stay: scripts read the properties
  // of the object their entity was made from (`get_tiled_parameter`).
  // (Assigning `{}` would keep the containers' memory.)
  void drop_loading_data() {
    objects = std::vector<MapObject>();
    tiled_map.layers = std::vector<Layer>();
  }
};

using TileMap = Tilemap<TileProperties>;

// Texts of the kept property kinds: bool "true"/"false", float as its shortest
// round-trip decimal without exponent ("2" for 2.0), int in decimal, string as
// is. Colour, file, object and class properties get no entry.
PropertyTexts property_texts(const std::vector<Property>& properties);

// The object layers at the top level and directly inside top-level groups, in order.
std::vector<MapObject> collect_map_objects(const TiledMap& map);

// Converts an object from map pixels to world units (see the header comment).
// Polygon and polyline points stay relative to the object's position:
// (px × 0.01, −py × 0.01).
MapObject convert_object(const MapObject& object, float pixel_height);

// Reads the TMX file into a tile map. Errors read
// "Can't load map file from: <path>: <reason>"; an object with a number that
// is not finite (NaN, infinite, beyond the float range) is one of them.
Expected<TileMap> load_tiled_map(const std::string& path);
// The same from an already read map (tests and tools).
Expected<TileMap> build_tile_map(TiledMap map);

}  // namespace velmoran::tiled
