/*
 * Turns a parsed TMX map into the game's tile map. load_tiled_map reads the file and hands it to
 * build_tile_map, which converts the collected objects to world units, refuses non-finite numbers,
 * packs the tile layers into CellTiles and gathers the properties of placed tiles. Layers keep raw
 * gids with flip bits, while CellTiles and the property table both use the cleared gids from
 * resolve_gid, so one can be looked up with the other. The parsed map is read throughout and moved
 * into the result last.
 */
#include "modules/tiled/tilemap.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace velmoran::tiled {
namespace {

// Takes the shortest scientific form apart and places the decimal point by hand: 0.05 gives
// "5e-02", so digits "5" and point -1, and comes out as "0.05"; 1500 gives "1.5e+03", so digits
// "15" and point 4, and comes out as "1500".
std::string float_text(float v) {
  // NaN and infinity have no exponent part, which the search for 'e' below relies on. Float
  // properties may hold them, as from_chars accepts "nan" and "inf".
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  // The shortest digits that read back, written out without an exponent.
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return fmt::format("{}", v);
  std::string sci(buf, ptr);
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  const std::size_t e = sci.find('e');
  const int exponent = std::stoi(sci.substr(e + 1));
  std::string digits = sci.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  // digits = d1 d2 d3 ...; value = 0.d1d2d3 × 10^(exponent + 1)
  const int point = exponent + 1;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    // The point falls inside the digits: 2.5 has digits "25" and point 1.
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return sign + out;
}

// A settings key: dot-separated names of letters, digits, '_' and '-'.
bool valid_settings_key(std::string_view key) {
  if (key.empty()) return false;
  std::size_t part = 0;
  for (char c : key) {
    if (c == '.') {
      // part counts the characters since the last dot, so this refuses a leading dot or two in a
      // row; the final test refuses a trailing one.
      if (part == 0) return false;
      part = 0;
      continue;
    }
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
    ++part;
  }
  return part > 0;
}

// The first number of a converted object that is not finite, as a reason, or
// nothing. Positions, sizes, angles and points reach the physics engine and
// the zones, which can't take such numbers.
std::optional<std::string> non_finite_number(const MapObject& o) {
  auto bad = [&](std::string_view name, float v) -> std::optional<std::string> {
    if (std::isfinite(v)) return std::nullopt;
    return fmt::format("object {} has {} = {}, which is not a finite number", o.id, name, v);
  };
  // The plain width, height and rotation are tested as the file gives them, since convert_object
  // scales only the position and the shape.
  const std::pair<std::string_view, float> fields[] = {
      {"x", o.x},
      {"y", o.y},
      {"width", o.width},
      {"height", o.height},
      {"rotation", o.rotation},
      {"shape width", o.shape.width},
      {"shape height", o.shape.height},
      {"point x", o.shape.point.x},
      {"point y", o.shape.point.y},
  };
  for (const auto& [name, v] : fields) {
    if (auto reason = bad(name, v)) return reason;
  }
  for (const Point& p : o.shape.points) {
    if (auto reason = bad("a point x", p.x)) return reason;
    if (auto reason = bad("a point y", p.y)) return reason;
  }
  return std::nullopt;
}

}  // namespace

// Numbers pass through their type, so "0.50" becomes "0.5" and "007" becomes "7". When a name
// occurs twice, the later property wins.
PropertyTexts property_texts(const std::vector<Property>& properties) {
  PropertyTexts texts;
  for (const Property& p : properties) {
    switch (p.kind) {
      case PropertyKind::Bool:
        texts[p.name] = p.value == "true" ? "true" : "false";
        break;
      case PropertyKind::Float: {
        float f = 0.0f;
        std::from_chars(p.value.data(), p.value.data() + p.value.size(), f);
        texts[p.name] = float_text(f);
        break;
      }
      case PropertyKind::Int: {
        std::int32_t i = 0;
        std::from_chars(p.value.data(), p.value.data() + p.value.size(), i);
        texts[p.name] = std::to_string(i);
        break;
      }
      case PropertyKind::String:
        texts[p.name] = p.value;
        break;
      case PropertyKind::Color:
      case PropertyKind::File:
      case PropertyKind::Object:
      case PropertyKind::Class:
        break;
    }
  }
  return texts;
}

