// How a death's allowance is spent: schedules, the allowance by level and
// events, the weighted choice under cost, limit and level, and the crate roll.
#include "modules/dropset/choosing.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "utils/random.h"

namespace velmoran::modules::dropset {
namespace choosing_cases {

using gamemode::GameEventKind;
using inventory::ItemStack;
using inventory::ItemType;
namespace item = inventory::item;

ItemStack stack_of(ItemType kind, std::uint64_t count = 1) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 20;
  return inventory::make_item_stack(info, count);
}

// A set giving one item of `marker`, so the result shows which sets were chosen.
DropSet set_of(ItemType marker, std::int32_t chance, std::int32_t cost = 1, std::int32_t limit = -1,
               std::int32_t level = 0) {
  DropSet set;
  set.chance = chance;
  set.cost = cost;
  set.limit = limit;
  set.level = level;
  set.items.push_back(stack_of(marker));
  return set;
}

std::vector<DropSet> numbered(std::vector<DropSet> sets) {
  for (std::size_t i = 0; i < sets.size(); ++i) sets[i].id = i;
  return sets;
}

const auto kAlways = [](const DropSetType&) { return true; };

// The kind of every chosen item, stack after stack.
std::vector<ItemType> choose(const std::vector<DropSet>& sets, std::int64_t allowance, std::int32_t level = 0) {
  std::vector<ItemType> kinds;
  for (const ItemStack& stack : choose_drop_sets(sets, allowance, level, kAlways)) {
    kinds.insert(kinds.end(), stack.count, stack.kind());
  }
  return kinds;
}

gameevents::EventManager running(std::vector<GameEventKind> kinds) {
  gameevents::EventManager events;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    gameevents::GameEvent event;
    event.id = "e" + std::to_string(i);
    event.kind = kinds[i];
    events.active.emplace(event.id, event);
  }
  return events;
}

TEST(DropSetSchedule, DayNightAndEvents) {
  using Type = GameEventKind::Type;
  const GameEventKind halloween{Type::Halloween, 0.0f};
  const GameEventKind drop2{Type::IncreasedDrop, 2.0f};
  struct Case {
    DropSetSchedule schedule;
    std::optional<GameEventKind> event;
    float hour;
    std::vector<GameEventKind> active;
    bool matches;
  } cases[] = {
      {DropSetSchedule::allday, {}, 3.0f, {}, true},
      // Night from 20 to 6: both bounds belong to the night.
      {DropSetSchedule::daily, {}, 6.0f, {}, false},
      {DropSetSchedule::daily, {}, 6.01f, {}, true},
      {DropSetSchedule::daily, {}, 19.99f, {}, true},
      {DropSetSchedule::daily, {}, 20.0f, {}, false},
      {DropSetSchedule::nightly, {}, 6.0f, {}, true},
      {DropSetSchedule::nightly, {}, 20.0f, {}, true},
      {DropSetSchedule::nightly, {}, 12.0f, {}, false},
      {DropSetSchedule::event, halloween, 12.0f, {halloween}, true},
      {DropSetSchedule::event, halloween, 12.0f, {}, false},
      {DropSetSchedule::event, halloween, 12.0f, {GameEventKind{Type::Christmas, 0.0f}}, false},
      // A multiplier must match exactly.
      {DropSetSchedule::event, drop2, 12.0f, {drop2}, true},
      {DropSetSchedule::event, drop2, 12.0f, {GameEventKind{Type::IncreasedDrop, 2.5f}}, false},
      {DropSetSchedule::nightlyevent, halloween, 23.0f, {halloween}, true},
      {DropSetSchedule::nightlyevent, halloween, 12.0f, {halloween}, false},
      {DropSetSchedule::dailyevent, halloween, 12.0f, {halloween}, true},
      {DropSetSchedule::dailyevent, halloween, 23.0f, {halloween}, false},
  };
  for (const Case& c : cases) {
    environment::DayTime day;
    day.hour = c.hour;
    day.night_start = 20.0f;
    day.night_end = 6.0f;
    EXPECT_EQ(drop_set_schedule_matches(DropSetType{c.schedule, c.event}, day, running(c.active)), c.matches)
        << "schedule " << int(c.schedule) << " at " << c.hour;
  }
}

