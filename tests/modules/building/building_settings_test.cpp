// The "build" section and the build-zone reader.
#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/settings_reader.h"
#include "modules/building/settings.h"

namespace velmoran::modules::building {
namespace building_settings_cases {

using entities::EntityType;

// The text must be valid JSON, so that a refusal in these tests comes from the settings reader and
// not from the parser.
Config config(const std::string& json) { return Config::from_json_text(json).value(); }

// The wall sets each field to something the reader has to pick up, and the empty trap entry shows
// the defaults. The zone names come in different letter case and both are read, and the
// description, which no check compares, does not make the entry fail.
TEST(BuildSection, ReadsEveryFieldTheChecksCompare) {
  const auto buildings = read_buildings_configuration(config(R"({"build": {
    "woodwall": {"price": [{"item": "log", "count": 10}], "mode": "tile", "level": 2, "limit": 50,
                 "unlock": true, "event": "christmas", "require_auth": true, "zones": ["buildings", "Units"],
                 "build_time": 2.5, "size": 0.5, "description": "kept for clients"},
    "trap": {}}})"));
  ASSERT_TRUE(buildings.has_value()) << buildings.error();
  const BuildingRecord& wall = buildings->buildings.at(EntityType::WoodWall);
  ASSERT_EQ(wall.price.size(), 1u);
  EXPECT_EQ(wall.price[0].count, 10);
  EXPECT_EQ(wall.mode, BuildMode::tile);
  EXPECT_EQ(wall.level, 2);
  EXPECT_EQ(wall.limit, 50u);
  EXPECT_TRUE(wall.unlock);
  EXPECT_EQ(wall.event, "christmas");
  EXPECT_TRUE(wall.require_auth);
  EXPECT_EQ(wall.zones, (std::vector{tags::Tag::Buildings, tags::Tag::Units}));
  EXPECT_DOUBLE_EQ(wall.build_time, 2.5);
  EXPECT_FLOAT_EQ(wall.size, 0.5f);
  const BuildingRecord& trap = buildings->buildings.at(EntityType::Trap);
  EXPECT_EQ(trap.mode, BuildMode::free);
  // No limit is not the same as a limit of 0: an empty value allows any number, while 0 refuses
  // the first building already.
  EXPECT_FALSE(trap.limit.has_value());
}

// The message holds the full dotted path of the key and then the cause, so a wrong value can be
// found in a large settings text. The rows cover a missing section, an unknown kind, unknown
// variants, a missing field and numbers out of range; size must be above 0, while build_time only
// may not be negative.
TEST(BuildSection, ABadEntryStopsTheStartNamingTheKey) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({})", "Bad setting build: missing"},
      {R"({"build": {"wodwall": {}}})", "Bad setting build.wodwall: Can't parse entity type: wodwall"},
      {R"({"build": {"woodwall": {"mode": "grid"}}})",
       "Bad setting build.woodwall.mode: unknown variant `grid`, expected one of `tile`, `subtile`, `free`"},
      {R"({"build": {"woodwall": {"price": [{"item": "log"}]}}})", "Bad setting build.woodwall.price: missing field `count`"},
      {R"({"build": {"woodwall": {"zones": ["nowhere"]}}})", "Bad setting build.woodwall.zones: unknown variant `nowhere`"},
      {R"({"build": {"woodwall": {"build_time": -1}}})",
       "Bad setting build.woodwall.build_time: invalid value: expected seconds, not negative"},
      {R"({"build": {"woodwall": {"limit": -2}}})", "Bad setting build.woodwall.limit: invalid value: -2 is out of range"},
      {R"({"build": {"woodwall": {"size": 0}}})", "Bad setting build.woodwall.size: invalid value: expected a half side above 0, at most 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto buildings = read_buildings_configuration(config(c.json));
    // Asserted, because error() may only be read when there is no value.
    ASSERT_FALSE(buildings.has_value());
    EXPECT_EQ(buildings.error(), c.error);
  }
}

// A value of the wrong type, such as the text "wide" for the radius or the number 7 for the tag,
// counts as unreadable and leaves the field as it was, just like a missing key.
TEST(BuildZoneSettings, EachUnreadableKeyKeepsItsField) {
  struct Case {
    const char* json;
    float radius;
    tags::Tag tag;
  };
  const Case cases[] = {
      {R"({"e": {"buildzone": {"radius": 12.5, "tag": "Buildings"}}})", 12.5f, tags::Tag::Buildings},
      {R"({"e": {"buildzone": {"radius": "wide", "tag": 7}}})", 1.0f, tags::Tag::Units},
      {R"({})", 1.0f, tags::Tag::Units},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Starting values that differ from the first row's, so a field that was read can be told from
    // one that was kept.
    BuildZoneComponent zone{1.0f, tags::Tag::Units};
    read_build_zone_settings(zone, "e", config(c.json));
    EXPECT_FLOAT_EQ(zone.radius, c.radius);
    EXPECT_EQ(zone.tag, c.tag);
  }
}

// Unlike the number 7 above, a text is readable as a tag name, so a name that matches no tag is an
// error instead of a kept default.
TEST(BuildZoneSettings, ATagNameThatNamesNoTagIsRefusedNamingTheKey) {
  BuildZoneComponent zone;
  try {
    read_build_zone_settings(zone, "e", config(R"({"e": {"buildzone": {"radius": 3, "tag": "nothing"}}})"));
    // Reached only if the reader returns normally; without it a missing exception would let the
    // test pass.
    FAIL() << "an unknown tag was accepted";
  } catch (const settings::SettingsError& e) {
    EXPECT_EQ(e.key(), "e.buildzone.tag");
  }
}

}  // namespace building_settings_cases
}  // namespace velmoran::modules::building
