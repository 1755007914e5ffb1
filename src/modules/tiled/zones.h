#pragma once
// Tile and zone properties: the per-tile record read from a tile's property
// texts, the biome and zone-type enumerations, and the zone store.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/tiled/geometry.h"
#include "utils/expected.h"

namespace velmoran::tiled {

// Property name → property text, as kept for tiles and objects.
using PropertyTexts = std::map<std::string, std::string>;

enum class Biom : std::int32_t { Summer = 0, Desert = 1, Winter = 2, Swamp = 3 };

// Lower-cases the text and matches "summer", "desert", "winter", "swamp"; else "no match".
Expected<Biom> parse_biom(std::string_view text);

// Reads a biome named by a settings value (any reader with get_string, normally
// velmoran::Config). An unknown name gives the settings error for a value that
// names no variant.
template <class Settings>
Expected<Biom> read_biom(const Settings& settings, std::string_view key) {
  auto text = settings.get_string(key);
  if (!text) return fail(text.error());
  auto biom = parse_biom(*text);
  if (!biom) return fail("unknown variant `" + *text + "`, expected one of  for key `" + std::string(key) + "`");
  return *biom;
}

enum class ZoneType : std::uint8_t { Normal = 0, Cold = 1, DiamondSpawnerZone = 2, Forest = 3, Hot = 4, Radiation = 5 };

// Lower-cases the text and matches the zone type texts; else "no match".
Expected<ZoneType> parse_zone_type(std::string_view text);
// The name log lines show: "Normal", "Cold", "DiamondSpawnerZone", ...
std::string_view debug_name(ZoneType type);

struct TileProperties {
  float speed = 0.0f;
  float friction = 0.0f;
  std::int32_t temperature = 0;
  std::int32_t radiation = 0;
  bool allow_build = false;
  bool allow_recover = false;
  std::int32_t biom = 0;  // a Biom number
  bool operator==(const TileProperties&) const = default;
};

// A settings view of property texts: each property name is a key, its text
// the value (as an environment variable gives a setting).
Config property_settings_view(const PropertyTexts& texts);

// Reads the record from a tile's settings view with the configuration's typed
// reads, so texts convert as every setting does ("+1.5" is 1.5, "+-5" no
// number); an absent or unconvertible value keeps its default.
TileProperties read_tile_properties(const Config& view);
TileProperties read_tile_properties(const PropertyTexts& texts);

struct ZoneTypeHash {
  std::size_t operator()(ZoneType t) const noexcept { return static_cast<std::size_t>(t); }
};

// Resource: the map's zones by type, in the order they were added. Zones are
// never removed.
struct ZoneManager {
  std::unordered_map<ZoneType, std::vector<ZoneGeometry>, ZoneTypeHash> zones;

  void add_zone(ZoneType type, ZoneGeometry geometry);
  // True when any zone of the type contains the point.
  bool in_zone(ZoneType type, GeoPoint p) const;
  const std::vector<ZoneGeometry>* zones_of(ZoneType type) const;
  // A random point in a zone of the type: one of its zones chosen uniformly,
  // then up to 100 points drawn uniformly in the zone's bounding rectangle
  // (24-bit resolution per axis, x first), the first one inside the zone;
  // the zone's centroid when all miss (the origin for a shape without one);
  // the origin (0, 0) when the map has no zone of the type. Draws from the
  // thread's generator (utils/random.h).
  GeoPoint random_point_in_zone(ZoneType type) const;
};

}  // namespace velmoran::tiled
