#include "modules/tiled/tilemap.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace velmoran::tiled {
namespace {

std::string float_text(float v) {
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
  o.y = (pixel_height - object.y) * kPixelToWorld;
  switch (o.shape.kind) {
    case ShapeKind::Rectangle:
    case ShapeKind::Ellipse:
      o.shape.width = object.shape.width * kPixelToWorld;
      o.shape.height = object.shape.height * kPixelToWorld;
      break;
    case ShapeKind::Point:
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

Expected<TileMap> build_tile_map(TiledMap map) {
  TileMap tm;
  const float h = float(map.height) * float(map.tile_height);
  for (const MapObject& raw : collect_map_objects(map)) {
    MapObject o = convert_object(raw, h);
    if (auto reason = non_finite_number(o)) return fail(*reason);
    tm.object_properties[o.id] = property_texts(o.properties);
    tm.objects.push_back(std::move(o));
  }

  // Property texts per global id, converted once per distinct tile.
  std::map<std::uint32_t, PropertyTexts> cache;
  for (const Layer& layer : map.layers) {
    if (layer.kind != LayerKind::Tile) continue;
    for (std::uint32_t x = 0; x < layer.width; ++x) {
      for (std::uint32_t y = 0; y < layer.height; ++y) {
        const auto tile = map.tile_at(layer, x, y);
        if (!tile) continue;
        if (!cache.contains(tile->gid)) {
          const TilesetTile* entry = map.tilesets[tile->tileset_index].find_tile(tile->local_id);
          if (entry != nullptr) cache.emplace(tile->gid, property_texts(entry->properties));
        }
        CellTiles& ids = tm.cells[CellCoord{std::int32_t(x), std::int32_t(layer.height - 1 - y)}];
        if (std::find(ids.begin(), ids.end(), tile->gid) == ids.end()) ids.push_back(tile->gid);
      }
    }
  }
  for (const auto& [gid, texts] : cache) {
    if (texts.empty()) continue;
    for (const auto& [name, value] : texts) {
      if (!valid_settings_key(name)) {
        return fail(fmt::format("tile {} has the property '{}', which is not a valid settings key", gid, name));
      }
    }
    tm.tile_properties.emplace(gid, read_tile_properties(texts));
  }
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
