// Item platforms: which stack a platform offers, its countdown and progress,
// the forced end of a countdown, and platforms whose sets offer nothing.
#include "modules/itemplatforms/systems/item_platforms.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/gameworld/log_capture.h"
#include "entities/items.h"
#include "modules/inventory/item_stack.h"
#include "utils/random.h"

namespace velmoran::modules::itemplatforms {
namespace item_platforms_cases {

using dropset::DropSet;
using inventory::ItemPlatformComponent;
using inventory::ItemStack;
using inventory::item::Log;
using inventory::item::Rock;
using inventory::item::Sword;

// Every kind gets the same limit of 20, swords too; the counts used in these tests, 1 to 3, stay
// below it.
ItemStack stack_of(inventory::ItemType kind, std::uint64_t count) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 20;
  return inventory::make_item_stack(info, count);
}

// The chance is a weight relative to the other sets of the list, not a percentage. It is signed,
// which lets tests pass negative weights.
DropSet set_of(std::int32_t chance, std::vector<ItemStack> items) {
  DropSet set;
  set.chance = chance;
  set.items = std::move(items);
  return set;
}

TEST(PlatformDraw, DrawsBySetChanceThenEvenlyAmongTheSetsStacks) {
  // A fixed seed makes the counts below the same on each run with the same generator.
  random::seed_thread_generator(17);
  const std::vector<DropSet> sets = {set_of(1, {stack_of(Log, 3)}), set_of(0, {stack_of(Sword, 1)}),
                                     set_of(3, {stack_of(Rock, 1), stack_of(Rock, 2)})};
  // Keyed by kind and count, because the two rock stacks differ only in their count and must be
  // tallied apart.
  std::map<std::pair<inventory::ItemType, std::uint64_t>, int> seen;
  std::set<std::string> identities;
  constexpr int kDraws = 4000;
  for (int i = 0; i < kDraws; ++i) {
    const std::optional<ItemStack> stack = draw_platform_stack(sets);
    // Stops the test here if nothing was drawn, before the empty optional would be dereferenced.
    ASSERT_TRUE(stack);
    ++seen[{stack->kind(), stack->count}];
    identities.insert(stack->uuid);
  }
  EXPECT_FALSE(seen.contains({Sword, 1})) << "a set of chance 0 is never drawn";
  // Expected shares: logs 1/4, each rock stack 3/8.
  const int logs = seen[{Log, 3}], one_rock = seen[{Rock, 1}], two_rocks = seen[{Rock, 2}];
  // The weights 1, 0 and 3 add up to 4, so 4000 draws give about 1000 logs and 1500 of each rock
  // stack. The tolerance of 200 is more than six standard deviations (about 27 and 31), so chance
  // alone hardly fails it.
  EXPECT_NEAR(logs, kDraws / 4, kDraws / 20);
  EXPECT_NEAR(one_rock, kDraws * 3 / 8, kDraws / 20);
  EXPECT_NEAR(two_rocks, kDraws * 3 / 8, kDraws / 20);
  EXPECT_EQ(identities.size(), static_cast<std::size_t>(kDraws)) << "every placed item is a stack of its own";
}

TEST(PlatformDraw, SetsThatCannotOfferAStackOfferNothing) {
  struct Case {
    const char* name;
    std::vector<DropSet> sets;
  } cases[] = {
      {"no sets", {}},
      {"every chance 0", {set_of(0, {stack_of(Log, 1)}), set_of(0, {stack_of(Rock, 1)})}},
      {"a negative chance", {set_of(5, {stack_of(Log, 1)}), set_of(-1, {stack_of(Rock, 1)})}},
      {"the drawn set has no items", {set_of(5, {})}},
  };
  // One negative chance rules out the whole list, even where the sum stays positive as in 5 - 1 =
  // 4. In the last case the weight is valid, and it is the set itself that has nothing to give.
  for (const Case& c : cases) EXPECT_FALSE(draw_platform_stack(c.sets)) << c.name;
}

// The expected values follow 1 - timer / timeout, held between 0 and 1: 9 of 10 gives 0.1, 12 of
// 10 would give -0.2 and becomes 0, and -1 of 10 would give 1.1 and becomes 1. A timeout of 0
// counts as finished, whatever the timer says.
TEST(PlatformDraw, ProgressRisesFromZeroToOneAndIsHeld) {
  struct Case {
    double timer, timeout;
    float progress;
  } cases[] = {
      {9.0, 10.0, 0.1f}, {5.0, 10.0, 0.5f}, {0.0, 10.0, 1.0f},  {-1.0, 10.0, 1.0f},
      {12.0, 10.0, 0.0f}, {-1.0, 0.0, 1.0f}, {1.0, 0.0, 1.0f},  // a wait of no length
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(platform_progress(c.timer, c.timeout), c.progress) << c.timer << " / " << c.timeout;
  }
}

struct PlatformWorld {
  ecs::World world;
  ItemPlatformSystem system;

