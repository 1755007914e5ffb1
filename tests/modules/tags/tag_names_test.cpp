// Tag names as settings write them, the error that stops start-up on a bad
// one, and the tag damage filter.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/argconfig/config.h"
#include "core/argconfig/settings_reader.h"
#include "modules/damage/damage_world.h"
#include "modules/tags/settings.h"
#include "modules/tags/systems/tag_damage_filter_system.h"

namespace velmoran::modules::tags {
namespace {

TEST(TagNames, UnicodeLowerCaseThenExactMatch) {
  struct Case {
    const char* text;
    std::optional<Tag> tag;  // none: "no match"
  };
  const Case cases[] = {
      {"trappable", Tag::Trappable},
      {"Trappable", Tag::Trappable},
      {"TRAPPABLE", Tag::Trappable},
      {"trappable ", std::nullopt},
      {" units", std::nullopt},
      {"unit", std::nullopt},
      {"trap", std::nullopt},
      {"incrasedtowerdamage", Tag::IncrasedTowerDamage},
      {"increasedtowerdamage", std::nullopt},
      {"none", Tag::None},
      {"", std::nullopt},
      {"fireable", Tag::Fireable},
      {"fireablesource", Tag::FireableSource},
      {"canbuildunits", Tag::CanBuildUnits},
      {"canbuildunitsaround", Tag::CanBuildUnitsAround},
      // The Unicode mapping, not only ASCII: the Kelvin sign lowers to k ...
      {"PIC\xE2\x84\xAA" "AXEABLE", Tag::Pickaxeable},
      // ... and a capital I with a dot lowers to i plus a combining dot.
      {"\xC4\xB0tems", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_tag_name(c.text);
    if (c.tag) {
      ASSERT_TRUE(parsed) << '"' << c.text << '"';
      EXPECT_EQ(*parsed, *c.tag) << c.text;
    } else {
      ASSERT_FALSE(parsed) << '"' << c.text << '"';
      EXPECT_EQ(parsed.error(), "no match") << c.text;
    }
  }
}

TEST(TagNames, ListKeepsOrderAndDuplicatesAndABadNameStopsWithTheUnwrapMessage) {
  const Config config =
      Config::from_json_text(R"({"a": {"tags": ["units", "Units", "none"], "bad": ["units", "Unit"]}})").value();
  const auto list = read_tag_list_setting(config, "a.tags");
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector{Tag::Units, Tag::Units, Tag::None}));

  try {
    (void)read_tag_list_setting(config, "a.bad");
    FAIL() << "a name of no tag is a settings error";
  } catch (const settings::SettingsError& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("called `Result::unwrap()` on an `Err` value: \"no match\"", 0), 0u) << message;
    EXPECT_NE(message.find("a.bad"), std::string::npos) << message;
    EXPECT_NE(message.find("\"Unit\""), std::string::npos) << message;
    EXPECT_EQ(e.key(), "a.bad");
  }
}

using damage::testing::DamageWorld;

TEST(TagDamageFilter, EachCarriedTagMultipliesDamageOnly) {
  struct Case {
    const char* name;
    std::initializer_list<Tag> carried;
    bool with_factors;
    float damage;
  };
  const Case cases[] = {
      {"both tags: 2 x 0.5", {Tag::Buildings, Tag::Nature}, true, 10.0f},
      {"only buildings", {Tag::Buildings, Tag::Units}, true, 20.0f},
      {"neither", {Tag::Units}, true, 10.0f},
      {"no entry in the table", {}, true, 10.0f},
      {"no factors on the hit", {Tag::Buildings}, false, 10.0f},
  };
  for (const Case& c : cases) {
    DamageWorld w;
    w.prepare<TagDamageFilterSystem>();
    const ecs::Entity from = w.attacker();
    const ecs::Entity to = w.receiver();
    if (c.carried.size() > 0) w.tag(to, c.carried);
    damage::DamageEvent& hit = w.hit(from, to, 10.0f);
    hit.power = 4.0f;
    if (c.with_factors) hit.tag_mul = std::make_unique<TagMultipliers>(TagMultipliers{{Tag::Buildings, 2.0f}, {Tag::Nature, 0.5f}});
    TagDamageFilterSystem filter;
    filter.run(w.world);
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].power, 4.0f) << c.name;
  }
}

TEST(TagDamageFilter, SelfInflictedHitPassesUnchanged) {
  DamageWorld w;
  w.prepare<TagDamageFilterSystem>();
  const ecs::Entity e = w.receiver();
  w.tag(e, {Tag::Buildings});
  w.hit(e, e, 10.0f).tag_mul = std::make_unique<TagMultipliers>(TagMultipliers{{Tag::Buildings, 3.0f}});
  TagDamageFilterSystem filter;
  filter.run(w.world);
  EXPECT_FLOAT_EQ(w.events()[0].damage, 10.0f);
}

}  // namespace
}  // namespace velmoran::modules::tags
