#include "core/gameworld/grid_json.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velmoran::core::gameworld {
namespace grid_json_cases {

struct FakeSlot {
  int count;
  bool fail = false;
};
struct FakeGrid {
  std::vector<FakeSlot> slots;
  std::uint64_t active = 0;
  bool is_dirty = false;
};

// Writes a slot as a one-member object in the same layout as the grid.
std::optional<std::string> write_fake_slot(const FakeSlot& slot, PrettyJsonWriter& w) {
  if (slot.fail) return std::string("slot failed");
  const std::size_t d = w.depth;
  w.depth = d + 1;
  w.out += "{";
  w.begin_member("count", true);
  w.out += std::to_string(slot.count);
  w.depth = d;
  w.out += "\n";
  w.write_indent(d);
  w.out += "}";
  return std::nullopt;
}

TEST(GridJson, GoldenTextsAtTheDepthOfTheSavedInventory) {
  struct Case { const char* name; FakeGrid grid; std::string expected; };
  const Case cases[] = {
      {"no slots", {{}, 0, false},
       "{\n"
       "      \"slots\": [],\n"
       "      \"active\": 0,\n"
       "      \"is_dirty\": false\n"
       "    }"},
      {"one slot", {{{5}}, 3, true},
       "{\n"
       "      \"slots\": [\n"
       "        {\n"
       "          \"count\": 5\n"
       "        }\n"
       "      ],\n"
       "      \"active\": 3,\n"
       "      \"is_dirty\": true\n"
       "    }"},
      {"two slots, largest active", {{{1}, {2}}, std::numeric_limits<std::uint64_t>::max(), false},
       "{\n"
       "      \"slots\": [\n"
       "        {\n"
       "          \"count\": 1\n"
       "        },\n"
       "        {\n"
       "          \"count\": 2\n"
       "        }\n"
       "      ],\n"
       "      \"active\": 18446744073709551615,\n"
       "      \"is_dirty\": false\n"
       "    }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PrettyJsonWriter w;
    w.depth = 2;  // top-level object, then the inventory record
    w.has_value = true;
    auto result = write_grid_json(c.grid, w, write_fake_slot);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(w.out, c.expected);
    EXPECT_EQ(w.depth, 2u);
    EXPECT_TRUE(w.has_value);
  }
}

TEST(GridJson, AtDepthZero) {
  PrettyJsonWriter w;
  FakeGrid grid{{}, 0, true};
  ASSERT_EQ(write_grid_json(grid, w, write_fake_slot), std::nullopt);
  EXPECT_EQ(w.out, "{\n  \"slots\": [],\n  \"active\": 0,\n  \"is_dirty\": true\n}");
}

TEST(GridJson, FailingSlotStopsAtOnce) {
  PrettyJsonWriter w;
  FakeGrid grid{{{1}, {2, true}, {3}}, 7, true};
  auto result = write_grid_json(grid, w, write_fake_slot);
  ASSERT_EQ(result, std::optional<std::string>("slot failed"));
  EXPECT_EQ(w.out,
            "{\n"
            "  \"slots\": [\n"
            "    {\n"
            "      \"count\": 1\n"
            "    },\n"
            "    ");
}

}  // namespace grid_json_cases
}  // namespace velmoran::core::gameworld
