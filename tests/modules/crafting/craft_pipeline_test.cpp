// The craft pipeline from the client's request to its answer: what the input
// stage drops, which check answers with which reason, and what a craft gives.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/crafting/pipeline.h"
#include "modules/crafting/systems/craft.h"
#include "modules/crafting/systems/craft_checks.h"
#include "modules/crafting/systems/craft_input.h"
#include "modules/crafting/pipeline_world.h"
#include "modules/crafting/settings.h"
#include "modules/network/protos/craft.msg.h"

namespace velmoran::modules::crafting {
namespace craft_pipeline_cases {

using inventory::item::Log;
using inventory::item::Rock;
using inventory::item::Sword;
using testing::PipelineWorld;

// Checks nothing, so a test can hand the input stage a count or item number out of range. The id
// comes back in the answer and tells two requests apart.
protos::InputCraftRequest craft_request(std::int32_t id, std::uint32_t item_type, std::uint32_t count) {
  protos::InputCraftRequest m;
  m.id = id;
  m.item_type = item_type;
  m.count = count;
  return m;
}

// Adds a sword for 10 logs and 2 rocks, and logs for nothing, to the empty base world. The stack
// limits, 1 and 100, let the limit stage work out how many crafts fit. Rock has no record here
// because give builds its own when it fills a slot.
struct CraftWorld : PipelineWorld {
  CraftWorld() {
    items.records[Sword] = testing::item_record(Sword, 1);
    items.records[Log] = testing::item_record(Log, 100);
    Recipe sword;
    sword.items = {{Log, 10}, {Rock, 2}};
    world.fetch_mut<Recipes>().recipes[Sword] = sword;
    Recipe logs;  // one craft gives 5 logs out of nothing
    logs.count = 5;
    world.fetch_mut<Recipes>().recipes[Log] = logs;
  }

