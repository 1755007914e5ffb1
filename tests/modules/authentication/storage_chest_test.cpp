// The storage chest: a player's storage bag gets its slots from the account
// store, is saved when its content changes, and never loses a stored text to
// an empty bag.
#include "modules/authentication/systems/storage_chest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "modules/authentication/chest_world.h"
#include "modules/authentication/repository_worker.h"
#include "modules/authentication/store_fixture.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::authentication {
namespace storage_chest_cases {

using testing::ChestWorld;
namespace item = inventory::item;

inventory::ItemStack stack_of(const inventory::ItemsDatabase& database, inventory::ItemType kind, std::uint64_t count,
                              std::string identity = "") {
  inventory::ItemStack stack = inventory::make_item_stack(inventory::item_info_cloned(database, kind), count);
  if (!identity.empty()) stack.uuid = std::move(identity);
  return stack;
}

response::UserEntity content_answer(ecs::Entity bag, Outcome<std::string> value,
                                    std::string name = std::string(kStorageChestName)) {
  return response::UserEntity{std::move(name), std::move(value), bag};
}

response::UserEntitySaved saved_answer(const std::string& uid, ecs::Entity bag, bool stored) {
  return response::UserEntitySaved{uid, std::string(kStorageChestName), bag,
                                   stored ? Outcome<bool>::done(true) : Outcome<bool>::failed()};
}

TEST(StorageChestContent, WritesSlotsWithAStackAndComputesTheChecksum) {
  const auto database = testing::test_items();
  inventory::Grid grid = new_storage_bag().grid.value;
  EXPECT_EQ(write_chest_data(storage_chest_content(grid)), R"({"items":[]})");
  EXPECT_EQ(storage_bag_checksum(grid), 0);

  grid.slots[0].stack = stack_of(database, item::Log, 2, "a");
  grid.slots[1].stack = stack_of(database, item::Rock, 4, "b");
  grid.slots[2].stack = stack_of(database, item::Log, 0, "zero");  // left out
  grid.slots[3].stack = stack_of(database, item::Log, 5);
  grid.slots[3].stack->uuid.clear();  // no identity: left out
  grid.slots[7].stack = stack_of(database, item::Sword, 1, "s");
  grid.slots[7].stack->lock_hash = "1a2b3c4d";
  grid.slots[7].stack->source = "guest:1";
  grid.slots[7].stack->item.durability = 150;
  const std::string log = std::to_string(item::Log), rock = std::to_string(item::Rock),
                    sword = std::to_string(item::Sword);
  EXPECT_EQ(write_chest_data(storage_chest_content(grid)),
            "{\"items\":[[0," + log + ",2,-1,null,null,\"a\"],[1," + rock + ",4,-1,null,null,\"b\"],[7," + sword +
                ",1,150,\"1a2b3c4d\",\"guest:1\",\"s\"]]}");

  // Kinds 1 and 3 with counts 2 and 4: (1 + 2) x 1000 + (3 + 4) x 2000.
  inventory::Grid numbered = new_storage_bag().grid.value;
  numbered.slots[0].stack = stack_of(database, item::Log, 2);
  numbered.slots[0].stack->item.item_type = 1;
  numbered.slots[1].stack = stack_of(database, item::Log, 4);
  numbered.slots[1].stack->item.item_type = 3;
  EXPECT_EQ(storage_bag_checksum(numbered), 17000);
  numbered.slots[29].stack = stack_of(database, item::Log, 0xFFFFFFFFull);
  numbered.slots[29].stack->item.item_type = 1;
  EXPECT_EQ(storage_bag_checksum(numbered), 17000) << "1 + (2^32 - 1) wraps to 0";
}

// A new bag asks once for its content; what the answer gives decides its slots.
TEST(StorageChestLoad, TheAnswerGivesTheBagItsSlotsOrNone) {
  const std::string log = std::to_string(item::Log);
  struct Case {
    const char* what;
    gamemode::GameMode mode;
    std::string answer_name;  // empty: the mode's storage name
    Outcome<std::string> value;
    bool gets_bag;
    std::vector<std::pair<std::size_t, std::uint64_t>> stacks;  // slot, count
  };
  const std::vector<Case> cases = {
      {"nothing stored", gamemode::GameMode::Standard, "", Outcome<std::string>::empty(), true, {}},
      {"stored items", gamemode::GameMode::Standard, "",
       Outcome<std::string>::done("{\"items\":[[0," + log + ",7,-1,null,null,\"a\"],[30," + log +
                                  ",1,-1,null,null,\"b\"],[3,27,1,-1,null,null,\"c\"],[29," + log +
                                  ",9,-1,null,\"guest:1\",\"d\"],[29," + log + ",8,-1,null,null,\"e\"]]}"),
       true,
       {{0, 7}, {29, 8}}},
      {"a text that is not JSON", gamemode::GameMode::Standard, "", Outcome<std::string>::done("{\"items\":[}"), false,
       {}},
      {"a JSON text of another shape", gamemode::GameMode::Standard, "", Outcome<std::string>::done("{}"), false, {}},
      {"a failed read", gamemode::GameMode::Standard, "", Outcome<std::string>::failed(), false, {}},
      {"another mode's name", gamemode::GameMode::Vizedivizi, "storage_chest", Outcome<std::string>::empty(), false,
       {}},
      {"its own mode's name", gamemode::GameMode::Vizedivizi, "vizedivizi_storage_chest",
       Outcome<std::string>::empty(), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChestWorld w;
    StorageChestSystem system(w.database);
    w.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    const ecs::Entity player = w.player("guest:1");
    const auto bag = w.bag_of(player);
    w.tick(system);
    w.tick(system);
    const auto asked = w.sent_of<request::GetUserEntity>();
    ASSERT_EQ(asked.size(), 1u) << "asked once";
    EXPECT_EQ(asked[0].uid, "guest:1");
    EXPECT_EQ(asked[0].session_token, "tok-guest:1");
    EXPECT_EQ(asked[0].entity, bag.bag);
    const std::string name = c.answer_name.empty() ? asked[0].name : c.answer_name;

    w.tick(system, {content_answer(bag.bag, c.value, name)});
    const auto* got = w.world.get<inventory::BagComponent>(bag.bag);
    ASSERT_EQ(got != nullptr, c.gets_bag);
    w.tick(system);
    EXPECT_TRUE(w.sent().empty()) << "neither asked again nor saved";
    if (got == nullptr) continue;
    ASSERT_EQ(got->grid.value.slots.size(), kStorageBagSlots);
    std::vector<std::pair<std::size_t, std::uint64_t>> stacks;
    for (std::size_t i = 0; i < got->grid.value.slots.size(); ++i) {
      if (const auto& s = got->grid.value.slots[i].stack) stacks.emplace_back(i, s->count);
    }
    EXPECT_EQ(stacks, c.stacks);
    EXPECT_EQ(w.world.get<accounts::StorageChestComponent>(bag.bag)->checksum, storage_bag_checksum(got->grid.value));
  }
}

struct LoadedChest {
  ChestWorld w;
  StorageChestSystem system{w.database};
  ecs::Entity player;
  accounts::StorageBag bag;

  LoadedChest() {
    player = w.player("guest:1");
    bag = w.bag_of(player);
    w.tick(system);
    w.tick(system, {content_answer(bag.bag, Outcome<std::string>::empty())});
    w.sent();
  }
  inventory::BagComponent& edit() { return *w.world.get_mut<inventory::BagComponent>(bag.bag); }
  const inventory::BagComponent& held() { return *w.world.get<inventory::BagComponent>(bag.bag); }
};

// Only a text that differs from the one sent last goes out; a refused save
// goes again a second later, with the content as it is then.
TEST(StorageChestSaving, SavesChangedContentOnceAndSendsARefusedSaveAgain) {
  LoadedChest s;
  s.w.tick(s.system);
  EXPECT_TRUE(s.w.sent().empty()) << "a freshly loaded bag is not saved";

  s.edit().grid.value.slots[4].stack = stack_of(s.w.database, item::Log, 9, "x");
  s.w.tick(s.system);
  auto saves = s.w.sent_of<request::SetUserEntity>();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].uid, "guest:1");
  EXPECT_EQ(saves[0].entity, s.bag.bag);
  EXPECT_EQ(saves[0].value, "{\"items\":[[4," + std::to_string(item::Log) + ",9,-1,null,null,\"x\"]]}");
  EXPECT_TRUE(s.held().locked);
  EXPECT_TRUE(s.w.world.get<accounts::StorageChestComponent>(s.bag.bag)->save_pending);

