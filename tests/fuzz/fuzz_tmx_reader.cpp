// libFuzzer target of the TMX reader and of the tile map built from what it
// reads. Two kinds of input, told apart by the first byte:
//
//  - 0x01: one tile layer's data. Byte 1 picks the form (base64 uncompressed,
//    zlib, gzip, zstd, csv, or base64 text as given), bytes 2-3 the layer's
//    cell count (little endian, below 4096), the rest is the stream. Streams
//    are base64-encoded here, so the decompressors see the fuzzer's bytes.
//    A stream that decodes for a layer size must not decode for the sizes
//    next to it: the output is bounded by the layer on both sides.
//  - anything else: a map folder. The text up to the first "@@ NAME" line is
//    the map; every following section is a file of the map's folder under its
//    NAME (an external tileset .tsx, an object template .tx, ...). The map is
//    read from memory, the files it refers to from a scratch folder; what
//    reads is checked and converted as the tile map converts it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "modules/tiled/tilemap.h"
#include "modules/tiled/tmx.h"
#include "modules/tiled/zones.h"

namespace {

using velmoran::fuzz::broken;
using namespace velmoran::tiled;

std::string base64(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t(std::uint8_t(bytes[i])) << 16) |
                            (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8) | std::uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

void fuzz_layer_data(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  static const char* kCompressions[] = {"", "zlib", "gzip", "zstd"};
  const int form = data[1] % 6;
  const std::size_t cells = (std::size_t{data[2]} | (std::size_t{data[3]} << 8)) & 0x0FFF;
  const std::string_view payload(reinterpret_cast<const char*>(data + 4), size - 4);

  if (form == 4 || form == 5) {
    const auto gids = form == 4 ? decode_layer_data("csv", "", payload, cells)
                                : decode_layer_data("base64", "", payload, cells);
    if (gids && gids->size() != cells) broken("decoded layer data has the wrong number of cells");
    return;
  }

  const std::string text = base64(payload);
  const auto gids = decode_layer_data("base64", kCompressions[form], text, cells);
  if (form == 0) {
    // Uncompressed data decodes exactly when it has four bytes per cell, to those bytes.
    if (bool(gids) != (payload.size() == cells * 4)) broken("uncompressed layer data accepted at the wrong size");
    if (!gids) return;
    for (std::size_t i = 0; i < cells; ++i) {
      const auto* b = reinterpret_cast<const std::uint8_t*>(payload.data()) + i * 4;
      const std::uint32_t expected = b[0] | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                     (std::uint32_t(b[3]) << 24);
      if ((*gids)[i] != expected) broken("uncompressed layer data decoded to other gids");
    }
    return;
  }
  if (!gids) return;
  if (gids->size() != cells) broken("decoded layer data has the wrong number of cells");
  if (decode_layer_data("base64", kCompressions[form], text, cells + 1)) {
    broken("a compressed stream decodes for a layer one cell larger");
  }
  if (cells > 0 && decode_layer_data("base64", kCompressions[form], text, cells - 1)) {
    broken("a compressed stream decodes for a layer one cell smaller");
  }
}

void check_layers(const TiledMap& map, const std::vector<Layer>& layers) {
  for (const Layer& layer : layers) {
    if (layer.kind == LayerKind::Tile) {
      if (layer.gids.size() != std::size_t{layer.width} * layer.height) broken("tile layer of the wrong size");
      for (std::uint32_t raw : layer.gids) {
        if ((raw & ~kGidFlagMask) != 0 && !map.resolve_gid(raw)) broken("a layer gid belongs to no tileset");
      }
      std::size_t visited = 0;
      for (std::uint32_t y = 0; y < layer.height && visited < 4096; ++y) {
        for (std::uint32_t x = 0; x < layer.width && visited < 4096; ++x, ++visited) {
          const auto tile = map.tile_at(layer, x, y);
          if (tile && tile->tileset_index >= map.tilesets.size()) broken("tile_at names no tileset");
        }
      }
    }
    for (const MapObject& object : layer.objects) {
      (void)debug_text(object);
      if (!object.tile) continue;
      if (object.tile->tileset_index >= map.tilesets.size()) broken("a tile object names no tileset");
      const Tileset& ts = map.tilesets[object.tile->tileset_index];
      if (object.tile->gid < ts.first_gid || object.tile->local_id != object.tile->gid - ts.first_gid) {
        broken("a tile object's local id does not match its tileset");
      }
    }
    check_layers(map, layer.children);
  }
}

// What the tile map makes of a map that reads: objects in world units and
// the texts and records of tile and object properties.
void build_tile_map_parts(const TiledMap& map) {
  const float pixel_height = float(map.height) * float(map.tile_height);
  for (const MapObject& object : collect_map_objects(map)) {
    const MapObject converted = convert_object(object, pixel_height);
    if (converted.shape.points.size() != object.shape.points.size()) broken("conversion changed the point count");
    (void)property_texts(converted.properties);
  }
  for (const Tileset& tileset : map.tilesets) {
    for (const TilesetTile& tile : tileset.tiles) (void)read_tile_properties(property_texts(tile.properties));
  }
}

void fuzz_map_folder(std::string_view input) {
  static velmoran::fuzz::ScratchFolder scratch;
  const auto sections = velmoran::fuzz::split_sections(input);
  scratch.begin_run();
  for (std::size_t i = 1; i < sections.size(); ++i) {
    if (!velmoran::fuzz::safe_relative_path(sections[i].name)) continue;
    scratch.write(std::filesystem::path("map") / sections[i].name, sections[i].text);
  }
  scratch.end_run();
  // The map itself is read from memory (as a file it reads the same way, see
  // load_tiled_map); only the files it refers to are read from the folder.
  const auto read = read_tmx_text(sections.front().text, (scratch.root() / "map").string());
  if (!read) return;
  const TiledMap& map = *read;
  for (std::size_t i = 1; i < map.tilesets.size(); ++i) {
    if (map.tilesets[i - 1].first_gid > map.tilesets[i].first_gid) broken("tilesets out of first gid order");
  }
  check_layers(map, map.layers);
  build_tile_map_parts(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && data[0] == 0x01) {
    fuzz_layer_data(data, size);
  } else {
    fuzz_map_folder(std::string_view(reinterpret_cast<const char*>(data), size));
  }
  return 0;
}
