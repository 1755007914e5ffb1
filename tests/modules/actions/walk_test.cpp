// The native-action walk and the steps every handler takes: energy, unknown
// names, the age of empty entries, argument records and their error log,
// targets, the active item and dry runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "modules/actions/table.h"
#include "support/memory_log_capture.h"
#include "modules/actions/action_world.h"

namespace velmoran::modules::actions {
namespace walk_test_cases {

using testing::ActionWorld;
using testing::args;
using testing::occurrences;

constexpr inventory::ItemType kPotion = 7;
constexpr std::string_view kBadArgs = "Can't deserialize args of action heal";

TEST(NativeActionTable, HoldsTheBuiltActionsInTheTableOrder) {
  const NativeActionTable table = register_native_actions();
  std::size_t next = 0;
  for (const std::string_view name : table.names()) {
    const auto* at = std::find(kNativeActionNames.begin() + next, kNativeActionNames.end(), name);
    ASSERT_NE(at, kNativeActionNames.end()) << name << " is out of order or not an action name";
    next = static_cast<std::size_t>(at - kNativeActionNames.begin()) + 1;
  }
  EXPECT_NE(table.find("heal"), nullptr);
  EXPECT_EQ(table.find("Heal"), nullptr);  // names match exactly
}

TEST(NativeActionTable, EachNameFindsItsOwnHandlerAndNoOtherTextFindsOne) {
  NativeActionTable table = register_native_actions();
  std::vector<const NativeActionHandler*> seen;
  for (const std::string_view name : table.names()) {
    const NativeActionHandler* handler = table.find(name);
    ASSERT_NE(handler, nullptr) << name;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), handler), 0) << name << " shares a handler";
    seen.push_back(handler);
    EXPECT_FALSE(table.add(std::string(name), nullptr)) << name << " added twice";
    EXPECT_EQ(table.find(std::string(name) + "s"), nullptr);
    EXPECT_EQ(table.find(name.substr(0, name.size() - 1)), nullptr);
  }
  for (const std::string_view text : {"", "healheal", "hea", "buff_", "unlocks", "aoebuff"}) {
    EXPECT_EQ(table.find(text), nullptr) << text;
  }
}

// One entity's invocations, some finishing and some staying, and an old empty
// entry removed in the same walk: every invocation is offered exactly once.
TEST(NativeActionWalk, EveryPendingInvocationRunsOncePerWalk) {
  velmoran::testing::MemoryLogCapture log;
  ActionWorld w;
  const ecs::Entity gone = w.world.create_entity();
  w.invocations().entities[gone].created_at = w.now - std::chrono::seconds(61);
  const ecs::Entity e = w.with_health(50.0f);
  w.place(e, {10.0f, 10.0f});
  w.queue(e, "heal", args(R"({"heal": 10})"));
  w.queue(e, "nosuchaction", nullptr);
  w.queue(e, "damage", args(R"({"damage": 5})"), ActionTargetEntities{{e}}).energy = 0;
  for (const std::string_view kept : {"spawn", "buff"}) {
    ActionInvocation& call =
        w.queue(e, kept, args(kept == "spawn" ? R"({"ty": "pig", "count": 1})" : R"({"buff": "speed"})"));
    call.dry_run = true;
    call.energy = 3;
  }
  w.queue(e, "aoe_buff", args(R"({"buff": "speed", "radius": 5})"));  // no id: nothing to buff, it ends
  w.tick();
  EXPECT_FALSE(w.invocations().entities.contains(gone));
  EXPECT_EQ(w.health(e), 60.0f);
  EXPECT_EQ(occurrences(log.text(), "Unknown action: nosuchaction"), 1u);
  EXPECT_EQ(w.pending(e, "heal"), nullptr);
  EXPECT_EQ(w.pending(e, "damage"), nullptr);
  EXPECT_EQ(w.pending(e, "aoe_buff"), nullptr);
  EXPECT_EQ(w.invocations().entities.at(e).invocations.size(), 2u);
  for (const int left : {2, 1}) {
    for (const std::string_view kept : {"spawn", "buff"}) {
      ASSERT_NE(w.pending(e, kept), nullptr) << kept;
      EXPECT_EQ(w.pending(e, kept)->energy, left) << kept;
    }
    w.tick();
  }
  EXPECT_EQ(w.health(e), 60.0f);
}