  PlatformWorld() {
    entities::register_bundle_components<entities::ItemBundle>(world);
    entities::register_bundle_components<entities::ItemPlatformBundle>(world);
    // A delta of 1.0 makes each run a full pass. The total stays at 50.0 because tick() does not
    // advance it, which is why the drop time can be compared exactly.
    world.insert_resource(core::gameworld::Time{1.0, 50.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(ecs::EventChannel<gamemode::FortSpawnAllEvent>{});
  }

  ecs::Entity platform(std::vector<DropSet> sets, double timeout, Vec2 at = {3.0f, 4.0f}) {
    const ecs::Entity e = world.create_entity();
    ItemPlatformComponent platform;
    platform.sets = std::move(sets);
    platform.timeout = timeout;
    world.insert(e, platform);
    world.insert(e, TransformComponent(at, 0.0f));
    world.maintain();  // joins see the platform from here on, as after a map load
    return e;
  }
  ItemPlatformComponent& of(ecs::Entity e) { return *world.get_mut<ItemPlatformComponent>(e); }

  // One second: one pass.
  void tick() {
    system.run(world);
    // Maintenance follows the run so that whatever the pass deferred is applied before the test
    // looks.
    world.maintain();
  }
  void take_item(ecs::Entity platform) {
    // The platform must hold an item, since the optional is dereferenced unchecked. Its item and
    // state are left as they are, so the system has to notice the missing entity by itself at its
    // next pass.
    world.delete_entity(*of(platform).item);
    world.maintain();
  }
};

TEST(ItemPlatformSystem, PlacesAnItemThatNeverExpiresAtThePlatform) {
  PlatformWorld w;
  const ecs::Entity p = w.platform({set_of(1, {stack_of(Log, 3)})}, 10.0);
  w.tick();
  // As these tests show, state 1 means an item is lying there, 2 that a countdown is running, and
  // 0 that the next pass may place an item.
  ASSERT_EQ(w.of(p).state, 1);
  ASSERT_TRUE(w.of(p).item);
  const ecs::Entity item = *w.of(p).item;
  const auto* drop = w.world.get<drop::DropComponent>(item);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(drop->item_type.value, Log);
  EXPECT_EQ(drop->item_count.value, 3u);
  EXPECT_EQ(drop->drop_time, 50.0);
  const double lifetime = w.world.get<environment::LifetimeComponent>(item)->lifetime;
  // Neighbouring doubles near the maximum lie about 2e292 apart, so subtracting a tick's 0.05
  // rounds back to the same value.
  EXPECT_EQ(lifetime, std::numeric_limits<double>::max());
  EXPECT_EQ(lifetime - 0.05, lifetime) << "ageing by a tick leaves it as it is";
  const auto* transform = w.world.get<TransformComponent>(item);
  EXPECT_EQ(transform->position.value.x, 3.0f);
  EXPECT_EQ(transform->position.value.y, 4.0f);
  EXPECT_EQ(w.world.get<physics::PhysicsComponent>(item)->initial_velocity.x, 0.0f);

  w.tick();
  EXPECT_EQ(w.of(p).item, item) << "an item still lying keeps the platform holding it";
}

TEST(ItemPlatformSystem, AfterTheItemIsTakenTheCountdownRunsTimeoutPassesThenTheNextItemComes) {
  PlatformWorld w;
  const ecs::Entity p = w.platform({set_of(1, {stack_of(Log, 1)})}, 10.0);
  w.tick();  // first item
  w.take_item(p);
  // Noticing takes a pass of its own: the state goes from 1 to 2, but the timer does not count
  // yet.
  w.tick();  // noticed
  EXPECT_EQ(w.of(p).state, 2);
  // The timer goes from 0 to -1, which is below 0, so the wait ends and the timer is set to the
  // timeout for the next one.
  w.tick();  // the first countdown starts at 0 and ends at its first pass
  EXPECT_EQ(w.of(p).state, 0);
  EXPECT_EQ(w.of(p).timer, 10.0);
  w.tick();  // second item
  ASSERT_EQ(w.of(p).state, 1);
  w.take_item(p);
  w.tick();  // noticed

  // Every later countdown: timer 10 -> 9 ... 0, -1, then the item at the next pass.
  std::vector<std::tuple<double, float, int>> seen;
  // Eleven passes are needed, not ten: the tenth brings the timer to exactly 0, which does not end
  // the wait, and only the eleventh takes it below.
  for (int pass = 0; pass < 11; ++pass) {
    w.tick();
    seen.emplace_back(w.of(p).timer, w.of(p).progress.value, w.of(p).state);
    EXPECT_TRUE(w.of(p).progress.dirty);
  }
  for (int pass = 0; pass < 10; ++pass) {
    EXPECT_EQ(std::get<0>(seen[pass]), 9.0 - pass);
    EXPECT_FLOAT_EQ(std::get<1>(seen[pass]), 0.1f * static_cast<float>(pass + 1));
    EXPECT_EQ(std::get<2>(seen[pass]), 2);
  }
  EXPECT_EQ(std::get<0>(seen[10]), 10.0) << "below 0 the timer is reset";
  // The timer already reads 10 again, which would give a progress of 0. The 1 therefore comes from
  // the -1 before the reset.
  EXPECT_FLOAT_EQ(std::get<1>(seen[10]), 1.0f) << "clamped at 1";
  EXPECT_EQ(std::get<2>(seen[10]), 0);
  // With a timeout of 10 the replacement comes at the thirteenth pass after the item was taken:
  // one to notice, eleven to count, one to place.
  w.tick();
  EXPECT_EQ(w.of(p).state, 1);
}

TEST(ItemPlatformSystem, PassesComeOncePerSecondWithoutCarryingTheRemainder) {
  PlatformWorld w;
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.3;
  const ecs::Entity p = w.platform({set_of(1, {stack_of(Log, 1)})}, 10.0);
  w.tick();  // the first run passes at once
  w.take_item(p);
  std::vector<int> states;
  // Each pass starts a new wait of 1.0, which runs 0.7, 0.4, 0.1, -0.2. The fourth run notices the
  // missing item, and the eighth ends the first countdown, which starts at 0. Had the first run's
  // overshoot of 0.3 been carried over, state 2 would appear one run earlier.
  for (int run = 0; run < 8; ++run) {
    w.tick();
    states.push_back(w.of(p).state);
  }
  // 0.3 s per run: the next pass after 4 runs (1.0 - 1.2 < 0), then again 4 runs later.
  EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 0}));
}

