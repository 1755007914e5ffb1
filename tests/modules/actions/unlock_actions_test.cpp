// "unlock": its argument record, the unlock event it writes and the one item
// an item unlock hands over.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modules/actions/skeleton.h"
#include "modules/actions/unlock_actions.h"
#include "modules/actions/action_world.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::actions {
namespace unlock_actions_test_cases {

using authentication::Unlockable;
using authentication::UnlockEvent;
using testing::ActionWorld;
using testing::args;
using testing::occurrences;

constexpr inventory::ItemType kScroll = 7;

// A personal sword and a shared log; an axe has no record.
const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    for (const inventory::ItemType kind : {inventory::item::Sword, inventory::item::Log}) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.stack = 20;
      info.personal = kind == inventory::item::Sword;
      d.records.emplace(kind, info);
    }
    return d;
  }();
  return db;
}

struct UnlockWorld : ActionWorld {
  ecs::ReaderId unlocks, adds;

  UnlockWorld() {
    static_cast<ActionHandler<UnlockAction>*>(system.table().find("unlock"))->action().items = &database();
    unlocks = world.fetch_mut<ecs::EventChannel<UnlockEvent>>().register_reader();
    adds = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().register_reader();
  }
  // A signed-in player whose user is cached (or not).
  ecs::Entity player(bool cached) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, authentication::AuthenticationComponent{"vk:7"});
    if (cached) world.fetch_mut<authentication::AuthCache>().users["vk:7"];
    hold(e, kScroll, 2);
    return e;
  }
  std::vector<UnlockEvent> unlocked() {
    const auto read = world.fetch_mut<ecs::EventChannel<UnlockEvent>>().read(unlocks);
    return {read.begin(), read.end()};
  }
  std::vector<inventory::InventoryAddEvent> added() {
    const auto read = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().read(adds);
    return {read.begin(), read.end()};
  }
};

TEST(ActionUnlockArgs, ReadsAnUnlockableInItsSettingsForm) {
  struct Case {
    const char* json;
    std::optional<Unlockable> unlockable;  // none: the value does not read
  };
  const Case cases[] = {
      {R"({"unlockable": {"ty": "Item", "content": "sword"}})", Unlockable{authentication::unlockable::Item{inventory::item::Sword}}},
      {R"([["Skin", 12]])", Unlockable{authentication::unlockable::Skin{12}}},
      {R"({"unlockable": {"ty": "ItemSkin", "content": ["sword", 3]}})",
       Unlockable{authentication::unlockable::ItemSkin{inventory::item::Sword, 3}}},
      {R"({"unlockable": {"ty": "Item", "content": "nosuchitem"}})", std::nullopt},
      {R"({"unlockable": {"ty": "Hat", "content": 1}})", std::nullopt},
      {R"({})", std::nullopt},
      {"7", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = read_action_unlock_args(nlohmann::json::parse(c.json));
    ASSERT_EQ(read.has_value(), c.unlockable.has_value()) << c.json;
    if (c.unlockable) {
      EXPECT_EQ(read->unlockable, *c.unlockable) << c.json;
    }
  }
  EXPECT_NE(read_action_unlock_args(nlohmann::json::parse("7")).error().find("struct ActionUnlockArgs"),
            std::string::npos);
}

// The item goes to the invoker, bound to a known user only when its kind is
// personal, attributed to a known user either way; an unknown user still
// unlocks and gets a plain item.
TEST(UnlockAction, UnlocksForTheInvokerAndHandsOverOneItem) {
  struct Case {
    const char* kind;
    bool cached;
    std::optional<std::string> lock_hash;
    std::optional<std::string> source;
  };
  const Case cases[] = {
      {"sword", true, inventory::owner_tag("vk:7"), "vk:7"},
      {"log", true, std::nullopt, "vk:7"},
      {"sword", false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    UnlockWorld w;
    const ecs::Entity p = w.player(c.cached);
    w.queue(p, "unlock", args(std::string(R"({"unlockable": {"ty": "Item", "content": ")") + c.kind + "\"}}"))
        .active_item = kScroll;
    w.tick();
    const auto unlocked = w.unlocked();
    ASSERT_EQ(unlocked.size(), 1u) << c.kind;
    EXPECT_EQ(unlocked[0].entity, p);
    EXPECT_TRUE(unlocked[0].notify);
    EXPECT_TRUE(unlocked[0].persist);
    const auto added = w.added();
    ASSERT_EQ(added.size(), 1u) << c.kind;
    EXPECT_EQ(added[0].entity, p);
    EXPECT_EQ(added[0].reason, "unlock");
    EXPECT_TRUE(added[0].drop_overflow);
    EXPECT_EQ(added[0].stack.count, 1u);
    EXPECT_EQ(added[0].stack.lock_hash, c.lock_hash) << c.kind << " cached " << c.cached;
    EXPECT_EQ(added[0].stack.source, c.source) << c.kind << " cached " << c.cached;
    EXPECT_EQ(w.held(p), 1u) << "one scroll used";
  }
}

TEST(UnlockAction, OtherKindsOnlyUnlockAndOtherTargetsAndDryRunsDoNothing) {
  UnlockWorld w;
  const ecs::Entity p = w.player(true);
  w.queue(p, "unlock", args(R"({"unlockable": {"ty": "Skin", "content": 12}})")).active_item = kScroll;
  w.tick();
  EXPECT_EQ(w.unlocked().size(), 1u);
  EXPECT_TRUE(w.added().empty()) << "only an item unlock hands over an item";

  w.queue(p, "unlock", args(R"({"unlockable": {"ty": "Skin", "content": 13}})"), ActionTargetPosition{{1.0f, 1.0f}})
      .active_item = kScroll;
  w.tick();
  EXPECT_TRUE(w.unlocked().empty()) << "a position is no target of an unlock";
  EXPECT_EQ(w.held(p), 1u);

  ActionInvocation& dry = w.queue(p, "unlock", args(R"({"unlockable": {"ty": "Skin", "content": 14}})"));
  dry.active_item = kScroll;
  dry.dry_run = true;
  w.tick();
  w.tick();
  EXPECT_TRUE(w.unlocked().empty());
  EXPECT_EQ(w.held(p), 1u) << "a dry run keeps the item";
}

TEST(UnlockAction, AnItemWithoutARecordIsRefusedBeforeTheActiveItemIsUsedAndLoggedOnce) {
  velmoran::testing::MemoryLogCapture log;
  UnlockWorld w;
  const ecs::Entity p = w.player(true);
  for (int i = 0; i < 2; ++i) {
    w.queue(p, "unlock", args(R"({"unlockable": {"ty": "Item", "content": "axe"}})")).active_item = kScroll;
    w.tick();
    EXPECT_EQ(w.pending(p, "unlock"), nullptr) << "the invocation ends";
    EXPECT_EQ(w.held(p), 2u) << "no scroll used";
  }
  EXPECT_TRUE(w.unlocked().empty()) << "nothing unlocked, nothing told";
  EXPECT_TRUE(w.added().empty());
  EXPECT_EQ(occurrences(log.text(), "the items database has no record for Axe"), 1u) << log.text();

  // Unlocks of other kinds and of recorded items go on as before.
  w.queue(p, "unlock", args(R"({"unlockable": {"ty": "Item", "content": "log"}})")).active_item = kScroll;
  w.tick();
  EXPECT_EQ(w.unlocked().size(), 1u);
  EXPECT_EQ(w.held(p), 1u);
}

}  // namespace unlock_actions_test_cases
}  // namespace velmoran::modules::actions