TEST(NativeActionWalk, EnergyUnknownNamesAndLetterCase) {
  velmoran::testing::MemoryLogCapture log;
  ActionWorld w;
  const ecs::Entity e = w.with_health(50.0f);
  w.queue(e, "heal", args(R"({"heal": 10})")).energy = 0;
  w.queue(e, "Heal", args(R"({"heal": 10})"));
  w.queue(e, "nosuchaction", nullptr).energy = 0;
  w.tick();
  EXPECT_EQ(w.health(e), 50.0f);  // energy 0: removed without a call
  EXPECT_TRUE(w.invocations().entities.at(e).invocations.empty());
  EXPECT_EQ(occurrences(log.text(), "[ACTIONS] Unknown action: Heal"), 1u);
  EXPECT_EQ(occurrences(log.text(), "Unknown action: nosuchaction"), 0u);  // energy 0: no message
}

TEST(NativeActionWalk, AKeptInvocationRunsAsOftenAsItsEnergy) {
  ActionWorld w;
  const ecs::Entity e = w.with_health(50.0f);
  ActionInvocation& call = w.queue(e, "heal", args(R"({"heal": 10})"));
  call.dry_run = true;  // a passing dry run keeps the invocation
  call.energy = 3;
  for (int left = 2; left >= 0; --left) {
    w.tick();
    ASSERT_NE(w.pending(e, "heal"), nullptr);
    EXPECT_EQ(w.pending(e, "heal")->energy, left);
  }
  w.tick();  // spent: removed without a call
  EXPECT_EQ(w.pending(e, "heal"), nullptr);
  EXPECT_EQ(w.health(e), 50.0f);
}

TEST(NativeActionWalk, EmptyEntriesLiveSixtySecondsFromTheirCreation) {
  ActionWorld w;
  const ecs::Entity e = w.world.create_entity();
  EntityInvocations& entry = w.invocations().entities[e];
  entry.created_at = w.now;
  w.now += std::chrono::seconds(60);
  w.tick();
  EXPECT_TRUE(w.invocations().entities.contains(e)) << "exactly 60 s is still young";
  w.now += std::chrono::nanoseconds(1);
  w.tick();
  EXPECT_FALSE(w.invocations().entities.contains(e));
}

TEST(NativeActionWalk, AnEntryEmptiedByAWalkStaysUntilItIsOld) {
  ActionWorld w;
  const ecs::Entity e = w.with_health(50.0f);
  w.queue(e, "heal", args(R"({"heal": 10})"));
  w.tick();
  EXPECT_EQ(w.health(e), 60.0f);
  ASSERT_TRUE(w.invocations().entities.contains(e));
  w.now += std::chrono::seconds(61);
  w.tick();
  EXPECT_FALSE(w.invocations().entities.contains(e));
}

// The error log of a bad argument value: once per distinct text, and a later
// success does not forget the text logged last.
TEST(ActionArguments, ErrorTextsAreLoggedOncePerDistinctText) {
  velmoran::testing::MemoryLogCapture log;
  ActionWorld w;
  const ecs::Entity e = w.with_health(50.0f);
  const auto bad = args("5");
  const auto other = args(R"({"heal": "much"})");
  const auto lines = [&] { return occurrences(log.text(), kBadArgs); };

  for (int i = 0; i < 10; ++i) {
    w.queue(e, "heal", bad);
    w.tick();
    ASSERT_EQ(w.pending(e, "heal"), nullptr) << "a bad value ends its invocation";
  }
  EXPECT_EQ(lines(), 1u);
  EXPECT_TRUE(log.contains(
      "Can't deserialize args of action heal, args: 5, err: invalid type: integer `5`, expected struct ActionHealArgs"));
  w.queue(e, "heal", other);
  w.tick();
  EXPECT_EQ(lines(), 2u);
  w.queue(e, "heal", bad);
  w.tick();
  EXPECT_EQ(lines(), 3u);
  w.queue(e, "heal", args(R"({"heal": 1})"));
  w.tick();
  EXPECT_EQ(w.health(e), 51.0f);
  w.queue(e, "heal", bad);
  w.tick();
  EXPECT_EQ(lines(), 3u) << "the last text, again after a success";
  EXPECT_EQ(w.health(e), 51.0f);
}

