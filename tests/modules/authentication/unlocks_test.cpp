// Unlocks: the settings form of `Unlockable`, the "unlocked" entries and
// their errors, rank levels turned into unlocks, and the unlocks applied to
// the cached account, told to the clients and stored.
#include <gtest/gtest.h>

#include "modules/authentication/progression_world.h"
#include "modules/authentication/systems/unlocked.h"
#include "modules/authentication/systems/unlocked_handler.h"
#include "modules/authentication/unlocked_config.h"

namespace velmoran::modules::authentication {
namespace unlock_cases {

using testing::ProgressionWorld;

inventory::ItemType item(const char* name) { return *inventory::parse_item_type(name); }
entities::EntityType building(const char* name) { return *entities::parse_entity_type(name); }

TEST(UnlockableSetting, ReadsTheTaggedFormsAndRefusesTheRest) {
  struct Case {
    const char* json;
    std::optional<Unlockable> expected;
  };
  const std::vector<Case> cases = {
      {R"({"ty": "Skin", "content": 7})", Unlockable{unlockable::Skin{7}}},
      {R"({"content": -5, "ty": "Skin"})", Unlockable{unlockable::Skin{-5}}},
      {R"({"ty": "ItemSkin", "content": ["sword", 3]})", Unlockable{unlockable::ItemSkin{item("sword"), 3}}},
      {R"({"ty": 3, "content": ["Sword", 3]})", Unlockable{unlockable::ItemSkin{item("sword"), 3}}},
      {R"(["Item", "sword"])", Unlockable{unlockable::Item{item("sword")}}},
      {R"({"ty": 1, "content": "woodwall"})", Unlockable{unlockable::Building{building("woodwall")}}},
      {R"({"ty": "itemskin", "content": ["sword", 3]})", std::nullopt},
      {R"({"ty": 4, "content": 1})", std::nullopt},
      {R"({"ty": -1, "content": 1})", std::nullopt},
      {R"({"ty": "Skin", "content": 4294967295})", std::nullopt},
      {R"({"ty": "Skin", "content": 2147483648})", std::nullopt},
      {R"({"ty": "Skin", "content": 1.5})", std::nullopt},
      {R"({"ty": "ItemSkin", "content": ["sword"]})", std::nullopt},
      {R"({"ty": "ItemSkin", "content": ["sword", 3, 4]})", std::nullopt},
      {R"({"ty": "Item", "content": "nosuchitem"})", std::nullopt},
      {R"({"ty": "Building", "content": "nosuchkind"})", std::nullopt},
      {R"({"ty": "Skin"})", std::nullopt},
      {R"(["Skin"])", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto read = parse_unlockable(c.json);
    EXPECT_EQ(read.has_value(), c.expected.has_value()) << c.json;
    if (read && c.expected) { EXPECT_EQ(*read, *c.expected) << c.json; }
  }
  auto config = Config::from_json_text(R"({"reward": {"unlock": {"ty": "Skin", "content": 12}}})");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(read_unlockable(*config, "reward.unlock").value(), Unlockable{unlockable::Skin{12}});
  const auto missing = read_unlockable(*config, "reward.other");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("reward.other"), std::string::npos);
}

TEST(UnlockedSettings, ReadsEntriesByRankLevelAndNamesTheKeyOfABadOne) {
  auto good = Config::from_json_text(R"({"unlocked": {
      "a": {"ty": 5, "craft": ["sword", "Axe"], "buildings": ["woodwall"]},
      "b": {"ty": 0, "craft": [], "buildings": []},
      "c": {"ty": 5, "craft": ["sword"], "buildings": []}}})");
  ASSERT_TRUE(good.has_value());
  const auto table = load_unlocked_config(*good);
  ASSERT_TRUE(table.has_value()) << table.error();
  ASSERT_EQ(table->entries.size(), 2u);
  EXPECT_EQ(table->entries.at(5).craft, (std::vector<inventory::ItemType>{item("sword")})) << "the later entry stays";
  EXPECT_TRUE(table->entries.at(0).buildings.empty());
  EXPECT_TRUE(load_unlocked_config(*Config::from_json_text(R"({"unlocked": {}})")).has_value());