TEST(DropSetAllowance, BaseByLevelAndEventIncrease) {
  const std::vector<std::int32_t> list{2, 4, 6};
  const std::pair<std::int32_t, std::int32_t> by_level[] = {{-3, 2}, {0, 2}, {1, 2}, {2, 4}, {3, 6}, {9, 6}};
  for (const auto& [level, base] : by_level) EXPECT_EQ(base_allowance(list, level), base) << "level " << level;
  EXPECT_EQ(base_allowance({}, 5), 1);

  using Type = GameEventKind::Type;
  struct Case {
    std::vector<GameEventKind> active;
    std::int32_t base;
    std::int64_t increase;
  } cases[] = {
      {{{Type::IncreasedDrop, 2.5f}}, 2, 3},
      {{{Type::IncreasedDrop, 1.0f}}, 2, 0},
      {{{Type::IncreasedDrop, 0.5f}}, 2, 0},
      {{{Type::IncreasedDrop, 2.5f}, {Type::IncreasedDrop, 3.0f}}, 2, 3 + 4},
      {{{Type::IncreasedCoins, 3.0f}}, 2, 0},
      // Each event's share is held within 32 bits.
      {{{Type::IncreasedDrop, 1e30f}}, 2, std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) EXPECT_EQ(event_allowance_increase(running(c.active), c.base), c.increase);
}

TEST(DropSetChoice, EveryChoiceRechecksTheRemainingAllowance) {
  // A costs 2, B costs 1, both weigh 1; with 2 to spend a death gives A alone
  // or B twice, never A and B.
  const auto sets = numbered({set_of(item::Sword, 1, 2), set_of(item::Log, 1, 1)});
  std::map<std::vector<ItemType>, int> outcomes;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    random::seed_thread_generator(seed);
    ++outcomes[choose(sets, 2)];
  }
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_GT(outcomes[{item::Sword}], 50);
  EXPECT_GT((outcomes[{item::Log, item::Log}]), 50);

  random::seed_thread_generator(7);
  const auto first = choose(sets, 2);
  random::seed_thread_generator(7);
  EXPECT_EQ(choose(sets, 2), first);  // a seed replays the same death
}

TEST(DropSetChoice, LimitCostAndLevelDecideEligibility) {
  struct Case {
    const char* name;
    std::vector<DropSet> sets;
    std::int64_t allowance;
    std::int32_t level;
    std::vector<ItemType> result;  // the same for every seed
  } cases[] = {
      {"a limit counts choices within one death", {set_of(item::Log, 1, 1, 1)}, 5, 0, {item::Log}},
      {"limited-out sets leave allowance unspent", {set_of(item::Log, 5, 1, 2)}, 9, 0, {item::Log, item::Log}},
      {"cost 0 is never chosen", {set_of(item::Sword, 100, 0), set_of(item::Log, 1, 1)}, 3, 0,
       {item::Log, item::Log, item::Log}},
      {"negative cost is never chosen", {set_of(item::Sword, 100, -1)}, 3, 0, {}},
      {"unaffordable cost", {set_of(item::Sword, 1, 4)}, 3, 0, {}},
      {"no allowance", {set_of(item::Log, 1)}, 0, 0, {}},
      {"level 3 at level 3", {set_of(item::Log, 1, 1, -1, 3)}, 1, 3, {item::Log}},
      {"level 3 at level 2", {set_of(item::Log, 1, 1, -1, 3)}, 1, 2, {}},
      {"level 3 at level 4", {set_of(item::Log, 1, 1, -1, 3)}, 1, 4, {}},
      {"level 0 at any level", {set_of(item::Log, 1)}, 1, 7, {item::Log}},
      // Chances of 0 end the choosing instead of stopping the server.
      {"every eligible chance 0", {set_of(item::Log, 0), set_of(item::Rock, 0)}, 4, 0, {}},
      {"a chance of 0 is never drawn", {set_of(item::Sword, 0), set_of(item::Log, 3)}, 2, 0, {item::Log, item::Log}},
      {"a negative chance counts as 0", {set_of(item::Sword, -5), set_of(item::Log, 3)}, 2, 0,
       {item::Log, item::Log}},
      {"no sets", {}, 3, 0, {}},
  };
  for (Case& c : cases) {
    c.sets = numbered(std::move(c.sets));
    for (std::uint32_t seed : {1u, 2u, 3u, 99u}) {
      random::seed_thread_generator(seed);
      EXPECT_EQ(choose(c.sets, c.allowance, c.level), c.result) << c.name << ", seed " << seed;
    }
  }
}

