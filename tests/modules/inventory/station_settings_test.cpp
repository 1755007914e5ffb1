/*
 * Checks the readers that fill repair, smelter and builder components from the settings section of
 * an entity. Each test builds a config around a small JSON section, runs the reader on a component
 * and looks at what was overwritten, what kept its earlier value and what raised a SettingsError.
 * The last outcome occurs only in the smelter tests, where some bad recipes are ignored and others
 * are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "modules/building/settings.h"
#include "modules/crafting/settings.h"
#include "support/entity_settings.h"

namespace velmoran::modules {
namespace station_settings_cases {

namespace item = inventory::item;

TEST(RepairReader, TimeoutFillsPeriodAndCountdown) {
  // A number may be written as text, so "3" gives 3.0, while a list leaves the value at 0. A speed
  // of 3000000000 does not fit in 32 bits and is not cut down. A negative speed is taken as it is.
  struct Case {
    const char* section;
    double timeout;
    std::int32_t speed;
  } cases[] = {
      {R"({"repair": {"timeout": 2.5, "speed": 20}})", 2.5, 20},
      {R"({"repair": {"timeout": "3", "speed": 3000000000}})", 3.0, 0},  // beyond 32 bits keeps 0
      {R"({"repair": {"timeout": [1], "speed": -4}})", 0.0, -4},
      {R"({"repair": 5})", 0.0, 0},
      {R"({})", 0.0, 0},
  };
  for (const Case& c : cases) {
    // The name given here and the last part of the prefix passed to the reader must be the same,
    // or the reader would find no section.
    const Config config = testing::entity_section_config("repairbox", c.section);
    crafting::RepairComponent repair;
    crafting::read_repair_component(repair, "entities.repairbox", config);
    EXPECT_DOUBLE_EQ(repair.timeout, c.timeout) << c.section;
    // The countdown starts at the full period, so both fields take the one setting.
    EXPECT_DOUBLE_EQ(repair.timer, c.timeout) << c.section;
    EXPECT_EQ(repair.speed, c.speed) << c.section;
  }
}

// Starts with one recipe in the list so that a caller can tell three outcomes apart: still the log
// recipe when the read was ignored, the new recipes when it succeeded, or a SettingsError, which
// passes through to the caller.
crafting::SmelterComponent read_smelter(const std::string& map) {
  const Config config = testing::entity_section_config("smelter", R"({"smelter": {"map": )" + map + "}}");
  crafting::SmelterComponent smelter;
  crafting::SmelterRecipe preset;  // what a failed read keeps
  preset.source = item::Log;
  smelter.map.push_back(preset);
  crafting::read_smelter_component(smelter, "entities.smelter", config);
  return smelter;
}

TEST(SmelterReader, ReadsRecipesInOrder) {
  const auto smelter = read_smelter(R"([
      {"source": "CopperOre", "source_count": 2, "target": "rock", "target_count": 1, "timeout": 4.5},
      {"source": "tinore", "source_count": "3", "target": "log", "target_count": 5, "timeout": 1}])");
  // Two recipes and not three: a successful read replaces the preset instead of adding to it. The
  // empty list at the end of this test replaces it too and leaves nothing.
  ASSERT_EQ(smelter.map.size(), 2u);
  EXPECT_EQ(smelter.map[0].source, item::CopperOre);
  EXPECT_EQ(smelter.map[0].source_count, 2u);
  EXPECT_EQ(smelter.map[0].target, item::Rock);
  EXPECT_EQ(smelter.map[0].target_count, 1u);
  EXPECT_FLOAT_EQ(smelter.map[0].timeout, 4.5f);
  EXPECT_EQ(smelter.map[1].source, item::TinOre);
  EXPECT_EQ(smelter.map[1].source_count, 3u);
  EXPECT_EQ(read_smelter("[]").map.size(), 0u);
}

TEST(SmelterReader, UnusableListsKeepThePreset) {
  // A missing source or target, or a value of the wrong type, discards the entire list without an
  // error.
  const char* kept[] = {
      R"("copperore")",
      R"([{"source_count": 2, "target": "rock", "target_count": 1, "timeout": 1}])",  // no source
      R"([{"source": "log", "source_count": 2, "target_count": 1, "timeout": 1}])",   // no target
      R"([{"source": 5, "source_count": 2, "target": "rock", "target_count": 1, "timeout": 1}])",
      R"([{"source": "log", "source_count": 2, "target": "rock", "target_count": [1], "timeout": 1}])",
      R"([{"source": "log", "source_count": 2, "target": "rock", "target_count": 1, "timeout": "soon"}])",
      R"([7])",
  };
  for (const char* map : kept) {
    const auto smelter = read_smelter(map);
    ASSERT_EQ(smelter.map.size(), 1u) << map;
    EXPECT_EQ(smelter.map[0].source, item::Log) << map;
  }
}

TEST(SmelterReader, MissingCountsTimeoutsAndUnknownItemsAreSettingsErrors) {
  // These recipes raise an error instead of being ignored. A target_count of [1] keeps the preset
  // above, but a missing one or -1 is refused here, and so is an item name that matches nothing,
  // including an empty one.
  const char* errors[] = {
      R"([{"source": "log", "target": "rock", "target_count": 1, "timeout": 1}])",
      // No source item per batch would divide by zero; a negative product makes negative stacks.
      R"([{"source": "log", "source_count": 0, "target": "rock", "target_count": 1, "timeout": 1}])",
      R"([{"source": "log", "source_count": -2, "target": "rock", "target_count": 1, "timeout": 1}])",
      R"([{"source": "log", "source_count": 2, "target": "rock", "target_count": -1, "timeout": 1}])",
      R"([{"source": "log", "source_count": 2, "target": "rock", "timeout": 1}])",
      R"([{"source": "log", "source_count": 2, "target": "rock", "target_count": 1}])",
      R"([{"source": "logs", "source_count": 2, "target": "rock", "target_count": 1, "timeout": 1}])",
      R"([{"source": "log", "source_count": 2, "target": "", "target_count": 1, "timeout": 1}])",
  };
  for (const char* map : errors) {
    try {
      read_smelter(map);
      // Without this line a read that raises nothing would let the case pass unnoticed.
      ADD_FAILURE() << "no error: " << map;
    } catch (const settings::SettingsError& error) {
      // The key names the whole list, not the recipe or the member at fault. It consists of the
      // prefix, the smelter section and the map key, hence the repeated word.
      EXPECT_EQ(error.key(), "entities.smelter.smelter.map") << map;
    }
  }
}

TEST(StationRecords, SmelterAndPlayerRequestDefaults) {
  const crafting::SmelterComponent smelter;
  EXPECT_TRUE(smelter.map.empty());
  // A new smelter's timeout counts as set and has no change pending.
  EXPECT_TRUE(smelter.timeout.is_setted);
  EXPECT_FALSE(smelter.timeout.dirty);
  EXPECT_FALSE(smelter.is_processing.value);
  EXPECT_TRUE(crafting::CraftComponent{}.requests.empty());
  EXPECT_TRUE(crafting::RepairItemsComponent{}.requests.empty());
  EXPECT_TRUE(crafting::ShopComponent{}.requests.empty());
  EXPECT_FALSE(building::BuilderComponent{}.is_building());
}

TEST(BuildRadiusReader, ReadsTheKeyUnderThePrefix) {
  struct Case {
    const char* section;
    float radius;
  } cases[] = {
      {R"({"build_radius": 6.5})", 6.5f},
      {R"({"build_radius": "4"})", 4.0f},
      {R"({"build_radius": true})", 1.5f},          // not a number: kept
      {R"({"builder": {"build_radius": 9}})", 1.5f},  // only the key right under the prefix
      {R"({})", 1.5f},
  };
  for (const Case& c : cases) {
    const Config config = testing::entity_section_config("player", c.section);
    building::BuilderComponent builder;
    // The preset differs from all radii in the cases, including the misplaced 9, so a result of
    // 1.5 proves that nothing was written.
    builder.build_radius = 1.5f;
    building::read_build_radius(builder, "entities.player", config);
    EXPECT_FLOAT_EQ(builder.build_radius, c.radius) << c.section;
  }
}

}  // namespace station_settings_cases
}  // namespace velmoran::modules
