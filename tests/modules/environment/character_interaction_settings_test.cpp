// The speed, slot machine and place readers.
#include <gtest/gtest.h>

#include <string>

#include "core/argconfig/config.h"
#include "modules/character/components.h"
#include "modules/character/settings.h"
#include "modules/interaction/components.h"
#include "modules/interaction/settings.h"
#include "support/entity_settings.h"

namespace velmoran {
namespace {

using modules::character::SpeedComponent;
using modules::interaction::CasinoComponent;
using modules::interaction::PlaceComponent;

// Each row starts from a new SpeedComponent whose speed is 0, so text, a number in place of the
// section and an empty section all end at 0. The row with "fast" also names a multiplier of 3, and
// the multiplier must still be 1 afterwards.
TEST(SpeedSettings, SpeedIsReadAndTheMultiplierIsNoSetting) {
  struct Case {
    const char* section;
    float speed;
  };
  const Case cases[] = {
      {R"({})", 0.0f},
      {R"({"speed": {"speed": 12}})", 12.0f},
      {R"({"speed": {"speed": 0.1}})", 0.1f},
      {R"({"speed": {"speed": "fast", "multiplier": 3}})", 0.0f},
      {R"({"speed": 12})", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    SpeedComponent speed;
    modules::character::read_speed_config(speed, "entities.player", testing::entity_section_config("player", c.section));
    // Exact comparison works for 0.1 because the reader has to round to the same 32-bit float as
    // the literal 0.1f.
    EXPECT_EQ(speed.speed, c.speed);
    EXPECT_EQ(speed.multiplier, 1.0f);
  }
}

// Text can stand for a flag: "yes" counts as true, while "perhaps" is no flag and leaves false. A
// bare true in place of the whole casino section sets nothing.
TEST(CasinoSettings, PremiumFlag) {
  struct Case {
    const char* section;
    bool expected;
  };
  const Case cases[] = {
      {R"({})", false},
      {R"({"casino": {"is_premium": true}})", true},
      {R"({"casino": {"is_premium": "yes"}})", true},
      {R"({"casino": {"is_premium": false}})", false},
      {R"({"casino": {"is_premium": "perhaps"}})", false},
      {R"({"casino": true})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    CasinoComponent casino;
    modules::interaction::read_casino_premium_flag(casino, "entities.premiumslotmachine",
                                                   testing::entity_section_config("premiumslotmachine", c.section));
    EXPECT_EQ(casino.is_premium, c.expected);
  }
}

TEST(PlaceSettings, NameIsTakenAsText) {
  struct Case {
    const char* section;
    const char* expected;
  };
  const Case cases[] = {
      {R"({})", "preset"},
      {R"({"place": {"name": "Harbour"}})", "Harbour"},
      {R"({"place": {"name": ""}})", ""},
      {R"({"place": {"name": 7}})", "preset"},
      {R"({"place": {"name": ["a"]}})", "preset"},
      {R"({"place": "Harbour"})", "preset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    // The preset differs from the empty text, so the rows can tell a name set to "" (taken) from
    // one that is absent or no text (preset kept). The number 7 is not turned into "7".
    PlaceComponent place{"preset"};
    modules::interaction::read_place_config(place, "entities.place", testing::entity_section_config("place", c.section));
    EXPECT_EQ(place.name, c.expected);
  }
}

}  // namespace
}  // namespace velmoran