TEST(DropSetChoice, SchedulesAreAskedPerSetAndStacksCopiedInOrder) {
  auto sets = numbered({set_of(item::Sword, 1), set_of(item::Log, 1)});
  sets[0].type.schedule = DropSetSchedule::nightly;
  sets[1].items.push_back(stack_of(item::Rock, 4));
  const auto stacks = choose_drop_sets(sets, 2, 0, [](const DropSetType& type) {
    return type.schedule == DropSetSchedule::allday;
  });
  // Chosen twice: the stackable kinds come as one stack of twice the count.
  ASSERT_EQ(stacks.size(), 2u);
  EXPECT_EQ(stacks[0].kind(), item::Log);
  EXPECT_EQ(stacks[0].count, 2u);
  EXPECT_EQ(stacks[1].kind(), item::Rock);
  EXPECT_EQ(stacks[1].count, 8u);
  EXPECT_EQ(stacks[0].uuid, sets[1].items[0].uuid);  // copies: the set keeps its stacks
  EXPECT_EQ(sets[1].items.size(), 2u);
  EXPECT_EQ(sets[1].items[1].count, 4u);
}

// A set chosen many times gives what it would give chosen one by one: its
// stackable stacks with the counts added, its single items and coins as
// stacks of their own (they drop that way).
TEST(DropSetChoice, ASetChosenManyTimesGivesItsStacksThatManyTimes) {
  auto sets = numbered({set_of(item::Log, 1)});
  sets[0].items[0].count = 3;
  inventory::ItemInfo single;
  single.item_type = item::Sword;
  single.stack = 1;
  sets[0].items.push_back(inventory::make_item_stack(single, 1));
  sets[0].items.push_back(stack_of(item::Coin, 2));
  random::seed_thread_generator(5);
  const auto stacks = choose_drop_sets(sets, 6, 0, kAlways);
  std::map<ItemType, std::pair<std::size_t, std::uint64_t>> by_kind;  // stacks, items
  for (const ItemStack& stack : stacks) {
    ++by_kind[stack.kind()].first;
    by_kind[stack.kind()].second += stack.count;
  }
  EXPECT_EQ(by_kind[item::Log], (std::pair<std::size_t, std::uint64_t>{1, 18}));
  EXPECT_EQ(by_kind[item::Sword], (std::pair<std::size_t, std::uint64_t>{6, 6}));
  EXPECT_EQ(by_kind[item::Coin], (std::pair<std::size_t, std::uint64_t>{6, 12}));
}