  struct Case {
    const char* json;
    const char* key;
  };
  const std::vector<Case> bad = {
      {R"({})", "unlocked"},
      {R"({"unlocked": {"x": {"craft": [], "buildings": []}}})", "unlocked.x.ty"},
      {R"({"unlocked": {"x": {"ty": 1, "buildings": []}}})", "unlocked.x.craft"},
      {R"({"unlocked": {"x": {"ty": 1, "craft": []}}})", "unlocked.x.buildings"},
      {R"({"unlocked": {"x": {"ty": 1, "craft": ["nosuchitem"], "buildings": []}}})", "unlocked.x.craft"},
      {R"({"unlocked": {"x": {"ty": 1, "craft": [], "buildings": ["nosuchkind"]}}})", "unlocked.x.buildings"},
      {R"({"unlocked": {"x": {"ty": -1, "craft": [], "buildings": []}}})", "unlocked.x.ty"},
      {R"({"unlocked": {"x": {"ty": 2147483648, "craft": [], "buildings": []}}})", "unlocked.x.ty"},
      {R"({"unlocked": {"x": {"ty": 1, "craft": "sword", "buildings": []}}})", "unlocked.x.craft"},
  };
  for (const auto& c : bad) {
    auto config = Config::from_json_text(c.json);
    ASSERT_TRUE(config.has_value()) << c.json;
    const auto read = load_unlocked_config(*config);
    ASSERT_FALSE(read.has_value()) << c.json;
    EXPECT_NE(read.error().find(c.key), std::string::npos) << c.json << " -> " << read.error();
  }
}

struct UnlockWorld : ProgressionWorld {
  RankUnlockedRecipesSystem recipes;
  RankUnlockedHandlerSystem handler;
  ecs::Entity a, b;

  explicit UnlockWorld(std::size_t capacity = 64) : ProgressionWorld(capacity) {
    auto& entries = world.fetch_mut<UnlockedRecipesConfiguration>().entries;
    entries[0] = UnlockedEntry{{item("axe")}, {}, 0};
    entries[3] = UnlockedEntry{{}, {building("woodwall")}, 3};
    entries[5] = UnlockedEntry{{item("sword"), item("bow")}, {building("rockwall")}, 5};
    const auto data = account("guest:u");
    a = sign_in(data);
    b = sign_in(data);
    // The systems read from here on.
    recipes.setup(world);
    handler.setup(world);
  }
  void tick() {
    recipes.run(world);
    handler.run(world);
  }
  CachedUser& u() { return user("guest:u"); }
  template <class E>
  void write(E event) {
    world.fetch_mut<ecs::EventChannel<E>>().write(event);
  }
};

TEST(RankUnlocks, AReachedLevelUnlocksItsEntryAsNews) {
  UnlockWorld w;
  w.write(UnlockedRecipesEvent{w.a, 5});
  w.write(UnlockedRecipesEvent{w.a, 4});  // no entry
  w.tick();
  for (const ecs::Entity e : {w.a, w.b}) {
    const auto& out = w.net(e).outgoing;
    ASSERT_EQ(out.size(), 3u);
    const auto* first = out[0].as<protos::UnlockItems>();
    const auto* second = out[1].as<protos::UnlockItems>();
    const auto* third = out[2].as<protos::UnlockBuildings>();
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->items, (std::vector<std::int32_t>{std::int32_t(item("sword"))}));
    EXPECT_EQ(second->items, (std::vector<std::int32_t>{std::int32_t(item("bow"))}));
    EXPECT_TRUE(first->is_notify && second->is_notify && third->is_notify);
  }
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(std::get<request::UnlockRecipe>(sent[0]).uid, "guest:u");
  EXPECT_EQ(std::get<request::UnlockRecipe>(sent[0]).session_token, "token-guest:u");
  EXPECT_EQ(std::get<request::UnlockBuilding>(sent[2]).building, std::uint32_t(building("rockwall")));
  auto recipes = w.u().data.unlocked_recipes;
  EXPECT_TRUE(std::is_sorted(recipes.begin(), recipes.end()));
  EXPECT_EQ(recipes.size(), 2u);
}

