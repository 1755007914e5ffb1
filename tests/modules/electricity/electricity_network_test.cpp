// The electricity network: which parts connect, what a network's sums give
// each part, what a change re-joins and announces, and that a long run of
// changes leaves every part as a fresh join of the final layout would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "electric_world.h"

namespace velmoran::modules::electricity {
namespace electricity_network_cases {

using testing::cell_centre;
using testing::ElectricWorld;
using testing::kBattery;
using testing::kDoor;
using testing::kFloor;
using testing::Power;

// Places parts by grid cell, runs ticks of ElectricWorld, then reads back the energized and
// overload flags, the number of networks and the parts announced. The first tests pin single
// layouts and single changes. The last one compares a random run of changes with reference_join,
// which works out the same flags from the components alone, without the grid. Reading announced()
// moves the world's event reader on, so a call returns just what came since the call before, and a
// test has to drain older events before it counts new ones.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The two flags are the expected outcome and default to false, so a case spells out just what is
// on. A part listed without flags must end up neither energized nor overloaded.
struct Placed {
  int x = 0;
  int y = 0;
  Power power;
  bool energized = false;
  bool overload = false;
};

TEST(ElectricityNetwork, PartsThatMeetShareTheirNetworksSums) {
  struct Case {
    const char* name;
    std::vector<Placed> parts;
  };
  // A network with production is energized while its draw is at most what it makes, and overloaded
  // beyond that: two doors of 6 draw 12 from a battery of 10, so all three parts are overloaded.
  // Without production neither flag is set. In the balanced case both sums are 4294967294, which
  // 32 bits would turn into -2 and so fail the test for production; the next case draws just 1
  // more.
  const Case cases[] = {
      {"battery, floor and door in a row: all powered",
       {{0, 0, kBattery, true}, {1, 0, kFloor, true}, {2, 0, kDoor, true}}},
      {"two doors drawing more than the battery gives: all overloaded",
       {{0, 0, kBattery, false, true}, {1, 0, {0, 6}, false, true}, {0, 1, {0, 6}, false, true}}},
      {"consumption equal to production still powers", {{4, 4, {5, 0}, true}, {4, 5, {0, 5}, true}}},
      {"without production nothing is energized", {{0, 0, kFloor}, {1, 0, kDoor}}},
      {"parts in one cell meet", {{3, 3, kBattery, true}, {3, 3, kDoor, true}}},
      {"diagonal cells do not meet", {{0, 0, kBattery, true}, {1, 1, kDoor}}},
      {"a cell between them keeps them apart", {{0, 0, kBattery, true}, {2, 0, kDoor}}},
      {"a switched-off part conducts nothing",
       {{0, 0, kBattery, true}, {1, 0, {0, 0, false}}, {2, 0, kDoor}}},
      {"a switched-off battery gives nothing", {{0, 0, {10, 0, false}}, {1, 0, kDoor}}},
      {"a switched-off consumer draws nothing", {{0, 0, kBattery, true}, {1, 0, {0, 50, false}}}},
      {"sums beyond 32 bits do not wrap: balanced",
       {{0, 0, {kMax, 0}, true}, {1, 0, {kMax, 0}, true}, {2, 0, {0, kMax}, true}, {3, 0, {0, kMax}, true}}},
      {"sums beyond 32 bits do not wrap: one more overloads",
       {{0, 0, {kMax, 0}, false, true},
        {1, 0, {kMax, 0}, false, true},
        {2, 0, {0, kMax}, false, true},
        {3, 0, {0, kMax}, false, true},
        {4, 0, {0, 1}, false, true}}},
      {"the grid's far corner", {{11, 7, kBattery, true}, {10, 7, kDoor, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElectricWorld w;
    std::vector<ecs::Entity> made;
    for (const Placed& p : c.parts) made.push_back(w.part(p.x, p.y, p.power));
    w.tick();
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(w.energized(made[i]), c.parts[i].energized) << "part " << i;
      EXPECT_EQ(w.overloaded(made[i]), c.parts[i].overload) << "part " << i;
      // The change mark is cleared for switched-off and unpowered parts too, not just for those
      // that got power.
      EXPECT_FALSE(w.state(made[i]).state_changed) << "part " << i;
    }
  }
}

TEST(ElectricityNetwork, APartOutsideTheGridOrWithoutAPlaceIsANetworkOfItsOwn) {
  ElectricWorld w;
  // Divided by the cell size and cast to an integer, -0.5 gives 0, which is the door's own column.
  // The door staying dark below shows that the sign is looked at.
  const ecs::Entity outside = w.part_at({-0.5f, 0.6f}, kBattery);
  // This is column 12, one past the last. Cells are stored column by column, so its index would be
  // 12 * 8 + 0 = 96, the first one past the end.
  const ecs::Entity beyond = w.part_at({ElectricWorld::kColumns * kElectricityCellSize + 0.5f, 0.6f}, kBattery);
  const ecs::Entity nan_place = w.part_at({NAN, 0.6f}, kBattery);
  const ecs::Entity unplaced = w.world.create_entity();
  ElectricalComponent alone;
  alone.produce_power = 3;
  w.world.insert(unplaced, alone);
  const ecs::Entity door = w.part(0, 0, kDoor);
  w.tick();
  for (ecs::Entity e : {outside, beyond, nan_place, unplaced}) EXPECT_TRUE(w.powered(e));
  EXPECT_FALSE(w.energized(door));
  // Four batteries that meet nobody, plus the door.
  EXPECT_EQ(w.electricity.network_count(), 5u);
}

TEST(ElectricityNetwork, SwitchingAPartOffSplitsItsNetworkAndOnJoinsItAgain) {
  ElectricWorld w;
  const ecs::Entity battery = w.part(0, 0, kBattery);
  const ecs::Entity lever = w.part(1, 0, kFloor);
  const ecs::Entity floor = w.part(2, 0, kFloor);
  const ecs::Entity door = w.part(3, 0, kDoor);
  const ecs::Entity elsewhere = w.part(8, 5, kBattery);
  w.tick();
  EXPECT_EQ(w.electricity.network_count(), 2u);
  // The reader is registered before any part is made, so the four in the row and the distant
  // battery all show up.
  EXPECT_EQ(w.announced().size(), 5u);  // every new part once

  w.flip(lever);
  w.tick();
  EXPECT_TRUE(w.powered(battery));
  EXPECT_FALSE(w.energized(lever));
  EXPECT_FALSE(w.energized(floor));
  EXPECT_FALSE(w.energized(door));
  // The battery alone, the floor with the door, and the distant battery. The switched-off lever
  // belongs to no network.
  EXPECT_EQ(w.electricity.network_count(), 3u);
  // The battery's state did not change, nor did anything far away.
  std::vector<ecs::Entity> announced = w.announced();
  // The order within one update is not part of the rule, so the list is sorted. Indices rise with
  // creation here because no entity was deleted, which gives lever, floor, door.
  std::sort(announced.begin(), announced.end(), [](ecs::Entity a, ecs::Entity b) { return a.index < b.index; });
  EXPECT_EQ(announced, (std::vector<ecs::Entity>{lever, floor, door}));

  w.tick();
  EXPECT_TRUE(w.announced().empty());  // nothing changed

  w.flip(lever);
  w.tick();
  for (ecs::Entity e : {battery, lever, floor, door, elsewhere}) EXPECT_TRUE(w.powered(e));
  EXPECT_EQ(w.electricity.network_count(), 2u);
  // Lever, floor and door get power back. The battery is joined anew but was powered throughout,
  // so it is not announced.
  EXPECT_EQ(w.announced().size(), 3u);
}

TEST(ElectricityNetwork, ANewPartJoinsTwoNetworksAndARemovedOneLeavesItsNetwork) {
  ElectricWorld w;
  const ecs::Entity door = w.part(0, 0, kDoor);
  const ecs::Entity floor = w.part(2, 0, kFloor);
  w.tick();
  EXPECT_EQ(w.electricity.network_count(), 2u);
  // Drops the announcements of the first two parts, so that the count below covers the joining
  // alone.
  w.announced();

  const ecs::Entity battery = w.part(1, 0, kBattery);
  w.tick();
  EXPECT_EQ(w.electricity.network_count(), 1u);
  for (ecs::Entity e : {door, floor, battery}) EXPECT_TRUE(w.powered(e));
  // The door and the floor changed state, and the battery is new.
  EXPECT_EQ(w.announced().size(), 3u);

  // A removed part (its record taken away, or its entity gone) no longer
  // connects; the parts it held together fall apart.
  w.world.remove<ElectricalComponent>(battery);
  w.tick();
  EXPECT_FALSE(w.energized(door));
  EXPECT_FALSE(w.energized(floor));
  EXPECT_EQ(w.electricity.network_count(), 2u);
  // Bound by reference and read again after later ticks, so the grid resource must not be replaced
  // within this test.
  const auto& cells = w.world.fetch<ElectricityTileGrid>().cells;
  // Column times rows plus row: cell (1, 0) has index 1 * 8 + 0 = 8.
  EXPECT_TRUE(cells[1 * ElectricWorld::kRows + 0].empty());

  const ecs::Entity second = w.part(1, 0, kBattery);
  w.tick();
  EXPECT_TRUE(w.powered(door));
  w.world.delete_entity(second);
  w.world.delete_entity(door);
  w.tick();
  EXPECT_FALSE(w.energized(floor));
  EXPECT_EQ(w.electricity.network_count(), 1u);
  EXPECT_EQ(cells[0].size() + cells[1 * ElectricWorld::kRows].size(), 0u);
}

TEST(ElectricityNetwork, AnIndexFreedAndTakenAgainInOneTickIsANewPart) {
  ElectricWorld w;
  const ecs::Entity battery = w.part(0, 0, kBattery);
  const ecs::Entity door = w.part(1, 0, kDoor);
  w.tick();
  ASSERT_TRUE(w.powered(door));
  w.world.delete_entity(battery);
  // Maintenance runs without the network step, so the next update meets the deletion and the new
  // part together. A step that knew parts by index alone could take the stranger for the battery.
  w.world.maintain();
  // The new entity may take the battery's index; it stands far away.
  const ecs::Entity stranger = w.part(6, 6, kFloor);
  w.tick();
  EXPECT_FALSE(w.energized(door));
  EXPECT_FALSE(w.energized(stranger));
  // The stranger is filed once, under its own cell 6 * 8 + 6 = 54.
  EXPECT_EQ(w.world.fetch<ElectricityTileGrid>().cells[6 * ElectricWorld::kRows + 6].size(), 1u);
}

TEST(ElectricityNetwork, UpdatesFollowTheTimeoutAndWaitForTheGrid) {
  // 0.25 s ticks, 0.5 s period: the first run updates, then every third.
  ElectricWorld w(0.5);
  // Replaces the 0.05 s set by the world. Both 0.25 and 0.5 are exact in binary, so no rounding
  // shifts the tick of the update.
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.25;
  const ecs::Entity battery = w.part(0, 0, kBattery);
  const ecs::Entity door = w.part(1, 0, kDoor);
  w.tick();
  EXPECT_TRUE(w.powered(door));
  w.flip(battery);
  w.tick();
  w.tick();
  // Exactly one period has passed since the first update, and the door still shows the old state.
  // The update comes with the next tick.
  EXPECT_TRUE(w.energized(door));
  w.tick();
  EXPECT_FALSE(w.energized(door));

  // A negative period updates in every run.
  ElectricWorld every(-1.0);
  const ecs::Entity lone = every.part(0, 0, kBattery);
  for (int i = 0; i < 3; ++i) {
    every.flip(lone);
    every.tick();
    // The battery starts switched on, so the flips leave it off, on, off, and it is energized just
    // at i = 1.
    EXPECT_EQ(every.energized(lone), i % 2 == 1) << i;
  }

  // Without the grid nothing is filed or cleared; the first update with it
  // joins everything.
  ElectricWorld waiting(0.0, false);
  const ecs::Entity b = waiting.part(0, 0, kBattery);
  const ecs::Entity d = waiting.part(0, 1, kDoor);
  waiting.tick();
  // The mark has to outlast the wait, since it is what tells the later update that this part still
  // needs joining.
  EXPECT_TRUE(waiting.state(b).state_changed);
  EXPECT_FALSE(waiting.energized(d));
  waiting.insert_grid();
  waiting.tick();
  EXPECT_TRUE(waiting.powered(d));
  EXPECT_FALSE(waiting.state(b).state_changed);
}

// Connected groups found the slow way: every pair of enabled parts whose
// cells are equal or share an edge, unioned.
std::map<std::uint32_t, std::pair<bool, bool>> reference_join(const ecs::World& world) {
  // The pointer leads into the component storage, so these records hold only while no part is
  // added or removed.
  struct Wired {
    std::uint32_t index;
    long x, y;
    const ElectricalComponent* part;
  };
  std::vector<Wired> wired;
  const auto& parts = world.read<ElectricalComponent>();
  parts.mask().for_each([&](std::uint32_t index) {
    const ecs::Entity e = world.entities().at(index);
    // Needs a transform on every electrical part, and a place inside the grid: the casts below cut
    // towards zero and would put a slightly negative coordinate into cell 0.
    const Vec2 at = world.get<TransformComponent>(e)->position.value;
    wired.push_back({index, static_cast<long>(at.x / kElectricityCellSize),
                     static_cast<long>(at.y / kElectricityCellSize), parts.get_index(index)});
  });
  std::vector<std::size_t> root(wired.size());
  for (std::size_t i = 0; i < root.size(); ++i) root[i] = i;
  // Finds a group's representative and shortens the path on the way by pointing entries at their
  // grandparents.
  const auto find = [&](std::size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (std::size_t i = 0; i < wired.size(); ++i) {
    for (std::size_t j = i + 1; j < wired.size(); ++j) {
      if (!wired[i].part->enabled.value || !wired[j].part->enabled.value) continue;
      // The distance is 0 for the same cell and 1 for a shared edge. Diagonal neighbours such as
      // (0, 0) and (1, 1) give 2 and stay apart.
      if (std::abs(wired[i].x - wired[j].x) + std::abs(wired[i].y - wired[j].y) <= 1) root[find(i)] = find(j);
    }
  }
  // Summed in 64 bits and only after all unions are done, because a representative found earlier
  // may since have been put under another.
  std::map<std::size_t, std::pair<std::int64_t, std::int64_t>> sums;
  for (std::size_t i = 0; i < wired.size(); ++i) {
    if (!wired[i].part->enabled.value) continue;
    sums[find(i)].first += wired[i].part->produce_power;
    sums[find(i)].second += wired[i].part->consume_power;
  }
  std::map<std::uint32_t, std::pair<bool, bool>> out;
  for (std::size_t i = 0; i < wired.size(); ++i) {
    if (!wired[i].part->enabled.value) {
      out[wired[i].index] = {false, false};
      continue;
    }
    const auto [produced, consumed] = sums[find(i)];
    // Producing 10 and drawing 12 gives {false, true}; drawing 10 gives {true, false}; producing 0
    // gives {false, false}.
    out[wired[i].index] = {produced > 0 && consumed <= produced, produced > 0 && consumed > produced};
  }
  return out;
}

TEST(ElectricityNetwork, ALongRunOfChangesAgreesWithAJoinFromScratch) {
  ElectricWorld w;
  // The fixed seed lets a failing step be met again on the same standard library.
  std::mt19937 rng(7);
  // Six columns by five rows make 30 cells for about 25 parts, crowded enough for networks to
  // meet, split and share cells.
  std::uniform_int_distribution<int> column(0, 5);
  std::uniform_int_distribution<int> row(0, 4);
  std::uniform_int_distribution<int> power(-2, 6);
  std::uniform_int_distribution<int> action(0, 9);
  std::vector<ecs::Entity> alive;
  const auto add = [&] {
    const int p = power(rng);
    // The sign picks the kind: 4 becomes a source of 4, -2 a consumer of 6, and 0 a plain
    // conductor.
    alive.push_back(w.part(column(rng), row(rng), {std::max(p, 0), std::max(-p, 0) * 3}));
  };
  for (int i = 0; i < 25; ++i) add();
  std::map<std::uint32_t, std::pair<bool, bool>> before;
  for (int step = 0; step < 300; ++step) {
    const int changes = 1 + action(rng) % 3;
    // The check for an empty list also guards the next line, where a size of 0 minus 1 would wrap
    // to a huge upper bound.
    for (int c = 0; c < changes && !alive.empty(); ++c) {
      std::uniform_int_distribution<std::size_t> any(0, alive.size() - 1);
      const std::size_t pick = any(rng);
      switch (action(rng)) {
        case 0: add(); break;
        case 1:
          w.world.delete_entity(alive[pick]);
          // A deleted entity must leave the list at once, as flip() writes through its component
          // without checking for null.
          alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(pick));
          break;
        default: w.flip(alive[pick]); break;
      }
    }
    w.tick();
    const auto expected = reference_join(w.world);
    std::vector<std::uint32_t> changed;
    for (const auto& [index, state] : expected) {
      const ElectricalComponent& part = *w.world.read<ElectricalComponent>().get_index(index);
      ASSERT_EQ(part.energized.value, state.first) << "step " << step << " index " << index;
      ASSERT_EQ(part.overload.value, state.second) << "step " << step << " index " << index;
      const auto was = before.find(index);
      // Indices that were not there in the last step have nothing to compare with and are left
      // out.
      if (was != before.end() && was->second != state) changed.push_back(index);
    }
    // Every part whose state changed is announced, and none twice.
    std::vector<std::uint32_t> announced;
    for (ecs::Entity e : w.announced()) announced.push_back(e.index);
    std::sort(announced.begin(), announced.end());
    // In a sorted list duplicates stand side by side, so no equal neighbours means no part was
    // announced twice.
    ASSERT_EQ(std::adjacent_find(announced.begin(), announced.end()), announced.end()) << "step " << step;
    // Checked in one direction only: new parts are announced as well, even when they stay dark.
    for (std::uint32_t index : changed) {
      ASSERT_TRUE(std::binary_search(announced.begin(), announced.end(), index)) << "step " << step;
    }
    before = expected;
  }
}

}  // namespace electricity_network_cases
}  // namespace velmoran::modules::electricity