  // Touched, not changed (the bag's own lock counts as a write): nothing goes out.
  (void)s.edit();
  s.w.tick(s.system);
  s.w.tick(s.system);
  EXPECT_TRUE(s.w.sent().empty());

  s.w.tick(s.system, {saved_answer("guest:1", s.bag.bag, true)});
  EXPECT_FALSE(s.held().locked);
  EXPECT_FALSE(s.w.world.get<accounts::StorageChestComponent>(s.bag.bag)->save_pending);
  s.w.tick(s.system);
  EXPECT_TRUE(s.w.sent().empty()) << "a confirmed save is not followed by another";

  s.edit().grid.value.slots[5].stack = stack_of(s.w.database, item::Rock, 1, "y");
  s.w.tick(s.system);
  ASSERT_EQ(s.w.sent_of<request::SetUserEntity>().size(), 1u);
  s.w.tick(s.system, {saved_answer("guest:1", s.bag.bag, false)}, 0.1);
  EXPECT_TRUE(s.held().locked) << "still not stored";
  s.w.tick(s.system, {}, 0.8);
  EXPECT_TRUE(s.w.sent().empty()) << "not before a second has passed";
  s.w.tick(s.system, {}, 0.2);
  saves = s.w.sent_of<request::SetUserEntity>();
  ASSERT_EQ(saves.size(), 1u) << "sent again";
  EXPECT_NE(saves[0].value.find("\"y\""), std::string::npos);
  s.w.tick(s.system, {saved_answer("guest:1", s.bag.bag, true)});
  EXPECT_FALSE(s.held().locked);
  s.w.tick(s.system, {}, 2.0);
  EXPECT_TRUE(s.w.sent().empty());
}