TEST(RankUnlocks, ALoginReplaysEveryEntryUpToItsRankQuietly) {
  struct Case {
    std::int32_t rank;
    std::size_t unlocks;
  };
  for (const Case& c : {Case{-1, 0}, Case{0, 1}, Case{3, 2}, Case{4, 2}, Case{2147483647, 5}}) {
    UnlockWorld w;
    w.write(CheckUnlockedRecipesEvent{w.a, c.rank});
    w.tick();
    const auto unlocks = w.unlocks();
    ASSERT_EQ(unlocks.size(), c.unlocks) << c.rank;
    for (const auto& unlock : unlocks) {
      EXPECT_FALSE(unlock.notify);
      EXPECT_TRUE(unlock.persist);
    }
    EXPECT_EQ(w.sent().size(), c.unlocks) << c.rank;
  }

  // Replayed twice: the account lists stay without duplicates, the messages
  // and store requests still go (the store writes nothing for a known one).
  UnlockWorld w;
  w.write(CheckUnlockedRecipesEvent{w.a, 5});
  w.tick();
  const auto once = w.u().data;
  w.write(CheckUnlockedRecipesEvent{w.a, 5});
  w.tick();
  EXPECT_EQ(w.u().data.unlocked_recipes, once.unlocked_recipes);
  EXPECT_EQ(w.u().data.unlocked_buildings, once.unlocked_buildings);
  EXPECT_EQ(w.sent().size(), 10u);
  EXPECT_EQ(w.net(w.a).outgoing.size(), 10u);
}

TEST(RankUnlocks, SkinsAndItemSkinsSendTheWholeList) {
  UnlockWorld w;
  w.u().data.unlocked_skins = {9, 2};  // as a store might hand it over
  w.write(UnlockEvent{unlockable::Skin{4}, w.a, true, false});
  w.write(UnlockEvent{unlockable::ItemSkin{item("sword"), 3}, w.a, true, true});
  w.write(UnlockEvent{unlockable::Skin{4}, ecs::Entity{999, 0}, true, true});  // nobody's
  w.tick();
  EXPECT_EQ(w.u().data.unlocked_skins, (std::vector<std::int32_t>{2, 4, 9}));
  EXPECT_EQ(w.u().data.unlocked_item_skins.at(std::int32_t(item("sword"))), (std::vector<std::int32_t>{3}));
  const auto skins = w.outgoing<protos::UnlockSkins>(w.b);
  ASSERT_EQ(skins.size(), 1u);
  EXPECT_EQ(skins[0]->skins, (std::vector<std::int32_t>{2, 4, 9}));
  const auto item_skins = w.outgoing<protos::UnlockItemSkins>(w.b);
  ASSERT_EQ(item_skins.size(), 1u);
  ASSERT_EQ(item_skins[0]->items.size(), 1u);
  EXPECT_EQ(item_skins[0]->items[0].skins, (std::vector<std::int32_t>{3}));
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u) << "only the persisted unlock is stored";
  EXPECT_TRUE(std::holds_alternative<request::UnlockItemSkin>(sent[0]));
}

TEST(RankUnlocks, AFullQueueKeepsTheUnlocksInOrderForTheNextTick) {
  UnlockWorld w(2);
  ASSERT_EQ(w.queue->push(request::Ping{"filler"}), SendStatus::sent);
  w.write(UnlockedRecipesEvent{w.a, 5});
  w.tick();
  EXPECT_EQ(w.handler.waiting().size(), 2u);
  auto first = w.sent();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<request::UnlockRecipe>(first[1]));
  w.tick();
  const auto rest = w.sent();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(std::get<request::UnlockRecipe>(rest[0]).recipe, std::uint32_t(item("bow")));
  EXPECT_TRUE(std::holds_alternative<request::UnlockBuilding>(rest[1]));
}

}  // namespace unlock_cases
}  // namespace velmoran::modules::authentication