  // One tick of the whole pipeline.
  void tick() {
    // The order matters. Input moves a request from the inbox into CraftComponent, the checks
    // answer and take out what they refuse, the limit stage lowers the count to what fits, and
    // CraftSystem takes the ingredients, announces the items and answers.
    CraftSystemNetworkInput{}.run(world);
    pipeline::run_all_checks<CraftPipeline>(world);
    CraftSystemLimitByInventoryPlaces(items).run(world);
    CraftSystem(0, items).run(world);
  }
};

// The player holds no ingredients, so even the accepted count of 1000 ends in a refusal. That is
// enough here: an answer of either kind shows that the request got past the input stage.
TEST(CraftPipeline, InputDropsOutOfRangeRequestsWithoutAnAnswer) {
  struct Case {
    const char* what;
    std::uint32_t item_type;
    std::uint32_t count;
    bool answered;
  };
  const Case cases[] = {
      {"count 1000 is taken", Sword, 1000, true},
      {"count 1001 is dropped", Sword, 1001, false},
      {"count 0 is dropped: the client is kicked, not answered", Sword, 0, false},
      {"27 names no item", 27, 1, false},
      {"345 names no item", 345, 1, false},
      {"a huge number names no item", 70000, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CraftWorld w;
    const ecs::Entity p = w.player();
    w.receive(p, craft_request(1, c.item_type, c.count));
    w.tick();
    EXPECT_EQ(w.answers<protos::CraftResponse>(p).size(), c.answered ? 1u : 0u);
  }
}

TEST(CraftPipeline, OnlyTheFirstRequestOfATickIsTaken) {
  CraftWorld w;
  const ecs::Entity p = w.player();
  w.receive(p, craft_request(7, 1001, 1));  // the first, dropped: the second is not looked at
  w.receive(p, craft_request(8, Sword, 1));
  w.tick();
  EXPECT_TRUE(w.answers<protos::CraftResponse>(p).empty());

  // Makes request 9 the first message of the second tick, whatever the first tick left in the
  // inbox. Logs cost nothing, so either request would succeed by itself; the single answer shows
  // that the later one was ignored.
  w.clear_inbox(p);
  w.receive(p, craft_request(9, Log, 1));
  w.receive(p, craft_request(10, Log, 1));
  w.tick();
  const auto answers = w.answers<protos::CraftResponse>(p);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].id, 9);
}

// Reason 2 means no recipe, 3 an event that is not running, 0 too low a level, 1 a recipe not
// unlocked or ingredients missing, and 4 goes with a successful craft. The level case holds no
// ingredients either and still expects 0, so the level refusal has to win over the ingredients' 1.
TEST(CraftPipeline, EachCheckAnswersWithItsReason) {
  struct Case {
    const char* what;
    void (*arrange)(CraftWorld& w, ecs::Entity p);
    bool flag;
    std::uint32_t reason;
  };
  const Case cases[] = {
      {"no recipe", [](CraftWorld& w, ecs::Entity) { w.world.fetch_mut<Recipes>().recipes.erase(Sword); }, false, 2},
      {"event not running",
       [](CraftWorld& w, ecs::Entity p) {
         // The ingredients are handed over here so that the event is the one thing at fault.
         w.world.fetch_mut<Recipes>().recipes[Sword].event = "halloween";
         w.give(p, 10, Log, 10);
         w.give(p, 11, Rock, 2);
       },
       false, 3},
      {"level too low", [](CraftWorld& w, ecs::Entity) { w.world.fetch_mut<Recipes>().recipes[Sword].level = 2; },
       false, 0},
      {"not unlocked, not signed in",
       [](CraftWorld& w, ecs::Entity) { w.world.fetch_mut<Recipes>().recipes[Sword].unlock = true; }, false, 1},
      {"not unlocked by the account",
       [](CraftWorld& w, ecs::Entity p) {
         w.world.fetch_mut<Recipes>().recipes[Sword].unlock = true;
         // sign_in returns the cached user itself, so this assignment changes what the unlock
         // check reads. The account has Log unlocked, not Sword.
         w.sign_in(p, "u1").unlocked_recipes = {Log};
       },
       false, 1},
      {"ingredients missing", [](CraftWorld& w, ecs::Entity p) { w.give(p, 10, Log, 10); }, false, 1},
      {"unlocked and paid",
       [](CraftWorld& w, ecs::Entity p) {
         w.world.fetch_mut<Recipes>().recipes[Sword].unlock = true;
         w.sign_in(p, "u1").unlocked_recipes = {Sword};
         // The 10 logs lie in two slots, 6 and 4, so the ingredients check has to add up the slots
         // that hold one kind.
         w.give(p, 10, Log, 6);
         w.give(p, 12, Log, 4);
         w.give(p, 11, Rock, 2);
       },
       true, 4},
      {"level and event in order",
       [](CraftWorld& w, ecs::Entity p) {
         // Level 1 equals the level player() gives by default, so the required level itself is
         // enough. The event is matched by its kind, Christmas, against the recipe's lower-case
         // name; the key e-17 under which it runs plays no part.
         auto& recipe = w.world.fetch_mut<Recipes>().recipes[Sword];
         recipe.level = 1;
         recipe.event = "christmas";
         gameevents::GameEvent running;
         running.kind.type = gamemode::GameEventKind::Type::Christmas;
         w.world.fetch_mut<gameevents::EventManager>().active["e-17"] = running;
         w.give(p, 10, Log, 10);
         w.give(p, 11, Rock, 2);
       },
       true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CraftWorld w;
    const ecs::Entity p = w.player();
    c.arrange(w, p);
    w.receive(p, craft_request(-5, Sword, 1));
    w.tick();
    const auto answers = w.answers<protos::CraftResponse>(p);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, -5);
    EXPECT_EQ(answers[0].flag, c.flag);
    EXPECT_EQ(answers[0].reason, c.reason);
    // Refused or crafted, the request must leave the component, or the next tick would work on it
    // again.
    EXPECT_TRUE(w.world.get<CraftComponent>(p)->requests.empty());
  }
}

// Two swords cost 20 logs and 4 rocks, so 25 logs become 5 and the rocks are used up. An emptied
// slot holds no stack, not a stack of 0. The swords themselves leave CraftSystem as an
// InventoryAddEvent.
TEST(CraftPipeline, ACraftTakesTheIngredientsAndGivesTheItems) {
  CraftWorld w;
  const ecs::Entity p = w.player();
  w.give(p, 10, Log, 25);
  w.give(p, 11, Rock, 4);
  w.receive(p, craft_request(3, Sword, 2));
  w.tick();
  EXPECT_EQ(w.inventory(p).grid.slots[10].stack->count, 5u);
  EXPECT_FALSE(w.inventory(p).grid.slots[11].stack.has_value());
  EXPECT_TRUE(w.inventory(p).grid.slots[10].is_dirty);
  const auto adds = w.adds();
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].reason, "craft");
  EXPECT_EQ(adds[0].entity, p);
  EXPECT_EQ(adds[0].stack.kind(), Sword);
  EXPECT_EQ(adds[0].stack.count, 2u);
}