TEST(ItemPlatformSystem, AFortSpawnEndsRunningCountdownsOnly) {
  PlatformWorld w;
  const ecs::Entity waiting = w.platform({set_of(1, {stack_of(Log, 1)})}, 10.0);
  const ecs::Entity holding = w.platform({set_of(1, {stack_of(Rock, 1)})}, 10.0);
  w.tick();
  w.take_item(waiting);
  w.tick();
  w.tick();
  w.tick();  // waiting: first countdown over, new item, ...
  w.take_item(waiting);
  w.tick();  // noticed
  w.tick();  // timer 9
  ASSERT_EQ(w.of(waiting).state, 2);
  // From 9 the countdown would need ten more passes to end by itself, so an end at the next pass
  // can only come from the event.
  ASSERT_EQ(w.of(waiting).timer, 9.0);
  // Kept for comparison: the event must leave the timer of a platform that holds an item
  // untouched.
  const double holding_timer = w.of(holding).timer;

  w.world.fetch_mut<ecs::EventChannel<gamemode::FortSpawnAllEvent>>().write({});
  w.tick();
  EXPECT_EQ(w.of(waiting).state, 0) << "timer 0 - 1 < 0 ends the wait at this pass";
  EXPECT_EQ(w.of(holding).state, 1);
  EXPECT_EQ(w.of(holding).timer, holding_timer);
  w.tick();
  EXPECT_EQ(w.of(waiting).state, 1) << "and the next pass places the item";
}

