#include "modules/tiled/zones.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <memory>

#include "core/argconfig/config_json.h"
#include "utils/random.h"

namespace velmoran::tiled {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct ZoneName {
  const char* text;
  const char* debug;
  ZoneType type;
};
constexpr std::array<ZoneName, 6> kZones{{
    {"normal", "Normal", ZoneType::Normal},
    {"cold", "Cold", ZoneType::Cold},
    {"diamondspawnerzone", "DiamondSpawnerZone", ZoneType::DiamondSpawnerZone},
    {"forest", "Forest", ZoneType::Forest},
    {"hot", "Hot", ZoneType::Hot},
    {"radiation", "Radiation", ZoneType::Radiation},
}};

}  // namespace

Expected<Biom> parse_biom(std::string_view text) {
  const std::string l = lower(text);
  if (l == "summer") return Biom::Summer;
  if (l == "desert") return Biom::Desert;
  if (l == "winter") return Biom::Winter;
  if (l == "swamp") return Biom::Swamp;
  return fail("no match");
}

Expected<ZoneType> parse_zone_type(std::string_view text) {
  const std::string l = lower(text);
  for (const ZoneName& z : kZones) {
    if (l == z.text) return z.type;
  }
  return fail("no match");
}

std::string_view debug_name(ZoneType type) {
  for (const ZoneName& z : kZones) {
    if (z.type == type) return z.debug;
  }
  return "Unknown";
}

Config property_settings_view(const PropertyTexts& texts) {
  static const auto origin = std::make_shared<const std::string>("the map's tile properties");
  auto view = std::make_shared<Config::Impl>();
  for (const auto& [name, text] : texts) view->set_text(name, text, origin);
  view->finish();
  return Config(std::move(view));
}

TileProperties read_tile_properties(const Config& view) {
  TileProperties p;
  auto read_f32 = [&](std::string_view key, float& out) {
    if (auto v = view.get_f32(key)) out = *v;
  };
  auto read_i32 = [&](std::string_view key, std::int32_t& out) {
    auto v = view.get_int(key);
    if (v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()) {
      out = static_cast<std::int32_t>(*v);
    }
  };
  auto read_bool = [&](std::string_view key, bool& out) {
    if (auto v = view.get_bool(key)) out = *v;
  };
  read_f32("speed", p.speed);
  read_f32("friction", p.friction);
  read_i32("temperature", p.temperature);
  read_i32("radiation", p.radiation);
  read_bool("allow_build", p.allow_build);
  read_bool("allow_recover", p.allow_recover);
  read_i32("biom", p.biom);
  return p;
}

TileProperties read_tile_properties(const PropertyTexts& texts) {
  return read_tile_properties(property_settings_view(texts));
}

void ZoneManager::add_zone(ZoneType type, ZoneGeometry geometry) { zones[type].push_back(std::move(geometry)); }

bool ZoneManager::in_zone(ZoneType type, GeoPoint p) const {
  const auto* list = zones_of(type);
  if (list == nullptr) return false;
  for (const ZoneGeometry& g : *list) {
    if (contains(g, p)) return true;
  }
  return false;
}

const std::vector<ZoneGeometry>* ZoneManager::zones_of(ZoneType type) const {
  auto it = zones.find(type);
  return it == zones.end() ? nullptr : &it->second;
}

namespace {

GeoRect bounding_rect(const ZoneGeometry& geometry) {
  if (const auto* pt = std::get_if<GeoPoint>(&geometry)) return {*pt, *pt};
  if (const auto* r = std::get_if<GeoRect>(&geometry)) return *r;
  const auto& ring = std::get<GeoPolygon>(geometry).ring;
  if (ring.empty()) return {};
  GeoRect box{ring.front(), ring.front()};
  for (const GeoPoint p : ring) {
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y)};
  }
  return box;
}

// The centre of area; the origin for a ring that encloses none.
GeoPoint centroid(const ZoneGeometry& geometry) {
  if (const auto* pt = std::get_if<GeoPoint>(&geometry)) return *pt;
  if (const auto* r = std::get_if<GeoRect>(&geometry)) {
    return {(r->min.x + r->max.x) * 0.5f, (r->min.y + r->max.y) * 0.5f};
  }
  const auto& ring = std::get<GeoPolygon>(geometry).ring;
  double twice_area = 0.0, cx = 0.0, cy = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const GeoPoint a = ring[i];
    const GeoPoint b = ring[(i + 1) % ring.size()];
    const double cross = double(a.x) * b.y - double(b.x) * a.y;
    twice_area += cross;
    cx += (double(a.x) + b.x) * cross;
    cy += (double(a.y) + b.y) * cross;
  }
  if (twice_area == 0.0) return {};
  return {static_cast<float>(cx / (3.0 * twice_area)), static_cast<float>(cy / (3.0 * twice_area))};
}

}  // namespace

GeoPoint ZoneManager::random_point_in_zone(ZoneType type) const {
  constexpr int kDraws = 100;
  const auto* list = zones_of(type);
  if (list == nullptr || list->empty()) return {};
  const ZoneGeometry& zone = (*list)[random::uniform_below(list->size())];
  const GeoRect box = bounding_rect(zone);
  for (int draw = 0; draw < kDraws; ++draw) {
    const float u = static_cast<float>(random::uniform_draw());
    const float v = static_cast<float>(random::uniform_draw());
    const GeoPoint p{box.min.x + u * (box.max.x - box.min.x), box.min.y + v * (box.max.y - box.min.y)};
    if (contains(zone, p)) return p;
  }
  return centroid(zone);
}

}  // namespace velmoran::tiled