// A recipe naming logs twice, as the settings hold it, asks for both lines.
TEST(CraftPipeline, ARecipeNamingAnIngredientTwiceAsksForTheSum) {
  struct Case {
    std::uint64_t logs;
    bool crafted;
    std::uint64_t left;
  };
  // The two lines ask for 10 + 10 = 20 logs. With 10 logs each line would pass if tested alone, so
  // the first case needs the sum to be refused, and its logs must stay untouched.
  const Case cases[] = {{10, false, 10}, {20, true, 0}, {25, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logs);
    CraftWorld w;
    auto read = read_recipes_configuration(Config::from_json_text(R"({"craft": {"sword": {"items": [
        {"item": "log", "count": 10}, {"item": "log", "count": 10}]}}})").value());
    ASSERT_TRUE(read.has_value()) << read.error();
    w.world.insert_resource(std::move(*read));
    const ecs::Entity p = w.player();
    w.give(p, 10, Log, c.logs);
    w.receive(p, craft_request(1, Sword, 1));
    w.tick();
    const auto answers = w.answers<protos::CraftResponse>(p);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].flag, c.crafted);
    EXPECT_EQ(answers[0].reason, c.crafted ? 4u : 1u);
    EXPECT_EQ(w.adds().size(), c.crafted ? 1u : 0u);
    const auto& left = w.inventory(p).grid.slots[10].stack;
    EXPECT_EQ(left ? left->count : 0u, c.left);
  }
}

// Crates and keys borrow the record of logs but are crafted as themselves,
// and do not join the logs a player holds.
TEST(CraftPipeline, ACrateOrKeyIsCraftedAsItself) {
  for (const inventory::ItemType kind : {inventory::item::GoldenCrate, inventory::item::BronzeKey}) {
    SCOPED_TRACE(static_cast<int>(kind));
    CraftWorld w;
    w.world.fetch_mut<Recipes>().recipes[kind] = Recipe{};
    const ecs::Entity p = w.player();
    w.receive(p, craft_request(1, kind, 2));
    w.tick();
    const auto adds = w.adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].stack.kind(), kind);
    EXPECT_EQ(adds[0].stack.count, 2u);
  }
}