// However large the allowance, choosing costs a few draws of the generator
// per set, not one per unit of allowance; the choices still follow the
// weights, the limits and the costs.
TEST(DropSetChoice, ALargeAllowanceCostsAFewDrawsPerSet) {
  struct Case {
    const char* name;
    std::vector<DropSet> sets;
    std::int64_t allowance;
    std::vector<std::uint64_t> low, high;  // bounds of the items of each set
  };
  std::vector<Case> cases = {
      {"weights 1 and 3", {set_of(item::Log, 1), set_of(item::Rock, 3)}, 400'000, {97'000, 297'000},
       {103'000, 303'000}},
      {"a limit fills and the rest goes to the others",
       {set_of(item::Log, 1'000'000, 1, 10), set_of(item::Rock, 1)}, 400'000, {10, 399'990}, {10, 399'990}},
      {"every set limited: the allowance stays unspent",
       {set_of(item::Log, 1, 1, 7), set_of(item::Rock, 1, 1, 5)}, 400'000, {7, 5}, {7, 5}},
      {"costs 3 and 1, spent to the last unit", {set_of(item::Log, 1, 3), set_of(item::Rock, 1, 1)}, 400'000,
       {95'000, 95'000}, {105'000, 105'000}},
  };
  for (Case& c : cases) {
    c.sets = numbered(std::move(c.sets));
    random::seed_thread_generator(3);
    random::Generator before = random::thread_generator();
    const auto stacks = choose_drop_sets(c.sets, c.allowance, 0, kAlways);
    std::vector<std::uint64_t> items(c.sets.size(), 0);
    for (const ItemStack& stack : stacks) {
      for (std::size_t i = 0; i < c.sets.size(); ++i) {
        if (stack.kind() == c.sets[i].items[0].kind()) items[i] += stack.count;
      }
    }
    for (std::size_t i = 0; i < c.sets.size(); ++i) {
      EXPECT_GE(items[i], c.low[i]) << c.name << ", set " << i;
      EXPECT_LE(items[i], c.high[i]) << c.name << ", set " << i;
    }
    if (c.sets[0].cost == 3) {
      EXPECT_EQ(3 * items[0] + items[1], 400'000u) << c.name << ": nothing left unspent";
    }
    // How far the generator went: within a bound that one draw per unit of
    // allowance would pass a hundred times over.
    std::uint64_t draws = 0;
    while (before != random::thread_generator() && draws < 4000) {
      before();
      ++draws;
    }
    EXPECT_LT(draws, 4000u) << c.name;
  }
}

TEST(DropSetChoice, ChanceSumsBeyond32BitsStillChooseEverySet) {
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  const auto sets = numbered({set_of(item::Log, big), set_of(item::Rock, big), set_of(item::Sword, big)});
  std::set<ItemType> seen;
  random::seed_thread_generator(11);
  for (int i = 0; i < 200; ++i) {
    const auto picked = choose(sets, 1);
    ASSERT_EQ(picked.size(), 1u);
    seen.insert(picked[0]);
  }
  EXPECT_EQ(seen, (std::set<ItemType>{item::Log, item::Rock, item::Sword}));
}

TEST(CrateRoll, ChanceAndWeightsFollowTheEvents) {
  struct Case {
    bool crate_hunt;
    bool christmas;
    double chance;
    std::map<ItemType, double> shares;  // of the rolled crates
  } cases[] = {
      {false, false, 0.005, {{item::GoldenCrate, 0.05}, {item::SilverCrate, 0.10}, {item::BronzeCrate, 0.85}}},
      {false, true, 0.005,
       {{item::GoldenCrate, 5.0 / 110}, {item::SilverCrate, 10.0 / 110}, {item::BronzeCrate, 85.0 / 110},
        {item::HolidayCrate, 10.0 / 110}}},
      {true, false, 0.015, {{item::GoldenCrate, 0.10}, {item::SilverCrate, 0.30}, {item::BronzeCrate, 0.60}}},
      {true, true, 0.015,
       {{item::GoldenCrate, 10.0 / 130}, {item::SilverCrate, 30.0 / 130}, {item::BronzeCrate, 60.0 / 130},
        {item::HolidayCrate, 30.0 / 130}}},
  };
  constexpr int kRolls = 400000;
  for (const Case& c : cases) {
    random::seed_thread_generator(5);
    std::map<ItemType, int> rolled;
    int total = 0;
    for (int i = 0; i < kRolls; ++i) {
      if (const auto crate = roll_crate(c.crate_hunt, c.christmas)) {
        ++rolled[*crate];
        ++total;
      }
    }
    EXPECT_NEAR(double(total) / kRolls, c.chance, c.chance * 0.1) << c.crate_hunt << c.christmas;
    for (const auto& [kind, count] : rolled) {
      ASSERT_TRUE(c.shares.contains(kind)) << "unexpected crate " << kind;
      EXPECT_NEAR(double(count) / total, c.shares.at(kind), 0.04) << "crate " << kind;
    }
  }
}

}  // namespace choosing_cases
}  // namespace velmoran::modules::dropset