std::vector<MapObject> collect_map_objects(const TiledMap& map) {
  std::vector<MapObject> objects;
  auto take = [&](const Layer& layer) {
    // A group inside a group also stops here, so the search goes one level deep.
    if (layer.kind != LayerKind::Object) return;
    objects.insert(objects.end(), layer.objects.begin(), layer.objects.end());
  };
  for (const Layer& layer : map.layers) {
    if (layer.kind == LayerKind::Group) {
      for (const Layer& child : layer.children) take(child);
    } else {
      take(layer);
    }
  }
  return objects;
}

MapObject convert_object(const MapObject& object, float pixel_height) {
  MapObject o = object;
  o.x = object.x * kPixelToWorld;
  // In a map 3200 pixels high, y = 200 becomes (3200 − 200) × 0.01 = 30.
  o.y = (pixel_height - object.y) * kPixelToWorld;
  switch (o.shape.kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Ellipse:
      o.shape.width = object.shape.width * kPixelToWorld;
      o.shape.height = object.shape.height * kPixelToWorld;
      break;
    case ShapeKind::Point:
      // A point is an absolute position, not an offset, so it takes the same flip as x and y and
      // stays equal to them.
      o.shape.point = {object.shape.point.x * kPixelToWorld, (pixel_height - object.shape.point.y) * kPixelToWorld};
      break;
    case ShapeKind::Polygon:
    case ShapeKind::Polyline:
      // The points are offsets from the object's position (which the Tiled
      // editor sets to the first vertex), so only the axis flips.
      for (Point& p : o.shape.points) p = {p.x * kPixelToWorld, -p.y * kPixelToWorld};
      break;
  }
  return o;
}

CellTiles CellTiles::from_layers(const TiledMap& map) {
  // Each tile layer with the number of its rows that hold gids at all.
  struct Source {
    const Layer* layer;
    std::uint32_t rows;
  };
  std::vector<Source> sources;
  std::size_t columns = 0;
  std::size_t rows = 0;
  for (const Layer& layer : map.layers) {
    if (layer.kind != LayerKind::Tile || layer.width == 0 || layer.height == 0) continue;
    // Rounds up so that a partly filled last row counts: 250 gids at width 100 make 3 rows.
    const std::size_t stored_rows = (layer.gids.size() + layer.width - 1) / layer.width;
    const auto used_rows = static_cast<std::uint32_t>(std::min<std::size_t>(layer.height, stored_rows));
    if (used_rows == 0) continue;
    sources.push_back({&layer, used_rows});
    columns = std::max<std::size_t>(columns, layer.width);
    rows = std::max<std::size_t>(rows, layer.height);
  }
  constexpr std::size_t kMaxSide = std::numeric_limits<std::int32_t>::max();
  CellTiles out;
  // The default object has no columns or rows, so at() answers every cell with an empty list.
  if (sources.empty() || columns > kMaxSide || rows > kMaxSide) return out;
  out.columns_ = static_cast<std::int32_t>(columns);
  out.rows_ = static_cast<std::int32_t>(rows);
  // The list of each cell, numbered in the order the lists first appear.
  std::vector<std::uint32_t> lists(columns * rows, 0);
  // The empty list is number 0 from the start, matching the first pair in list_starts_; cells that
  // no tile reaches keep the 0 they were filled with.
  std::unordered_map<std::u32string, std::uint32_t> numbers{{std::u32string(), 0}};
  std::u32string ids;
  std::u32string previous;  // neighbouring cells mostly hold the same list
  std::uint32_t previous_number = 0;
  std::size_t cell = 0;
  for (std::size_t row = 0; row < rows; ++row) {  // grid rows count from the bottom, Tiled rows from the top
    for (std::size_t column = 0; column < columns; ++column, ++cell) {
      ids.clear();
      for (const Source& source : sources) {
        const Layer& layer = *source.layer;
        if (column >= layer.width || row >= layer.height) continue;
        // The bottom grid row is the layer's last stored row: with height 10, row 0 reads y = 9.
        const std::size_t y = layer.height - 1 - row;
        if (y >= source.rows) continue;
        const std::size_t index = y * layer.width + column;
        if (index >= layer.gids.size()) continue;
        const auto tile = map.resolve_gid(layer.gids[index]);
        if (!tile) continue;
        const auto id = static_cast<char32_t>(tile->gid);
        // resolve_gid has cleared the flip bits, so a tile and its mirrored copy count as one id.
        // Order is part of the key: the same ids stacked the other way round make another list.
        if (ids.find(id) == std::u32string::npos) ids.push_back(id);
      }
      if (ids.empty()) continue;
      ++out.filled_;
      if (ids != previous) {
        // The size is taken before the insertion, so the first new list gets number 1 and numbers
        // stay in step with list_starts_.
        const auto [it, added] = numbers.try_emplace(ids, static_cast<std::uint32_t>(numbers.size()));
        if (added) {
          for (const char32_t id : ids) out.gids_.push_back(static_cast<std::uint32_t>(id));
          out.list_starts_.push_back(static_cast<std::uint32_t>(out.gids_.size()));
        }
        previous = ids;
        previous_number = it->second;
      }
      lists[cell] = previous_number;
    }
  }
  const std::size_t count = numbers.size();
  // The count includes the empty list and numbers run from 0 to count − 1, so 256 lists still fit
  // in one byte.
  out.list_width_ = count <= 0x100 ? 1 : count <= 0x10000 ? 2 : 4;
  out.cell_lists_.resize(lists.size() * out.list_width_);
  for (std::size_t i = 0; i < lists.size(); ++i) {
    for (std::size_t byte = 0; byte < out.list_width_; ++byte) {
      // Low byte first, as list_of puts it back together: number 300 in two bytes is 44, then 1.
      out.cell_lists_[i * out.list_width_ + byte] = static_cast<std::uint8_t>(lists[i] >> (8 * byte));
    }
  }
  out.gids_.shrink_to_fit();
  out.list_starts_.shrink_to_fit();
  return out;
}