TEST(ItemPlatformSystem, APlatformWithUnusableSetsPlacesNothingAndIsReportedOnce) {
  // Declared before the world, so it is in place for every message and outlives the systems that
  // write them.
  testing::LogCapture log;
  PlatformWorld w;
  const ecs::Entity broken = w.platform({set_of(-3, {stack_of(Log, 1)})}, 10.0);
  const ecs::Entity empty = w.platform({}, 10.0);
  const ecs::Entity fine = w.platform({set_of(2, {stack_of(Log, 1)})}, 10.0);
  for (int pass = 0; pass < 3; ++pass) w.tick();
  EXPECT_FALSE(w.of(broken).item);
  EXPECT_FALSE(w.of(empty).item);
  EXPECT_EQ(w.of(broken).state, 0);
  // The unusable platforms do not keep a usable one in the same world from being served.
  EXPECT_EQ(w.of(fine).state, 1);

  const std::string text = log.text();
  std::size_t reports = 0;
  // Counts the occurrences by searching on from one character past the last hit, until find
  // returns npos.
  for (auto at = text.find("has no usable sets"); at != std::string::npos; at = text.find("has no usable sets", at + 1)) {
    ++reports;
  }
  // One report for each of the two unusable platforms; a report at every one of the three passes
  // would make six.
  EXPECT_EQ(reports, 2u) << text;
}

TEST(ItemPlatformSystem, EveryItemOfOneEntryGetsItsOwnIdentity) {
  PlatformWorld w;
  // With a timeout of 0 the wait is over at its first counting pass, so a new item needs just
  // three passes: notice, count, place.
  const ecs::Entity a = w.platform({set_of(1, {stack_of(Log, 1)})}, 0.0);
  const ecs::Entity b = w.platform({set_of(1, {stack_of(Log, 1)})}, 0.0);
  // Both platforms share one entry's identity.
  w.of(b).sets = w.of(a).sets;
  std::set<std::string> identities;
  for (int round = 0; round < 3; ++round) {
    // The tick must come before the check: after take_item the states still read 1 from the last
    // round, and a plain while loop would stop at once with items that no longer exist.
    do {
      w.tick();
    } while (w.of(a).state != 1 || w.of(b).state != 1);
    for (const ecs::Entity p : {a, b}) {
      // The identity is read before the item is taken, as its DropComponent goes with the entity.
      identities.insert(w.world.get<drop::DropComponent>(*w.of(p).item)->uuid);
      w.take_item(p);
    }
  }
  // Three rounds on two platforms place six items; if they kept the identity of the shared entry,
  // the set would hold just one.
  EXPECT_EQ(identities.size(), 6u);
}

}  // namespace item_platforms_cases
}  // namespace velmoran::modules::itemplatforms