// The bag keeps its account key: a dead or departed owner's bag is still
// saved, the account's next player shows that same bag, and gone bags and
// players leave StorageBags.
TEST(StorageChestSaving, OneLiveBagPerAccountOutlivesItsOwner) {
  LoadedChest s;
  s.w.remove(s.player);
  s.edit().grid.value.slots[0].stack = stack_of(s.w.database, item::Log, 3, "kept");
  s.w.tick(s.system);
  const auto saves = s.w.sent_of<request::SetUserEntity>();
  ASSERT_EQ(saves.size(), 1u) << "saved although its owner is gone";
  EXPECT_EQ(saves[0].uid, "guest:1");
  EXPECT_EQ(saves[0].session_token, "tok-guest:1");
  const auto& storage = s.w.world.fetch<accounts::StorageBags>();
  EXPECT_FALSE(storage.bags.contains(s.player));

  const ecs::Entity next_life = s.w.player("guest:1");
  auto again = s.w.bag_of(next_life);
  EXPECT_EQ(again.bag, s.bag.bag) << "the account's live bag, not a second one";
  EXPECT_EQ(s.w.world.get<accounts::StorageChestComponent>(again.bag)->owner, next_life);
  s.w.tick(s.system);
  EXPECT_TRUE(s.w.sent_of<request::GetUserEntity>().empty()) << "its content is here already";

  const ecs::Entity other = s.w.player("guest:2");
  const auto others = s.w.bag_of(other);
  EXPECT_NE(others.bag, s.bag.bag);

  // Nobody holds the bag any more: it leaves both lists.
  s.bag.token.reset();
  again.token.reset();
  s.w.world.delete_entity(s.bag.bag);
  s.w.world.maintain();
  s.w.tick(s.system);
  EXPECT_FALSE(storage.bags.contains(next_life));
  EXPECT_FALSE(storage.accounts.contains("guest:1"));
  EXPECT_TRUE(storage.accounts.contains("guest:2"));
}

// The items of a storage chest outlive the server: saved through a real
// worker into a store file, they are there for the next run on that file.
TEST(StorageChestStore, ItemsSurviveARestart) {
  const auto dir = testing::fresh_temp_dir("velmoran_chest_");
  const auto run_server = [&](const std::function<void(ChestWorld&, StorageChestSystem&, ecs::Entity)>& play,
                              bool answers_after_play) {
    RepositoryWorkerOptions options;
    options.store = testing::store_options(dir, "http://127.0.0.1:9");
    auto worker = RepositoryWorker::start(options);
    ASSERT_TRUE(worker.has_value()) << worker.error();
    ChestWorld w;
    w.world.insert_resource(RepositoryChannel{(*worker)->sender()});
    StorageChestSystem system(w.database);
    const ecs::Entity player = w.player("guest:keeper");
    w.bag_of(player);
    // Every tick takes the answers the worker has produced by then.
    const auto pump = [&] {
      std::vector<RepositoryResponse> answers;
      for (int i = 0; i < 500 && answers.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        while (auto got = (*worker)->answers().try_recv().item) answers.push_back(std::move(*got));
      }
      w.tick(system, std::move(answers));
    };
    w.tick(system);
    pump();
    play(w, system, player);
    if (answers_after_play) pump();
    (*worker)->stop();
  };

  std::string identity;
  run_server([&](ChestWorld& w, StorageChestSystem& system, ecs::Entity player) {
    const ecs::Entity bag = w.world.fetch<accounts::StorageBags>().bags.at(player).bag;
    auto* held = w.world.get_mut<inventory::BagComponent>(bag);
    ASSERT_NE(held, nullptr) << "an empty bag for an account with nothing stored";
    held->grid.value.slots[12].stack = stack_of(w.database, item::Sword, 1);
    identity = held->grid.value.slots[12].stack->uuid;
    w.tick(system);
  }, true);
  run_server([&](ChestWorld& w, StorageChestSystem&, ecs::Entity player) {
    const ecs::Entity bag = w.world.fetch<accounts::StorageBags>().bags.at(player).bag;
    const auto* held = w.world.get<inventory::BagComponent>(bag);
    ASSERT_NE(held, nullptr);
    const auto& slot = held->grid.value.slots[12];
    ASSERT_TRUE(slot.stack.has_value());
    EXPECT_EQ(slot.stack->kind(), item::Sword);
    EXPECT_EQ(slot.stack->uuid, identity);
  }, false);
  std::filesystem::remove_all(dir);
}

}  // namespace storage_chest_cases
}  // namespace velmoran::modules::authentication
