#include "modules/tiled/zones.h"

#include <array>
#include <cctype>
#include <charconv>
#include <limits>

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

Expected<double> text_to_f64(std::string_view text) {
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
    return fail("invalid type: string \"" + std::string(text) + "\", expected a float");
  }
  return v;
}

Expected<std::int64_t> text_to_i64(std::string_view text) {
  std::int64_t v = 0;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
    return fail("invalid type: string \"" + std::string(text) + "\", expected an integer");
  }
  return v;
}

Expected<bool> text_to_bool(std::string_view text) {
  const std::string l = lower(text);
  if (l == "1" || l == "true" || l == "on" || l == "yes") return true;
  if (l == "0" || l == "false" || l == "off" || l == "no") return false;
  return fail("invalid type: string \"" + std::string(text) + "\", expected a boolean");
}

TileProperties read_tile_properties(const PropertyTexts& texts) {
  TileProperties p;
  auto text = [&](const char* key) -> const std::string* {
    auto it = texts.find(key);
    return it == texts.end() ? nullptr : &it->second;
  };
  auto read_f32 = [&](const char* key, float& out) {
    if (const std::string* t = text(key)) {
      if (auto v = text_to_f64(*t)) out = static_cast<float>(*v);
    }
  };
  auto read_i32 = [&](const char* key, std::int32_t& out) {
    if (const std::string* t = text(key)) {
      auto v = text_to_i64(*t);
      if (v && *v >= std::numeric_limits<std::int32_t>::min() && *v <= std::numeric_limits<std::int32_t>::max()) {
        out = static_cast<std::int32_t>(*v);
      }
    }
  };
  auto read_bool = [&](const char* key, bool& out) {
    if (const std::string* t = text(key)) {
      if (auto v = text_to_bool(*t)) out = *v;
    }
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

}  // namespace velmoran::tiled
