#include "core/gameworld/candidates.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/ecs/world.h"

namespace velmoran::core::gameworld {
namespace {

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

}  // namespace
}  // namespace velmoran::core::gameworld
