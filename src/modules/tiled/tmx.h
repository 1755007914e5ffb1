#pragma once
// Reader of TMX maps as the Tiled editor writes them: orthogonal maps, embedded
// and external (.tsx) tilesets, tile layers in CSV, XML or base64 (uncompressed,
// zlib, gzip or zstd), object layers with object templates (.tx), image layers
// and group layers, every property type. Chunked layers of infinite maps are
// recognised but not decoded. The result is plain data in map pixels, exactly as stored in
// the file; conversion to world units happens in the tile map (tilemap.h).
//
// Every malformed input (bad XML, a missing tileset file, corrupt or truncated
// layer data, a gid without a tileset) is an error text, never a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/expected.h"

namespace velmoran::tiled {

enum class PropertyKind : std::uint8_t { String, Int, Float, Bool, Color, File, Object, Class };

struct Property {
  std::string name;
  PropertyKind kind = PropertyKind::String;
  std::string value;               // the text as stored ("" for a class)
  std::vector<Property> members;   // members of a class property
};

// The flip bits of a global tile id as TMX stores them.
inline constexpr std::uint32_t kFlipHorizontal = 0x80000000u;
inline constexpr std::uint32_t kFlipVertical = 0x40000000u;
inline constexpr std::uint32_t kFlipDiagonal = 0x20000000u;
inline constexpr std::uint32_t kRotatedHex120 = 0x10000000u;
inline constexpr std::uint32_t kGidFlagMask = kFlipHorizontal | kFlipVertical | kFlipDiagonal | kRotatedHex120;

// One placed tile: which tileset, which tile of it, how it is flipped.
struct TileRef {
  std::size_t tileset_index = 0;
  std::uint32_t gid = 0;       // global id without flip bits
  std::uint32_t local_id = 0;  // gid - firstgid of the tileset
  bool flip_h = false;
  bool flip_v = false;
  bool flip_d = false;
};

struct TilesetTile {
  std::uint32_t id = 0;
  std::string type;  // class (or older type) attribute
  std::vector<Property> properties;
};

struct Tileset {
  std::uint32_t first_gid = 1;
  std::string name{};
  std::string source{};  // the .tsx path as written in the map, empty when embedded
  std::uint32_t tile_width = 0;
  std::uint32_t tile_height = 0;
  std::uint32_t tile_count = 0;
  std::uint32_t columns = 0;
  std::string image{};  // image source, empty for image-collection tilesets
  std::vector<TilesetTile> tiles{};  // tiles with data of their own, ascending by id
  std::vector<Property> properties{};

  const TilesetTile* find_tile(std::uint32_t local_id) const;
};

enum class ShapeKind : std::uint8_t { Rectangle, Ellipse, Point, Polygon, Polyline };

struct Point {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Point&) const = default;
};

struct ObjectShape {
  ShapeKind kind = ShapeKind::Rectangle;
  float width = 0.0f;   // rectangle and ellipse
  float height = 0.0f;
  Point point;                // point shape: the point itself
  std::vector<Point> points;  // polygon and polyline, relative to the object
};

struct MapObject {
  std::uint32_t id = 0;
  std::string name;
  std::string type;  // class attribute, or type in older files
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;  // as stored in the file
  float height = 0.0f;
  float rotation = 0.0f;  // degrees, clockwise
  bool visible = true;
  ObjectShape shape;
  std::optional<TileRef> tile;  // tile objects
  std::vector<Property> properties;
};

std::string debug_text(const MapObject& object);

enum class LayerKind : std::uint8_t { Tile, InfiniteTile, Object, Image, Group };

struct Layer {
  LayerKind kind = LayerKind::Tile;
  std::uint32_t id = 0;
  std::string name{};
  std::uint32_t width = 0;   // tile layers
  std::uint32_t height = 0;
  std::vector<std::uint32_t> gids{};  // finite tile layers: width × height raw gids, row by row
  std::vector<MapObject> objects{};   // object layers, in file order
  std::vector<Layer> children{};      // group layers, in file order
  std::vector<Property> properties{};
};

struct TiledMap {
  std::uint32_t width = 0;  // in tiles
  std::uint32_t height = 0;
  std::uint32_t tile_width = 0;  // in pixels
  std::uint32_t tile_height = 0;
  bool infinite = false;
  std::vector<Tileset> tilesets;  // in map order (ascending first gid)
  std::vector<Layer> layers;      // top-level layers in file order
  std::vector<Property> properties;

  // The tile placed at (x, y) of a finite tile layer, or nothing for an empty
  // cell. The reader has checked that every gid has a tileset.
  std::optional<TileRef> tile_at(const Layer& layer, std::uint32_t x, std::uint32_t y) const;
  // Splits a raw gid into tileset, local id and flips; nothing for gid 0 or a
  // gid below every tileset.
  std::optional<TileRef> resolve_gid(std::uint32_t raw_gid) const;
};

// Reads a TMX file; external tilesets are read relative to the map's folder.
Expected<TiledMap> read_tmx_file(const std::string& path);
// Reads TMX text; external tilesets are read relative to base_dir.
Expected<TiledMap> read_tmx_text(std::string_view text, const std::string& base_dir);

// Decodes the text of one finite tile layer's <data> element (exposed for
// tests): encoding is "csv" or "base64"; compression is "", "zlib", "gzip" or
// "zstd" (base64 only). The result holds exactly `cells` gids, otherwise error.
Expected<std::vector<std::uint32_t>> decode_layer_data(std::string_view encoding, std::string_view compression,
                                                       std::string_view text, std::size_t cells);

}  // namespace velmoran::tiled