TEST(ActionArguments, ABadValueNeverRunsWithAnotherInvocationsRecord) {
  ActionWorld w;
  const ecs::Entity first = w.with_health(50.0f);
  const ecs::Entity second = w.with_health(50.0f);
  w.queue(first, "heal", args(R"({"heal": 20})"));
  w.tick();
  EXPECT_EQ(w.health(first), 70.0f);
  ActionInvocation& bad = w.queue(second, "heal", args("[\"x\"]"));
  bad.args_changed = false;
  w.tick();
  EXPECT_EQ(w.health(second), 50.0f);
  EXPECT_EQ(w.pending(second, "heal"), nullptr);
  // Two values read apart, each with its own record.
  w.queue(first, "heal", args(R"({"heal": 5})")).args_changed = false;
  w.queue(second, "heal", args(R"({"heal": 7})")).args_changed = false;
  w.tick();
  EXPECT_EQ(w.health(first), 75.0f);
  EXPECT_EQ(w.health(second), 57.0f);
}

TEST(ActionTargets, AnUnsupportedTargetEndsTheInvocationLoggedOncePerKind) {
  velmoran::testing::MemoryLogCapture log;
  ActionWorld w;
  const ecs::Entity e = w.with_health(50.0f);
  w.hold(e, kPotion, 3);
  const std::array<ActionTarget, 3> refused = {ActionTargetPosition{{1.0f, 2.0f}}, ActionTargetPosition{{3.0f, 4.0f}},
                                               ActionTargetEntities{{e}}};
  for (const ActionTarget& target : refused) {
    w.queue(e, "heal", args(R"({"heal": 10})"), target).active_item = kPotion;
    w.tick();
    EXPECT_EQ(w.pending(e, "heal"), nullptr);
  }
  EXPECT_EQ(w.health(e), 50.0f);
  EXPECT_EQ(w.held(e), 3u) << "nothing consumed";
  EXPECT_EQ(occurrences(log.text(), "err: a target of kind Position is not supported"), 1u);
  EXPECT_EQ(occurrences(log.text(), "err: a target of kind Entities is not supported"), 1u);
  EXPECT_TRUE(log.contains("[NativeAction] action: heal, invocation: ActionInvocation { args: {\"heal\":10}"));
}

// The item use's cycle: dry runs while the use winds up, then one run that
// consumes the item and heals.
TEST(ActiveItem, DryRunsConsumeNothingAndTheRealRunOneItem) {
  struct Case {
    std::uint64_t stack;
    std::uint64_t left;
  };
  for (const Case c : {Case{2, 1}, Case{1, 0}}) {
    ActionWorld w;
    const ecs::Entity e = w.with_health(50.0f);
    w.hold(e, kPotion, c.stack);
    ActionInvocation& call = w.queue(e, "heal", args(R"({"heal": 10})"));
    call.active_item = kPotion;
    call.dry_run = true;
    call.energy = 2;
    for (int i = 0; i < 3; ++i) {
      w.pending(e, "heal")->energy += 1;  // the use keeps it alive
      w.tick();
      ASSERT_NE(w.pending(e, "heal"), nullptr);
    }
    EXPECT_EQ(w.held(e), c.stack);
    EXPECT_EQ(w.health(e), 50.0f);
    w.pending(e, "heal")->dry_run = false;
    w.tick();
    EXPECT_EQ(w.pending(e, "heal"), nullptr);
    EXPECT_EQ(w.health(e), 60.0f);
    EXPECT_EQ(w.held(e), c.left);
    EXPECT_TRUE(w.world.get<inventory::InventoryComponent>(e)->grid.slots[0].is_dirty);
  }
}

TEST(ActiveItem, AMissingOrOtherItemEndsTheInvocation) {
  ActionWorld w;
  const ecs::Entity other_item = w.with_health(50.0f);
  w.hold(other_item, kPotion + 1, 1);
  const ecs::Entity no_inventory = w.with_health(50.0f);
  const ecs::Entity no_item_needed = w.with_health(50.0f);
  w.queue(other_item, "heal", args(R"({"heal": 10})")).active_item = kPotion;
  w.queue(no_inventory, "heal", args(R"({"heal": 10})")).active_item = kPotion;
  w.queue(no_item_needed, "heal", args(R"({"heal": 10})"));
  w.tick();
  EXPECT_EQ(w.health(other_item), 50.0f);
  EXPECT_EQ(w.held(other_item), 1u);
  EXPECT_EQ(w.health(no_inventory), 50.0f);
  EXPECT_EQ(w.health(no_item_needed), 60.0f);
  EXPECT_EQ(w.pending(other_item, "heal"), nullptr);
  EXPECT_EQ(w.pending(no_inventory, "heal"), nullptr);
}

}  // namespace walk_test_cases
}  // namespace velmoran::modules::actions
