// The repair box and the smelter at work on their items.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "modules/crafting/pipeline_world.h"
#include "modules/crafting/stations.h"

namespace velmoran::modules::crafting {
namespace stations_cases {

using inventory::item::CopperOre;
using inventory::item::Log;
using inventory::item::Sword;

// The steps take elapsed seconds as their own argument, so one fixed instant can serve several
// calls in a row: a countdown moves by the delta passed, not by this value.
const SteadyTime kNow = std::chrono::steady_clock::time_point(std::chrono::seconds(1000));

// Returned by value, so a test can spoil its own copy, as the one with a full durability of 0
// does. The sword's full durability is 200, the number behind the percentages and bar shares in
// the repair tests.
inventory::ItemsDatabase items() {
  inventory::ItemsDatabase db;
  db.records[Sword] = testing::item_record(Sword, 1, 200);
  db.records[Log] = testing::item_record(Log, 100);
  db.records[CopperOre] = testing::item_record(CopperOre, 100);
  return db;
}

// The durability is overwritten after the stack is made, which lets a test place a worn sword
// without running any wear. No range is checked here, so 0 is accepted too.
inventory::ItemStack sword(const inventory::ItemsDatabase& db, std::int32_t durability) {
  auto stack = inventory::make_item_stack(db.records.at(Sword), 1);
  stack.item.durability = durability;
  return stack;
}

// Each case starts with a timer of 0, so the first call is due at once, and a second call inside
// the new period shows that nothing is mended between two steps.
TEST(RepairBox, RepairsByItsSpeedEveryTimeout) {
  const auto db = items();
  struct Case {
    const char* what;
    std::int32_t speed;
    std::int32_t durability;
    std::int32_t after;
    bool bar_running;
  };
  // The gain is a share of the full durability, not of what is left: speed 10 gives 20 points and
  // speed 3 gives 6. Speed 50 would give 100, so 150 is held at 200. The bar runs only where the
  // item is still short of full after the step and the speed is above 0.
  const Case cases[] = {
      {"gains 10 % of 200", 10, 100, 120, true},
      {"rounds the gain up", 3, 100, 106, true},
      {"never past full", 50, 150, 200, false},
      {"a full item stays", 10, 200, 200, false},
      {"a box of speed 0 shows no work", 0, 100, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The values are the timer, the period in seconds and the speed in percent per step.
    RepairComponent box{0.0, 2.0, c.speed};
    inventory::Grid grid = inventory::new_grid(1);
    grid.slots[0].stack = sword(db, c.durability);
    interaction::ProgressBarComponent bar;
    repair_box_step(box, grid, bar, 0.05, db, kNow);  // timer 0 - 0.05 < 0: one step
    // The timer is set back to the whole period rather than having it added: the result is 2.0,
    // not 1.95. This holds for the full item and for speed 0 as well.
    EXPECT_DOUBLE_EQ(box.timer, 2.0);
    EXPECT_EQ(grid.slots[0].stack->item.durability, c.after);
    // The image names the item in the box even in the cases where the bar does not run.
    EXPECT_EQ(bar.image.get(), "sword");
    EXPECT_EQ(bar.started.get().has_value(), c.bar_running);
    if (c.bar_running) {
      // For the first case the bar stands at 120 / 200 = 0.6 and moves by 0.1 / 2 s = 0.05 per
      // second, so it glides by one step's gain in each period.
      EXPECT_FLOAT_EQ(bar.progress.get(), c.after / 200.0f);
      EXPECT_FLOAT_EQ(bar.speed.get(), c.speed / 100.0f / 2.0f);
    }
    // 2.0 - 1.0 leaves 1.0, which is not below 0.
    repair_box_step(box, grid, bar, 1.0, db, kNow);  // counting down: no step
    EXPECT_EQ(grid.slots[0].stack->item.durability, c.after);
  }
}

TEST(RepairBox, AnItemWithoutFullDurabilityIsLeftAlone) {
  auto db = items();
  db.records[Sword].durability = 0;  // a broken record must not divide by zero
  // A timer already below 0 makes the box due in this call, so the item is reached and the result
  // does not come from a countdown still running.
  RepairComponent box{-1.0, 2.0, 10};
  inventory::Grid grid = inventory::new_grid(1);
  grid.slots[0].stack = sword(db, 0);
  interaction::ProgressBarComponent bar;
  repair_box_step(box, grid, bar, 0.05, db, kNow);
  EXPECT_EQ(grid.slots[0].stack->item.durability, 0);
  EXPECT_FALSE(bar.started.get().has_value());
}

// A box without a period still mends and shows where its items stand, but
// its bar does not run on: the rate is 0, never a division by a period of 0.
TEST(RepairBox, ABoxWithoutAPeriodShowsItsProgressAtRateZero) {
  const auto db = items();
  // A negative period has to act like 0; dividing by -3 would make the bar run backwards.
  for (const double timeout : {0.0, -3.0}) {
    SCOPED_TRACE(timeout);
    RepairComponent box{0.0, timeout, 10};
    inventory::Grid grid = inventory::new_grid(1);
    grid.slots[0].stack = sword(db, 100);
    interaction::ProgressBarComponent bar;
    EXPECT_TRUE(repair_box_step(box, grid, bar, 0.05, db, kNow));
    EXPECT_EQ(grid.slots[0].stack->item.durability, 120);
    ASSERT_TRUE(bar.started.get().has_value());
    // One step mends 20 of 200, so the sword stands at 120 / 200.
    EXPECT_FLOAT_EQ(bar.progress.get(), 0.6f);
    EXPECT_EQ(bar.speed.get(), 0.0f);
    // The next tick mends again at once (the clock starts from the period).
    EXPECT_TRUE(repair_box_step(box, grid, bar, 0.05, db, kNow + std::chrono::milliseconds(50)));
    // The gain is again the full 20 points although only 50 ms have passed: it depends on the
    // speed and the full durability, not on the time since the last step.
    EXPECT_EQ(grid.slots[0].stack->item.durability, 140);
    EXPECT_FLOAT_EQ(bar.progress.get(), 0.7f);
    EXPECT_EQ(bar.speed.get(), 0.0f);
  }
}

// The result tells of a changed item, not of a step taken: a step that finds nothing to mend also
// returns false.
TEST(RepairBox, TellsWhetherItChangedAnItem) {
  const auto db = items();
  RepairComponent box{0.5, 1.0, 10};
  inventory::Grid grid = inventory::new_grid(1);
  grid.slots[0].stack = sword(db, 200);
  interaction::ProgressBarComponent bar;
  EXPECT_FALSE(repair_box_step(box, grid, bar, 0.1, db, kNow)) << "counting down";
  // 0.4 - 0.5 is below 0, so this call does take a step and the timer goes back to 1.0.
  EXPECT_FALSE(repair_box_step(box, grid, bar, 0.5, db, kNow)) << "a step over a full item";
  grid.slots[0].stack->item.durability = 50;
  // Without this the new period would still be running and the worn sword would not be touched in
  // the next call.
  box.timer = -1.0;
  EXPECT_TRUE(repair_box_step(box, grid, bar, 0.1, db, kNow));
}

// A run is started, counted down and ended by the same function. The first part follows one run
// tick by tick, the table then checks what an ended run leaves in the box.
TEST(Smelter, SmeltsWholeBatchesWhenTheRunEnds) {
  const auto db = items();
  SmelterComponent smelter;
  // Three logs become two ore in a run of 1 second.
  smelter.map = {SmelterRecipe{Log, 3, CopperOre, 2, 1.0f}};
  inventory::Grid grid = inventory::new_grid(1);
  grid.slots[0].stack = inventory::make_item_stack(db.records.at(Log), 7);
  interaction::ProgressBarComponent bar;

  // The call that starts a run also takes its own time off it: 1.0 - 0.25 leaves 0.75, and the bar
  // shows the 0.25 already done. Its rate is 1 / 1.0 s.
  smelter_step(smelter, grid, bar, 0.25, db, kNow);
  EXPECT_TRUE(smelter.is_processing.get());
  EXPECT_FALSE(smelter.is_empty.get());
  EXPECT_FLOAT_EQ(smelter.current_max_timeout.get(), 1.0f);
  EXPECT_FLOAT_EQ(smelter.timeout.get(), 0.75f);
  EXPECT_FLOAT_EQ(bar.progress.get(), 0.25f);
  EXPECT_FLOAT_EQ(bar.speed.get(), 1.0f);

  // 0.75 - 0.5 leaves 0.25, so the run goes on; only the next call takes it to -0.25.
  smelter_step(smelter, grid, bar, 0.5, db, kNow);
  smelter_step(smelter, grid, bar, 0.5, db, kNow);  // below 0: the run ends
  EXPECT_FALSE(smelter.is_processing.get());
  EXPECT_FALSE(bar.started.get().has_value());
  // 7 logs are 2 batches and 1 log left, which keeps the only slot: the ore
  // would find no room, so nothing is smelted away.
  EXPECT_EQ(grid.slots[0].stack->kind(), Log);
  EXPECT_EQ(grid.slots[0].stack->count, 7u);

  struct Case {
    const char* what;
    std::uint64_t logs;
    std::size_t slots;
    std::uint64_t ore, logs_left;
  };
  // Six logs are used up completely, so their slot is free for the 2 * 2 = 4 ore. With seven, the
  // odd log keeps its slot and the ore needs the second one.
  const Case cases[] = {
      {"whole batches in one slot", 6, 1, 4, 0},
      {"a rest beside the ore", 7, 2, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmelterComponent station;
    station.map = smelter.map;
    inventory::Grid box = inventory::new_grid(c.slots);
    box.slots[0].stack = inventory::make_item_stack(db.records.at(Log), c.logs);
    // The first call starts the run and leaves 0.5, the second takes it to -0.1 and smelts.
    smelter_step(station, box, bar, 0.5, db, kNow);
    smelter_step(station, box, bar, 0.6, db, kNow);
    // The items are summed by kind over all slots, so the test does not depend on which slot the
    // ore lands in. Whatever is not ore counts as logs.
    std::uint64_t ore = 0, logs = 0;
    for (const auto& slot : box.slots) {
      if (!slot.stack) continue;
      (slot.stack->kind() == CopperOre ? ore : logs) += slot.stack->count;
    }
    EXPECT_EQ(ore, c.ore);
    EXPECT_EQ(logs, c.logs_left);
  }
}

// A smelter whose target is a crate makes crates, not the logs whose record
// crates borrow.
TEST(Smelter, ACrateTargetIsSmeltedAsACrate) {
  const auto db = items();
  SmelterComponent smelter;
  // items() adds no record for the crate, so the kind of the made stack has to come from the
  // recipe. With a duration of 0 a single call starts and ends the run, and 4 ore give 2 crates.
  smelter.map = {SmelterRecipe{CopperOre, 2, inventory::item::SilverCrate, 1, 0.0f}};
  inventory::Grid grid = inventory::new_grid(2);
  grid.slots[0].stack = inventory::make_item_stack(db.records.at(CopperOre), 4);
  interaction::ProgressBarComponent bar;
  EXPECT_TRUE(smelter_step(smelter, grid, bar, 0.05, db, kNow));
  ASSERT_TRUE(grid.slots[0].stack.has_value());
  EXPECT_EQ(grid.slots[0].stack->kind(), inventory::item::SilverCrate);
  EXPECT_EQ(grid.slots[0].stack->count, 2u);
}

// A recipe of no (or a negative) duration smelts in the tick it starts; the
// bar shows it full and still, and no value is a NaN.
TEST(Smelter, ARunOfNoLengthShowsAFullBarAtRateZero) {
  const auto db = items();
  for (const float timeout : {0.0f, -2.0f}) {
    SCOPED_TRACE(timeout);
    SmelterComponent smelter;
    smelter.map = {SmelterRecipe{Log, 3, CopperOre, 2, timeout}};
    inventory::Grid grid = inventory::new_grid(2);
    grid.slots[0].stack = inventory::make_item_stack(db.records.at(Log), 6);
    interaction::ProgressBarComponent bar;
    EXPECT_TRUE(smelter_step(smelter, grid, bar, 0.05, db, kNow));
    // Progress and rate are quotients by the duration, and 0 / 0 would be a NaN that makes every
    // later comparison with it false.
    EXPECT_FALSE(std::isnan(smelter.timeout.get()));
    EXPECT_FALSE(std::isnan(bar.progress.get()));
    EXPECT_FALSE(std::isnan(bar.speed.get()));
    EXPECT_FALSE(smelter.is_processing.get());
    ASSERT_TRUE(grid.slots[0].stack.has_value());
    EXPECT_EQ(grid.slots[0].stack->kind(), CopperOre);
    EXPECT_EQ(grid.slots[0].stack->count, 4u);
  }
  // While such a run is under way (the tick's time is 0), the bar is full at rate 0.
  SmelterComponent smelter;
  smelter.map = {SmelterRecipe{Log, 3, CopperOre, 2, 0.0f}};
  inventory::Grid grid = inventory::new_grid(1);
  grid.slots[0].stack = inventory::make_item_stack(db.records.at(Log), 3);
  interaction::ProgressBarComponent bar;
  // 0 - 0 is not below 0, so the run has started but not ended, and the call reports no changed
  // item.
  EXPECT_FALSE(smelter_step(smelter, grid, bar, 0.0, db, kNow));
  EXPECT_TRUE(smelter.is_processing.get());
  ASSERT_TRUE(bar.started.get().has_value());
  EXPECT_EQ(bar.progress.get(), 1.0f);
  EXPECT_EQ(bar.speed.get(), 0.0f);
}

// The test edits the slot directly between two steps, without telling the smelter, so the smelter
// has to look at the contents anew in each step.
TEST(Smelter, AChangeOfContentsRestartsOrStopsTheWork) {
  const auto db = items();
  SmelterComponent smelter;
  smelter.map = {SmelterRecipe{Log, 3, CopperOre, 2, 1.0f}};
  inventory::Grid grid = inventory::new_grid(1);
  grid.slots[0].stack = inventory::make_item_stack(db.records.at(Log), 3);
  interaction::ProgressBarComponent bar;
  smelter_step(smelter, grid, bar, 0.5, db, kNow);
  EXPECT_TRUE(smelter.is_processing.get());

  grid.slots[0].stack->count = 2;  // too few for a batch now
  // 0.5 s of the run are left and this call takes only 0.1, so the stop comes from the missing log
  // and not from the end of the time.
  smelter_step(smelter, grid, bar, 0.1, db, kNow);
  EXPECT_FALSE(smelter.is_processing.get());
  EXPECT_FALSE(bar.started.get().has_value());

  grid.slots[0].stack.reset();
  smelter_step(smelter, grid, bar, 0.1, db, kNow);
  // An empty box is told apart from one that merely has too little to smelt: the flag is false
  // while logs lie in it.
  EXPECT_TRUE(smelter.is_empty.get());
}

}  // namespace stations_cases
}  // namespace velmoran::modules::crafting
