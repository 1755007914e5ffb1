// The tuning values of the electricity and radiation rules, the break
// damage, and the grid's cells: a number that is not finite or does not fit
// keeps the default, as an environment variable "nan" would give.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/breakable/settings.h"
#include "modules/electricity/grid.h"
#include "modules/electricity/paged_cells.h"
#include "modules/electricity/systems/electricity.h"
#include "modules/radiation/settings.h"
#include "support/entity_settings.h"

namespace velmoran::modules {
namespace electricity_settings_cases {

// Feeds short JSON texts to the settings readers and checks which values are taken and which fall
// back to the default or preset. The later tests leave configuration behind and check how the grid
// maps points to cells, how it refuses a size it can't build, and how its paged storage behaves
// when read, written, copied and reassigned.
Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << json;
  // Text that does not parse has already failed the expectation above. The empty Config lets the
  // test run on instead of taking a value out of an error.
  return config ? std::move(config).value() : Config{};
}

TEST(ElectricitySettings, TheTimeoutIsTheUpdatePeriod) {
  struct Case {
    const char* json;
    double period;
  };
  // Numbers written as strings are accepted, and so are negative and very large ones, as long as a
  // double holds them as finite. Words, arrays and non-finite values leave 0.
  const Case cases[] = {
      {R"({})", 0.0},
      {R"({"electricity": {"timeout": 0.5}})", 0.5},
      {R"({"electricity": {"timeout": "0.25"}})", 0.25},
      {R"({"electricity": {"timeout": -1}})", -1.0},
      {R"({"electricity": {"timeout": 1e300}})", 1e300},
      {R"({"electricity": {"timeout": "nan"}})", 0.0},
      {R"({"electricity": {"timeout": "inf"}})", 0.0},
      {R"({"electricity": {"timeout": "soon"}})", 0.0},
      {R"({"electricity": {"timeout": [1]}})", 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(electricity::read_electricity_config(config_of(c.json)).period(), c.period) << c.json;
    // The system reads the configuration through its own constructor, so it is checked beside the
    // plain reader.
    EXPECT_EQ(electricity::ElectricitySystem(config_of(c.json)).period(), c.period) << c.json;
  }
}

TEST(RadiationSettings, EachValueAndItsDefault) {
  const auto read = [](const std::string& json) { return radiation::read_radiation_config(config_of(json)); };
  const radiation::RadiationSettings full = read(R"({
      "radiation": {"affect_timeout": 2, "decrease_speed": 0.5, "increase_speed": "1.5", "damage": 4},
      "skills": {"lowradiation": {"increase_multiplier": 0.25}}})");
  // The one timeout fills both the running countdown and the period it restarts from.
  EXPECT_EQ(full.affect.countdown, 2.0);
  EXPECT_EQ(full.affect.period, 2.0);
  EXPECT_EQ(full.decrease_speed, 0.5f);
  EXPECT_EQ(full.increase_speed, 1.5f);
  EXPECT_EQ(full.damage, 4.0f);
  EXPECT_EQ(full.low_radiation_increase_multiplier, 0.25f);

  // The timeout is kept as a double and the damage as a float, whose largest value is about
  // 3.4e38. So 1e39 is a valid timeout but no valid damage, while -1e38 still fits.
  struct Case {
    const char* json;
    double timeout;
    float damage;
  };
  const Case cases[] = {
      {R"({})", 0.0, 0.0f},
      {R"({"radiation": {"affect_timeout": "nan", "damage": "nan"}})", 0.0, 0.0f},
      {R"({"radiation": {"affect_timeout": "-inf", "damage": "inf"}})", 0.0, 0.0f},
      // Too big for 32 bits, fine for 64.
      {R"({"radiation": {"affect_timeout": 1e39, "damage": 1e39}})", 1e39, 0.0f},
      {R"({"radiation": {"damage": -1e38}})", 0.0, -1e38f},
      {R"({"radiation": {"affect_timeout": true, "damage": "much"}})", 0.0, 0.0f},
  };
  for (const Case& c : cases) {
    const radiation::RadiationSettings s = read(c.json);
    EXPECT_EQ(s.affect.countdown, c.timeout) << c.json;
    EXPECT_EQ(s.affect.period, c.timeout) << c.json;
    EXPECT_EQ(s.damage, c.damage) << c.json;
    // No case names this value, so a bad neighbour in the same section must not disturb it.
    EXPECT_EQ(s.decrease_speed, 0.0f) << c.json;
  }
}

TEST(BreakSettings, ANonFiniteOrOversizedDamageKeepsThePreset) {
  // The first two carry their own quotes and reach the JSON as strings; the other two are numbers
  // too big for a float.
  for (const char* damage : {R"("nan")", R"("inf")", "1e39", "-1e39"}) {
    breakable::BreakComponent component;
    // A preset other than 0 tells a kept value from one that was reset.
    component.damage = 7.0f;
    breakable::read_break_config(component, "entities.barrel",
                                 velmoran::testing::entity_section_config(
                                     "barrel", std::string(R"({"break": {"damage": )") + damage + "}}"),
                                 [](inventory::ItemType) { return std::optional<inventory::ItemInfo>{}; });
    EXPECT_EQ(component.damage, 7.0f) << damage;
  }
}

TEST(ElectricityGrid, CellsUnderPointsAndGridsTooLargeToBuild) {
  auto grid = electricity::ElectricityTileGrid::create(3, 2);
  ASSERT_TRUE(grid.has_value());
  EXPECT_EQ(grid->cells.size(), 6u);
  EXPECT_EQ(grid->cell_size, 1.28f);
  struct Case {
    Vec2 at;
    std::optional<std::size_t> cell;
  };
  // The index is column * 2 + row, so (3.83, 2.55) lies in column 2, row 1 and gives 5. The grid
  // ends at 3.84 and 2.56. Cutting -0.01 towards zero would give column 0, so negative points need
  // a check of their own.
  const Case cases[] = {
      {{0.0f, 0.0f}, 0},
      {{1.27f, 1.27f}, 0},
      {{1.28f, 0.0f}, 2},  // column 1, row 0
      {{0.0f, 1.28f}, 1},
      {{3.83f, 2.55f}, 5},
      {{3.9f, 0.0f}, std::nullopt},
      {{0.0f, 2.6f}, std::nullopt},
      {{-0.01f, 0.0f}, std::nullopt},
      {{NAN, 0.0f}, std::nullopt},
      {{INFINITY, 0.0f}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(grid->cell_at(c.at), c.cell) << c.at.x << ", " << c.at.y;

  // That is 2^40 cells, a product that 32 bits would wrap to 0, making it look like an empty grid.
  const auto huge = electricity::ElectricityTileGrid::create(1u << 20, 1u << 20);
  ASSERT_FALSE(huge.has_value());
  // Searching backwards from position 0 can match only at the start, so this compares the prefix
  // and leaves the reason after the colon open.
  EXPECT_EQ(huge.error().rfind("Can't build the electricity grid of 1048576 x 1048576 cells: ", 0), 0u);
  // A grid without cells is valid; it just has no cell under any point.
  const auto empty = electricity::ElectricityTileGrid::create(0, 0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->cell_at({0.0f, 0.0f}), std::nullopt);
}

TEST(ElectricityGrid, PagedCellsReadBlankUntilWrittenAndVisitMadePagesInOrder) {
  // 600 cells: pages of 256, the last one partly past the end.
  constexpr std::size_t kPage = electricity::PagedCells<int>::kPageSize;
  electricity::PagedCells<int> cells;
  cells.assign(600, -1);
  EXPECT_EQ(cells.size(), 600u);
  // One cell from each of the three pages. These reads must not make pages, which the count of
  // visited cells below confirms for the middle one.
  for (std::size_t cell : {std::size_t{0}, kPage, std::size_t{599}}) EXPECT_EQ(cells[cell], -1) << cell;
  // Written last page first, so the order of the visit can't simply be the order of the writes.
  cells.edit(599) = 5;
  cells.edit(3) = 7;
  const auto visited = [](const electricity::PagedCells<int>& c) {
    std::vector<std::pair<std::size_t, int>> out;
    c.for_each_made([&](std::size_t cell, int value) { out.emplace_back(cell, value); });
    return out;
  };
  // The first and the last page were made, the middle one was not.
  const auto seen = visited(cells);
  // The full first page and the 88 cells of the last one: 256 + (600 - 512) = 344. The slots past
  // cell 599 are not visited.
  ASSERT_EQ(seen.size(), kPage + (600 - 2 * kPage));
  // Cell 0 was never written, but its page was made for cell 3, so it is visited with the blank
  // value.
  EXPECT_EQ(seen.front(), (std::pair<std::size_t, int>{0, -1}));
  EXPECT_EQ(seen[3].second, 7);
  // Entry 256 follows the first page directly and is cell 512, as the middle page is skipped.
  EXPECT_EQ(seen[kPage].first, 2 * kPage);
  EXPECT_EQ(seen.back(), (std::pair<std::size_t, int>{599, 5}));
  EXPECT_EQ(cells[kPage + 3], -1);

  // A copy is its own; a new assignment drops every page.
  electricity::PagedCells<int> copy = cells;
  copy.edit(3) = 8;
  EXPECT_EQ(cells[3], 7);
  EXPECT_EQ(copy[3], 8);
  EXPECT_EQ(copy[599], 5);
  cells.assign(10, 0);
  EXPECT_EQ(cells.size(), 10u);
  // Cell 3 held 7 before; it now reads the new blank, not the old value or the old blank of -1.
  EXPECT_EQ(cells[3], 0);
  EXPECT_TRUE(visited(cells).empty());
}

}  // namespace electricity_settings_cases
}  // namespace velmoran::modules
