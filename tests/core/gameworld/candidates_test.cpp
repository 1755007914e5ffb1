#include "core/gameworld/candidates.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/ecs/world.h"

namespace velmoran::core::gameworld {
namespace candidates_cases {

using ecs::Entity;

struct Marker {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

TEST(Candidates, RetainKeepsOrderAndTestsEachEntryOnce) {
  std::vector<int> list = {5, 1, 6, 2, 7};
  std::vector<int> tested;
  retain_in_place(list, [&](int v) {
    tested.push_back(v);
    return v > 4;
  });
  EXPECT_EQ(list, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(tested, (std::vector<int>{5, 1, 6, 2, 7}));
  std::vector<int> empty;
  retain_in_place(empty, [](int) -> bool { ADD_FAILURE() << "no test for an empty list"; return true; });
}

struct P {
  float x = 0, y = 0;
};

TEST(Candidates, DistanceFiltersKeepStrictlyInside) {
  const Entity on_edge{1, 1}, inside{2, 1}, far{3, 1}, nowhere{4, 1};
  std::map<std::uint32_t, P> positions = {{1, {2, 0}}, {2, {1.5f, 1}}, {3, {40, 40}}};
  const auto position_of = [&](Entity e) -> std::optional<P> {
    auto it = positions.find(e.index);
    return it == positions.end() ? std::nullopt : std::optional(it->second);
  };
  std::vector<Entity> riders = {on_edge, inside, far, nowhere};
  collect_platform_riders(riders, P{0, 0}, position_of);
  EXPECT_EQ(riders, (std::vector<Entity>{inside}));

  std::vector<Entity> contacts = {far, on_edge, nowhere, inside};
  retain_contact_entities(contacts, P{0, 0}, position_of);
  EXPECT_EQ(contacts, (std::vector<Entity>{on_edge, inside}));

  // Without a position an entity stands at (0, 0) for the door test.
  std::vector<Entity> near_origin = {nowhere, far};
  collect_automatic_door_targets(near_origin, P{5, 0}, position_of);
  EXPECT_EQ(near_origin, (std::vector<Entity>{nowhere}));
  std::vector<Entity> away = {nowhere};
  collect_automatic_door_targets(away, P{6, 0}, position_of);
  EXPECT_TRUE(away.empty());

  std::vector<Entity> targets = {far, inside};
  retain_collision_damage_targets(targets, P{35, 35}, position_of);
  EXPECT_EQ(targets, (std::vector<Entity>{far}));
}

TEST(Candidates, DoorTargetsLoseEveryOccurrence) {
  const Entity door{1, 1}, a{2, 1}, b{3, 1};
  std::vector<Entity> list = {door, a, door, b, door};
  retain_automatic_door_targets(list, door);
  EXPECT_EQ(list, (std::vector<Entity>{a, b}));
}

TEST(Candidates, TouchingEntitiesNeedTheComponentAndLife) {
  ecs::World world;
  auto& markers = world.register_component<Marker>();
  const Entity marked = world.create_entity(), plain = world.create_entity(), dead = world.create_entity();
  world.insert(marked, Marker{});
  world.insert(dead, Marker{});
  world.delete_entity(dead);
  world.maintain();
  std::vector<Entity> contacts = {plain, marked, dead, marked};
  filter_touching_entities(contacts, std::as_const(markers));
  EXPECT_EQ(contacts, (std::vector<Entity>{marked, marked}));
}

TEST(Candidates, SacrificeDropsEventsOfTheSource) {
  struct Hit { Entity source, target; };
  const Entity circle{1, 1}, x{2, 1}, y{3, 1};
  std::vector<Hit> events = {{circle, x}, {x, circle}, {circle, y}, {y, x}};
  retain_sacrifice_damage_events(events, circle);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].source, x);
  EXPECT_EQ(events[1].source, y);
}

TEST(Candidates, MinimapBytes) {
  const MinimapEntry entries[] = {{0x0102, 0x0304, 0x0506, 0x18, 1}, {0xFFFF, 0, 7, 0, 0}};
  const std::string bytes = count_cells_in_range(entries);
  const std::string expected("\x01\x02\x03\x04\x06\x05\x18\x01"
                             "\xFF\xFF\x00\x00\x07\x00\x00\x00",
                             16);
  EXPECT_EQ(bytes, expected);
  EXPECT_TRUE(count_cells_in_range({}).empty());
}

TEST(Candidates, TargetSearchPicksPriorityThenDistance) {
  const Entity a{1, 1}, b{2, 1}, c{3, 1};
  std::map<Entity, std::set<std::uint8_t>, decltype([](Entity l, Entity r) { return l.index < r.index; })> tags;
  tags[b] = {9};
  const auto has_tag = [&](Entity e, std::uint8_t t) { return tags[e].contains(t); };
  using Candidates = std::vector<std::pair<float, Entity>>;
  using Priorities = std::vector<std::pair<std::uint8_t, int>>;

  struct Case { const char* name; Candidates candidates; Priorities priorities; std::optional<Entity> expected; };
  const Case cases[] = {
      {"no priorities: nearest", {{5, a}, {3, b}, {4, c}}, {}, b},
      {"full tie: the earlier stays", {{3, a}, {3, c}}, {}, a},
      {"tagged beats nearer", {{1, a}, {9, b}, {2, c}}, {{9, 5}}, b},
      {"first matching pair decides", {{1, a}, {9, b}}, {{7, 10}, {9, -1}}, a},
      {"empty list", {}, {{9, 5}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto best = target_search_filter<int>(std::span(c.candidates), std::span(c.priorities), has_tag);
    EXPECT_EQ(best ? std::optional(best->second) : std::nullopt, c.expected);
  }
}


// The candidate test's steps in their order, each on the entry that fails
// only that one; visibility 0.5 fails and 0.51 passes.
TEST(Candidates, TargetCandidateTestKeepsWhatPassesEveryStep) {
  struct View {
    std::map<std::uint32_t, P> positions;
    std::set<std::uint32_t> culled_set, tagged, excluded_kinds;
    std::map<std::uint32_t, float> visibility;
    bool culled(Entity e) const { return culled_set.contains(e.index); }
    std::optional<P> position_of(Entity e) const {
      auto it = positions.find(e.index);
      return it == positions.end() ? std::nullopt : std::optional(it->second);
    }
    bool has_excluded_tag(Entity e) const { return tagged.contains(e.index); }
    bool has_excluded_kind(Entity e) const { return excluded_kinds.contains(e.index); }
    std::optional<float> visibility_of(Entity e) const {
      auto it = visibility.find(e.index);
      return it == visibility.end() ? std::nullopt : std::optional(it->second);
    }
  };
  View view;
  for (std::uint32_t i = 1; i <= 9; ++i) view.positions[i] = {1, 0};
  view.positions.erase(3);          // no position
  view.positions[4] = {10, 0};      // exactly at the radius
  view.culled_set = {2};
  view.tagged = {5};
  view.excluded_kinds = {6};
  view.visibility = {{7, 0.5f}, {8, 0.51f}};
  const Entity searcher{1, 1};
  std::vector<Entity> list;
  for (std::uint32_t i = 1; i <= 9; ++i) list.push_back({i, 1});
  collect_target_candidates(list, std::optional(searcher), P{0, 0}, 10.0f, view);
  EXPECT_EQ(list, (std::vector<Entity>{{8, 1}, {9, 1}}));
  EXPECT_TRUE(visible_to_search(std::nullopt));
}

}  // namespace candidates_cases
}  // namespace velmoran::core::gameworld
