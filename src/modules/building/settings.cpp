/*
 * Turns configuration into the data the build code works with: a table of building records, plus
 * build radius and build zone values read under a caller's prefix. Each record field has a reader
 * that checks a JSON value and stores it in the record, and a field table hands these readers to
 * the shared record reader. A SettingsError thrown while the table is read is caught in
 * read_buildings_configuration and given back as a failed result, whereas the build zone reader
 * lets its own reach the caller.
 */
#include "modules/building/settings.h"

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "modules/crafting/record_fields.h"
#include "modules/tags/settings.h"

namespace velmoran::modules::building {
namespace {

// The suffix is joined to the caller's prefix, so the prefix "player" reads "player.build_radius".
constexpr settings::Key<BuilderComponent> kKeys[] = {
    settings::field<&BuilderComponent::build_radius>(".build_radius"),
};

namespace records = crafting::records;
using records::Json;

// The match is exact, so "Tile" is refused. The record is written only on a match, and a failed
// read leaves its mode as it was.
Expected<bool> read_mode(const Json& value, BuildingRecord& record) {
  auto text = records::as_text(value);
  if (!text) return fail(text.error());
  if (*text == "tile") {
    record.mode = BuildMode::tile;
  } else if (*text == "subtile") {
    record.mode = BuildMode::subtile;
  } else if (*text == "free") {
    record.mode = BuildMode::free;
  } else {
    return fail("unknown variant `" + *text + "`, expected one of `tile`, `subtile`, `free`");
  }
  return true;
}

Expected<bool> read_limit(const Json& value, BuildingRecord& record) {
  // The range is checked before the cast, so a number above 4294967295 is an error and is not cut
  // down to a small limit. A limit of 0 is valid and makes within_limit refuse every request for
  // the building.
  auto limit = records::as_int(value, 0, std::numeric_limits<std::uint32_t>::max());
  if (!limit) return fail(limit.error());
  record.limit = static_cast<std::uint32_t>(*limit);
  return true;
}

// A list whose every text `parse` accepts.
template <class T, class Parse>
Expected<std::vector<T>> read_name_list(const Json& value, Parse&& parse) {
  if (!value.is_array()) return fail("invalid type: " + std::string(value.type_name()) + ", expected a sequence");
  std::vector<T> out;
  // The first bad element ends the read, so a list is taken whole or not at all. An empty array
  // gives an empty list.
  for (const Json& element : value) {
    auto text = records::as_text(element);
    if (!text) return fail(text.error());
    auto parsed = parse(*text);
    if (!parsed) return fail("unknown variant `" + *text + "`");
    out.push_back(*parsed);
  }
  return out;
}

// An empty list is valid: inside_required_zone then lets the building stand anywhere.
Expected<bool> read_zones(const Json& value, BuildingRecord& record) {
  auto zones = read_name_list<tags::Tag>(value, [](const std::string& t) { return tags::parse_tag_name(t); });
  if (!zones) return fail(zones.error());
  record.zones = std::move(*zones);
  return true;
}

Expected<bool> read_build_time(const Json& value, BuildingRecord& record) {
  auto seconds = records::as_number(value);
  if (!seconds) return fail(seconds.error());
  // The finite test is needed because NaN is not below 0.0 and would pass the second one. A time
  // of 0 is valid and means no scaffold.
  if (!std::isfinite(*seconds) || *seconds < 0.0) return fail("invalid value: expected seconds, not negative");
  record.build_time = *seconds;
  return true;
}

Expected<bool> read_size(const Json& value, BuildingRecord& record) {
  auto size = records::as_number(value);
  if (!size) return fail(size.error());
  // The value is half a side, so the top value of 64 stands for a square 128 units wide. The cap
  // also bounds the cell search in place_free_this_tick.
  if (!std::isfinite(*size) || *size <= 0.0 || *size > 64.0) return fail("invalid value: expected a half side above 0, at most 64");
  record.size = static_cast<float>(*size);
  return true;
}

constexpr records::FieldRow<BuildingRecord> kBuildingFields[] = {
    {"price", &records::items_field<BuildingRecord, &BuildingRecord::price>},
    {"mode", &read_mode},
    {"level", &records::level_field<BuildingRecord, &BuildingRecord::level>},
    {"limit", &read_limit},
    {"unlock", &records::bool_field<BuildingRecord, &BuildingRecord::unlock>},
    {"event", &records::event_field<BuildingRecord, &BuildingRecord::event>},
    {"require_auth", &records::bool_field<BuildingRecord, &BuildingRecord::require_auth>},
    {"zones", &read_zones},
    {"build_time", &read_build_time},
    {"size", &read_size},
};

}  // namespace

Expected<BuildingsConfiguration> read_buildings_configuration(const Config& config) {
  try {
    BuildingsConfiguration out;
    for (const auto& [name, node] : records::section_table(config, "build").entries) {
      const std::string key = "build." + name;
      const auto kind = entities::parse_entity_type(name);
      // One bad name fails the whole table, not just its entry, since the exception leaves the
      // loop and `out` is dropped.
      if (!kind) throw settings::SettingsError(key, "Can't parse entity type: " + name);
      out.buildings.emplace(*kind, records::read_record<BuildingRecord>(node.value, kBuildingFields, key));
    }
    return out;
  } catch (const settings::SettingsError& error) {
    return fail(error.what());
  }
}

// Either key may be given alone. The radius is stored before the tag is checked, so it may already
// have changed when a bad tag throws.
void read_build_zone_settings(BuildZoneComponent& zone, std::string_view prefix, const Config& config) {
  if (auto radius = config.get_f64(settings::settings_key(prefix, ".buildzone.radius"))) {
    zone.radius = static_cast<float>(*radius);
  }
  // A misspelt tag would leave the zone under "none", where no building that
  // needs the zone finds it: a name that is no tag is refused.
  const std::string tag_key = settings::settings_key(prefix, ".buildzone.tag");
  if (auto name = config.get_string(tag_key)) {
    auto tag = tags::parse_tag_name(*name);
    if (!tag) throw tags::bad_tag_name(tag_key, *name);
    zone.tag = *tag;
  }
}

void read_build_radius(BuilderComponent& builder, std::string_view prefix, const Config& config) {
  settings::read_keys(std::span(kKeys), builder, prefix, config);
}

}  // namespace velmoran::modules::building