Expected<TileMap> build_tile_map(TiledMap map) {
  TileMap tm;
  const float h = float(map.height) * float(map.tile_height);
  for (const MapObject& raw : collect_map_objects(map)) {
    MapObject o = convert_object(raw, h);
    if (auto reason = non_finite_number(o)) return fail(*reason);
    // The texts must be read before o is moved into the list on the next line.
    tm.object_properties[o.id] = property_texts(o.properties);
    tm.objects.push_back(std::move(o));
  }

  // Property texts per global id, converted once per distinct tile.
  std::map<std::uint32_t, PropertyTexts> cache;
  tm.cells = CellTiles::from_layers(map);
  std::unordered_set<std::uint32_t> seen;  // raw gids (flip bits kept) already looked at
  for (const Layer& layer : map.layers) {
    if (layer.kind != LayerKind::Tile) continue;
    // Gids beyond the layer's width × height are never placed in a cell and so are left out; the
    // product is taken in size_t.
    const std::size_t placed = std::min<std::size_t>(layer.gids.size(), std::size_t{layer.width} * layer.height);
    for (std::size_t i = 0; i < placed; ++i) {
      const std::uint32_t raw = layer.gids[i];
      if (raw == 0 || seen.contains(raw)) continue;
      seen.insert(raw);
      const auto tile = map.resolve_gid(raw);
      // A flipped copy has a raw gid of its own and passes the test on seen, but it shares the
      // cleared gid and stops here once that is cached.
      if (!tile || cache.contains(tile->gid)) continue;
      const TilesetTile* entry = map.tilesets[tile->tileset_index].find_tile(tile->local_id);
      if (entry != nullptr) cache.emplace(tile->gid, property_texts(entry->properties));
    }
  }
  for (const auto& [gid, texts] : cache) {
    // A tile without kept properties gets no entry, so tile_properties_at goes on to the next tile
    // of the cell instead of stopping at it.
    if (texts.empty()) continue;
    for (const auto& [name, value] : texts) {
      if (!valid_settings_key(name)) {
        return fail(fmt::format("tile {} has the property '{}', which is not a valid settings key", gid, name));
      }
    }
    tm.tile_properties.emplace(gid, read_tile_properties(texts));
  }
  // Moved only now, because the cells, the tile lookups and the objects were all read from it.
  tm.tiled_map = std::move(map);
  return tm;
}

Expected<TileMap> load_tiled_map(const std::string& path) {
  auto map = read_tmx_file(path);
  if (!map) return fail("Can't load map file from: " + path + ": " + map.error());
  auto tm = build_tile_map(std::move(*map));
  if (!tm) return fail("Can't load map file from: " + path + ": " + tm.error());
  return tm;
}

}  // namespace velmoran::tiled