// The crafter is the items' maker; a personal kind is bound to it.
TEST(CraftPipeline, CraftedItemsCarryTheirMakerAndPersonalOnesAreBound) {
  struct Case {
    const char* what;
    bool personal;
    bool signed_in;
    std::optional<std::string> lock_hash, source;
  };
  // Both marks come from the user id: source is the id itself, and lock_hash is owner_tag of it,
  // set for personal kinds alone. Without a sign-in there is no id, so even a personal item stays
  // unbound.
  const Case cases[] = {
      {"personal", true, true, inventory::owner_tag("user-7"), "user-7"},
      {"not personal", false, true, std::nullopt, "user-7"},
      {"personal, no user id", true, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CraftWorld w;
    w.items.records[Log].personal = c.personal;
    const ecs::Entity p = w.player();
    if (c.signed_in) w.sign_in(p, "user-7");
    w.receive(p, craft_request(1, Log, 1));
    w.tick();
    const auto adds = w.adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].stack.lock_hash, c.lock_hash);
    EXPECT_EQ(adds[0].stack.source, c.source);
  }
}

TEST(CraftPipeline, TheCountIsLoweredToWhatFitsButNeverBelowOne) {
  struct Case {
    const char* what;
    std::size_t free_slots;
    std::uint32_t count;
    std::uint64_t made;
  };
  // Logs stack by 100, one craft makes 5: each free slot takes 20 crafts.
  const Case cases[] = {
      {"all fits", 45, 30, 150},
      {"one free slot", 1, 30, 100},
      {"no room at all: one craft, dropped at the feet", 0, 30, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CraftWorld w;
    const ecs::Entity p = w.player();
    // A rock in each slot from free_slots up leaves exactly the slots below it free, since logs
    // cannot join rocks. With one free slot, 100 / 5 = 20 of the 30 crafts fit and make 100 logs;
    // with none, the count stays at 1 and makes 5.
    for (std::size_t slot = c.free_slots; slot < inventory::kPlayerGridSlots; ++slot) w.give(p, slot, Rock, 1);
    w.receive(p, craft_request(1, Log, c.count));
    w.tick();
    const auto adds = w.adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].stack.count, c.made);
    EXPECT_TRUE(adds[0].drop_overflow);
    ASSERT_EQ(w.answers<protos::CraftResponse>(p).size(), 1u);
  }
}

TEST(CraftPipeline, AnalyticsSamplingSendsNothingForNOfZeroOrBelow) {
  for (const std::int32_t n : {0, -3}) {
    SCOPED_TRACE(n);
    CraftWorld w;
    const ecs::Entity p = w.player();
    for (int i = 0; i < 20; ++i) {
      w.clear_inbox(p);
      w.receive(p, craft_request(i, Log, 1));
      CraftSystemNetworkInput{}.run(w.world);
      pipeline::run_all_checks<CraftPipeline>(w.world);
      CraftSystem(n, w.items).run(w.world);
    }
    EXPECT_TRUE(w.analytics().empty());
  }
  // With n at 1 the one craft must be reported, and the item goes out under its settings name,
  // log, not its number.
  CraftWorld w;
  const ecs::Entity p = w.player();
  w.receive(p, craft_request(1, Log, 1));
  CraftSystemNetworkInput{}.run(w.world);
  pipeline::run_all_checks<CraftPipeline>(w.world);
  CraftSystem(1, w.items).run(w.world);
  const auto events = w.analytics();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "player_craft");
  EXPECT_EQ(events[0].properties.at("item_type"), "log");
}

TEST(CraftPipeline, EveryNSendComesFromTheSettings) {
  struct Case {
    const char* json;
    std::int32_t expected;
  };
  // A setting that is absent, of the wrong type or too large reads as 0, which switches sampling
  // off, and nothing fails. 5000000000 is beyond 2147483647, the largest std::int32_t, and must
  // not be cut down to some other rate.
  const Case cases[] = {
      {R"({"analytics": {"every_n_craft_send": 10}})", 10},
      {R"({})", 0},
      {R"({"analytics": {"every_n_craft_send": "often"}})", 0},
      {R"({"analytics": {"every_n_craft_send": 5000000000}})", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(CraftSystem(Config::from_json_text(c.json).value()).every_n_send(), c.expected);
  }
}

}  // namespace craft_pipeline_cases
}  // namespace velmoran::modules::crafting
