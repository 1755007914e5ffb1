// A returning player's saved inventory: which records are taken from the
// store, which are accepted, and how one is put back.
#include "modules/serialization/systems/serialization.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/gameworld/web_command.h"
#include "modules/accounts/components.h"
#include "modules/admin/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/saved_inventory.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::serialization {
namespace {

using authentication::RepositoryRequest;
using inventory::InventoryComponent;
using inventory::ItemStack;
using inventory::ItemType;
namespace item = inventory::item;

// Knows just two kinds: a personal sword that does not stack and a log that is not personal and
// stacks to 20. Other kinds have no items record, which one of the damaged records relies on.
// Being static, the database outlives each world whose system was built with it.
const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    for (auto [kind, limit, personal] : {std::tuple{item::Sword, 1, true}, std::tuple{item::Log, 20, false}}) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.stack = limit;
      info.personal = personal;
      d.records[kind] = info;
    }
    return d;
  }();
  return db;
}

// The count is not held to the stack limit or to at least 1 here; the damaged records use it to
// make stacks of 0 logs.
ItemStack stack_of(ItemType kind, std::uint64_t count) {
  return inventory::make_item_stack(inventory::item_info(database(), kind), count);
}

// A world with the serialization system and both ends of its talk with the store. Requests leave
// through `queue`, which the test empties itself, and answers come in through `answer`. A typical
// test makes a player, writes a spawn event or an answer, calls run, and then looks at the queue,
// the inventory or the events handed back.
struct SerializationWorld {
  ecs::World world;
  SerializationSystem system{database()};
  // Shared with the RepositorySender in the world, so the test pops exactly what the system sent.
  std::shared_ptr<authentication::RepositoryQueue> queue = std::make_shared<authentication::RepositoryQueue>(64);
  ecs::ReaderId adds;

  SerializationWorld() {
    world.register_component<authentication::AuthenticationComponent>();
    world.register_component<InventoryComponent>();
    world.insert_resource(core::gameworld::Time{0.05, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(gamemode::GameModeResource{});
    world.insert_resource(ecs::EventChannel<network::PlayerSpawnedEvent>{});
    world.insert_resource(authentication::ResponseQueue{});
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(queue)});
    auto info = std::make_shared<network::ServerInfo>();
    // This label is both the ending of the per-server record key and the server text a saved
    // record is compared with.
    info->instance_label = "eu-1";
    world.insert_resource(network::SharedServerInfo{info});
    // The reader is registered as soon as the channel exists, so no InventoryAddEvent of a later
    // run is missed.
    adds = world.insert_resource(ecs::EventChannel<inventory::InventoryAddEvent>{}).register_reader();
    world.register_component<accounts::AutoSaveComponent>();
    world.insert_resource(admin::Lockdown{});
    world.insert_resource(core::web_command::WebCommandQueue{});
    world.insert_resource(SecretAuthKey{"k"});
    system.run(world);  // the spawn reader starts here
  }

  // A new player of `user_id` (none: no account), cached when `cached`.
  ecs::Entity player(std::optional<std::string> user_id, bool cached = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, inventory::new_player_inventory());
    if (user_id) {
      world.insert(e, authentication::AuthenticationComponent{*user_id});
      // Fills only the id. Tests that need a session token in the cache set it themselves.
      if (cached) world.fetch_mut<authentication::AuthCache>().users[*user_id].data.id = *user_id;
    }
    world.maintain();
    return e;
  }

  // Only writes the event; the entity must already have been made with player. A missing `user_id`
  // sends an event without user data, as for a guest.
  void spawned(ecs::Entity e, std::optional<std::string> user_id, bool restored = false) {
    std::optional<backend::UserData> user;
    if (user_id) {
      user.emplace();
      user->id = *user_id;
      user->session_token = "token";
    }
    world.fetch_mut<ecs::EventChannel<network::PlayerSpawnedEvent>>().write({user, e, restored});
  }

  // The names asked for with TakeUserEntity since the last call.
  std::vector<std::string> taken_names() {
    std::vector<std::string> out;
    while (queue->size() > 0) {
      auto r = queue->pop();
      // std::get throws if another kind of request is in the queue, so this also checks that
      // nothing but TakeUserEntity was sent.
      out.push_back(std::get<authentication::request::TakeUserEntity>(*r).name);
    }
    return out;
  }

  // The records written back to the store since the last call.
  std::vector<authentication::request::SetUserEntity> written_back() {
    std::vector<authentication::request::SetUserEntity> out;
    while (queue->size() > 0) {
      auto r = queue->pop();
      // Throws on other kinds of request too, so call taken_names first if the run may also have
      // asked for records.
      out.push_back(std::get<authentication::request::SetUserEntity>(*r));
    }
    return out;
  }

  void answer(ecs::Entity e, std::string key, std::optional<std::string> text) {
    using authentication::response::UserEntity;
    // No text becomes an empty outcome, which is how the store reports that it holds no such
    // record. That differs from a stored text of length zero, which is a damaged record.
    auto value = text ? authentication::Outcome<std::string>::done(*text) : authentication::Outcome<std::string>::empty();
    world.fetch_mut<authentication::ResponseQueue>().answers.push_back(UserEntity{std::move(key), value, e});
  }

  void run() {
    system.run(world);
    // Clears the answers after the run, so that an answer is applied once and not again by the
    // next call.
    world.fetch_mut<authentication::ResponseQueue>().answers.clear();
  }

  std::vector<inventory::InventoryAddEvent> handed_back() {
    // Reading moves the reader on, so each call returns the events since the last one. They are
    // copied because the span only points to them.
    const auto span = world.fetch<ecs::EventChannel<inventory::InventoryAddEvent>>().read(adds);
    return {span.begin(), span.end()};
  }

  // Expects the entity to have an inventory; get returns a pointer and it is not checked here.
  const InventoryComponent& inventory_of(ecs::Entity e) { return *world.get<InventoryComponent>(e); }
};

std::string saved_text(std::string state, std::string server, const InventoryComponent& inventory) {
  // Uses the real writer, so the tests read the same format the program stores. The result is
  // dereferenced unchecked, which expects the writing to succeed.
  return *inventory::write_saved_inventory({inventory, std::move(state), std::move(server)});
}

TEST(SerializationRequests, NewPlayersWithAnAccountTakeThePlainRecordAndOnceThePerServerOne) {
  SerializationWorld f;
  const ecs::Entity guest = f.player(std::nullopt);
  const ecs::Entity ann = f.player("ann");
  f.spawned(guest, std::nullopt);
  f.spawned(ann, "ann", /*restored=*/true);
  f.run();
  EXPECT_TRUE(f.taken_names().empty()) << "no account, or a player taken back: nothing asked";

  // The first spawn asks for both records, the plain one first. The second spawn of the same user,
  // below, asks for the plain one alone.
  f.spawned(ann, "ann");
  f.run();
  EXPECT_EQ(f.taken_names(), (std::vector<std::string>{"serialized_player_inventory", "serialized_player_inventory_eu-1"}));
  f.spawned(ann, "ann");
  f.run();
  EXPECT_EQ(f.taken_names(), std::vector<std::string>{"serialized_player_inventory"});

  f.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Pvp;
  f.spawned(ann, "ann");
  f.run();
  EXPECT_TRUE(f.taken_names().empty()) << "pvp keeps no inventories";
}

TEST(SerializationRestore, AcceptsByStateOrServerAndDropsEverythingElseSilently) {
  InventoryComponent saved;
  // Slot 2 is empty in a new player's inventory, so a stack found there after the run can only
  // come from the record.
  saved.grid.slots[2].stack = stack_of(item::Log, 9);
  struct Case {
    const char* name;
    std::string key;
    std::optional<std::string> text;
    bool restored;
  };
  const std::string plain = "serialized_player_inventory";
  // A record counts if its state is disconnect or restart, whatever server wrote it, or else if
  // its server text is this server's label. So us-2 is accepted with a state and refused without
  // one. The key must also be one of the inventory keys: the quests record is refused although
  // both its state and its server fit.
  const Case cases[] = {
      {"disconnect from another server", plain, saved_text("disconnect", "us-2", saved), true},
      {"restart", plain, saved_text("restart", "us-2", saved), true},
      {"no state, this server", plain + "_eu-1", saved_text("", "eu-1", saved), true},
      {"no state, another server", plain, saved_text("", "us-2", saved), false},
      {"nothing stored", plain, std::nullopt, false},
      {"unknown kind number", plain,
       "{\"inventory\": {\"grid\": {\"slots\": [{\"stack\": [27, 1, null, null, \"u\", 0], \"is_dirty\": true}]}}}",
       false},
      {"another record key", "quests", saved_text("disconnect", "eu-1", saved), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerializationWorld f;
    const ecs::Entity e = f.player("ann");
    f.answer(e, c.key, c.text);
    f.run();
    const auto& slot = f.inventory_of(e).grid.slots[2].stack;
    EXPECT_EQ(slot.has_value(), c.restored);
  }
}

// A stored text that does not read whole, or whose inventory no player can
// have (not 45 slots, a stack of 0 items), restores nothing: the live
// inventory keeps every stack, nothing is handed back, and the record goes
// back into the store as it was.
TEST(SerializationRestore, AFaultyRecordLeavesTheLiveInventoryAloneAndStaysStored) {
  InventoryComponent saved;
  // Restored, these 9 logs would land in slot 0, which is empty in the live inventory. The check
  // on that slot below would therefore notice a record applied in part.
  saved.grid.slots[0].stack = stack_of(item::Log, 9);
  const std::string good = saved_text("disconnect", "eu-1", saved);
  // The saved inventory above, changed.
  auto damaged = [&](void (*change)(InventoryComponent&)) {
    // Works on a copy, so each case starts from the same saved inventory. The text goes through
    // the real writer and is well formed; only its content is impossible.
    InventoryComponent copy = saved;
    change(copy);
    return saved_text("disconnect", "eu-1", copy);
  };
  // The good text with the first `from` after the first stack tuple's start
  // (or after `anchor`) replaced.
  auto with = [&](const std::string& from, const std::string& to, const std::string& anchor = "\"stack\": [") {
    std::string text = good;
    // Starting at the anchor keeps a short pattern such as \"2,\" from matching a number earlier
    // in the text. The first stack tuple begins with the kind, 2 for a log, followed by the count
    // 9.
    const auto at = text.find(from, text.find(anchor));
    // Names the pattern if it is not found. The replace below then throws std::out_of_range, so a
    // changed text format cannot quietly turn a damaged case into a good one.
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string text;
  };
  // The cases go from texts that do not parse, through values of the wrong type or number, to
  // whole records with an inventory no player can have. Replacing \"2,\" by \"27,\" changes the
  // kind, \"9,\" by \"-9,\" makes the count negative, and dropping one \"null,\" leaves five of
  // the tuple's six values.
  const Case cases[] = {
      {"empty text", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"not an object", "[1, 2, 3]"},
      {"kind number 27", with("2,", "27,")},
      {"kind without an items record", with("2,", "9,")},
      {"negative count", with("9,", "-9,")},
      {"a tuple of five", with("null,", "")},
      {"active kind as a number", with("\"active_item_type\": null", "\"active_item_type\": 1", "")},
      {"no skin number", with("\"active_item_skin_idx\": 0,", "", "")},
      {"one slot", damaged([](InventoryComponent& inv) { inv.grid.slots.resize(1); })},
      {"no slots", damaged([](InventoryComponent& inv) { inv.grid.slots.clear(); })},
      {"46 slots", damaged([](InventoryComponent& inv) { inv.grid.slots.resize(46); })},
      {"0 logs in a slot", damaged([](InventoryComponent& inv) { inv.grid.slots[7].stack = stack_of(item::Log, 0); })},
      {"0 logs on the cursor", damaged([](InventoryComponent& inv) { inv.cursor.value.stack = stack_of(item::Log, 0); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerializationWorld f;
    const ecs::Entity e = f.player("ann");
    auto& live = *f.world.get_mut<InventoryComponent>(e);
    // Stacks in the grid and on the cursor show that the refusal comes before anything is taken
    // out: a restore would have removed both and handed them back.
    live.grid.slots[3].stack = stack_of(item::Log, 5);
    live.cursor.value.stack = stack_of(item::Sword, 1);
    // Taken before the run, because the records with 0, 1 or 46 slots would change this number if
    // they were applied.
    const std::size_t slots = live.grid.slots.size();
    // The write back to the store carries this token, taken from the cache entry of the user.
    f.world.fetch_mut<authentication::AuthCache>().users["ann"].data.session_token = "s";
    f.answer(e, "serialized_player_inventory", c.text);
    // Has to exist before the run to catch the warning. It lives for one case, so a warning of an
    // earlier case cannot satisfy the check.
    velmoran::testing::MemoryLogCapture log;
    f.run();
    const InventoryComponent& inv = f.inventory_of(e);
    EXPECT_EQ(inv.grid.slots.size(), slots);
    ASSERT_TRUE(inv.grid.slots[3].stack.has_value());
    EXPECT_EQ(inv.grid.slots[3].stack->count, 5u);
    EXPECT_FALSE(inv.grid.slots[0].stack.has_value());
    EXPECT_TRUE(inv.cursor.value.stack.has_value());
    EXPECT_TRUE(f.handed_back().empty());
    const auto back = f.written_back();
    // Stops the test if nothing was written back, since the lines below read back[0].
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].uid, "ann");
    EXPECT_EQ(back[0].session_token, "s");
    EXPECT_EQ(back[0].name, "serialized_player_inventory");
    // The very text that was taken, unrepaired, so that no data is lost by the failed reading.
    EXPECT_EQ(back[0].value, c.text);
    EXPECT_TRUE(log.contains("[warning] Saved inventory serialized_player_inventory of ann is damaged")) << log.text();
  }
}

TEST(SerializationRestore, AServerWithoutIdentityAcceptsNoRecordByServer) {
  InventoryComponent saved;
  saved.grid.slots[2].stack = stack_of(item::Log, 9);
  SerializationWorld f;
  // The label is now empty, and so is the server text of the record below. The two are equal, yet
  // that must not count as a match, or records without a server would be accepted here.
  f.world.fetch_mut<network::SharedServerInfo>().info->instance_label.clear();
  const ecs::Entity e = f.player("ann");
  f.answer(e, "serialized_player_inventory", saved_text("", "", saved));
  f.run();
  EXPECT_FALSE(f.inventory_of(e).grid.slots[2].stack.has_value()) << "an empty server text names no server";
}

TEST(SerializationRestore, ReplacesTheInventoryAndHandsBackWhatItHeld) {
  // Two records that differ in what they fill: the first one's three stacks should all come back
  // as events, the second one's contents should be what the player holds in the end.
  InventoryComponent first;
  first.grid.slots[0].stack = stack_of(item::Log, 3);
  first.grid.slots[1].stack = stack_of(item::Sword, 1);  // personal, no owner yet
  first.grid.slots[2].stack = stack_of(item::Sword, 1);
  first.grid.slots[2].stack->lock_hash = "0badf00d";  // already bound: kept
  InventoryComponent second;
  second.grid.slots[5].stack = stack_of(item::Log, 20);
  second.active_index.value = 5;
  second.active_item_type.value = item::Log;
  second.active_item_skin_idx.value = 9;  // not taken: the live skin stays
  second.cursor.value.stack = stack_of(item::Log, 1);

  SerializationWorld f;
  const ecs::Entity e = f.player("ann");
  // Each place a player can hold something gets its own stack, so that one forgotten place would
  // show as a missing event below. The counts 1, 4 and 2 tell the log stacks apart.
  auto& live = *f.world.get_mut<InventoryComponent>(e);
  live.active_item_skin_idx.value = 4;
  live.grid.slots[7].stack = stack_of(item::Log, 1);    // the start items, say
  live.cursor.value.stack = stack_of(item::Log, 4);     // taken up before the record came
  live.hat_slot.value.stack = stack_of(item::Log, 2);   // put on before the record came
  live.shield_slot.value.stack = stack_of(item::Sword, 1);

  // Both records in one tick: applied in order; the first one's grid is handed back.
  f.answer(e, "serialized_player_inventory", saved_text("disconnect", "eu-1", first));
  f.answer(e, "serialized_player_inventory_eu-1", saved_text("disconnect", "eu-1", second));
  f.run();

  const InventoryComponent& inv = f.inventory_of(e);
  ASSERT_EQ(inv.grid.slots.size(), 45u);
  EXPECT_EQ(inv.grid.slots[5].stack->count, 20u);
  // Slots that are empty after the restore are marked as well, because they may have held
  // something before it.
  EXPECT_TRUE(std::all_of(inv.grid.slots.begin(), inv.grid.slots.end(), [](const auto& s) { return s.is_dirty; }));
  EXPECT_TRUE(inv.grid.is_dirty);
  EXPECT_EQ(inv.active_index.value, 5u);
  EXPECT_TRUE(inv.active_index.dirty && inv.active_index.is_setted);
  EXPECT_EQ(inv.active_item_type.value, item::Log);
  // The saved skin number 9 is ignored, while the active index and active kind above are taken
  // from the record.
  EXPECT_EQ(inv.active_item_skin_idx.value, 4u);
  EXPECT_EQ(inv.cursor.value.stack->count, 1u);
  // The record has no hat, so the live one is taken off. The dirty flag has to be set for an
  // emptied slot too.
  EXPECT_FALSE(inv.hat_slot.value.stack.has_value());
  EXPECT_TRUE(inv.hat_slot.dirty);
  EXPECT_FALSE(inv.shield_slot.value.stack.has_value());

  // The live grid, cursor, hat and shield before the first record, then the
  // first record's grid before the second: nothing the player held is lost.
  const auto back = f.handed_back();
  // The order follows from how a record is applied: first the grid, then cursor, hat and shield.
  // The first record has nothing in the last three, so it adds just its grid stacks, three of
  // them, for seven events in all.
  std::vector<std::pair<ItemType, std::uint64_t>> kinds;
  for (const auto& add : back) kinds.emplace_back(add.stack.kind(), add.stack.count);
  EXPECT_EQ(kinds, (std::vector<std::pair<ItemType, std::uint64_t>>{
                       {item::Log, 1}, {item::Log, 4}, {item::Log, 2}, {item::Sword, 1},
                       {item::Log, 3}, {item::Sword, 1}, {item::Sword, 1}}));
  ASSERT_EQ(back.size(), 7u);
  // This sword had no lock hash in the live inventory, so the binding also covers stacks that
  // leave it.
  EXPECT_EQ(back[3].stack.lock_hash, inventory::owner_tag("ann")) << "the live shield, bound to the user";
  EXPECT_EQ(back[5].stack.lock_hash, inventory::owner_tag("ann")) << "personal stacks are bound to the user";
  // The same kind of sword, but bound before it was saved: an existing hash is not replaced by the
  // user's.
  EXPECT_EQ(back[6].stack.lock_hash, "0badf00d");
  for (const auto& add : back) {
    EXPECT_EQ(add.reason, "deserialize");
    EXPECT_EQ(add.entity, e);
    EXPECT_TRUE(add.drop_overflow);
  }
}

TEST(SerializationRestore, PersonalStacksStayUnboundWithoutACachedUser) {
  InventoryComponent saved;
  saved.grid.slots[0].stack = stack_of(item::Sword, 1);
  saved.grid.slots[1].stack = stack_of(item::Log, 1);
  for (bool cached : {true, false}) {
    SerializationWorld f;
    // Without the cache entry the record is still restored; just the binding is left out.
    const ecs::Entity e = f.player("ann", cached);
    f.answer(e, "serialized_player_inventory", saved_text("disconnect", "eu-1", saved));
    f.run();
    const InventoryComponent& inv = f.inventory_of(e);
    // The tag is wrapped in std::optional because a plain string and std::nullopt have no common
    // type for the conditional.
    EXPECT_EQ(inv.grid.slots[0].stack->lock_hash,
              cached ? std::optional(inventory::owner_tag("ann")) : std::nullopt);
    EXPECT_FALSE(inv.grid.slots[1].stack->lock_hash.has_value()) << "not personal";
  }
}

TEST(SerializationRestore, CursorHatAndShieldStacksAreBoundLikeTheGrid) {
  InventoryComponent saved;
  saved.cursor.value.stack = stack_of(item::Sword, 1);
  saved.hat_slot.value.stack = stack_of(item::Sword, 1);
  saved.shield_slot.value.stack = stack_of(item::Sword, 1);
  // The shield is already bound and must keep its hash, while cursor and hat, which have none,
  // receive the user's.
  saved.shield_slot.value.stack->lock_hash = "0badf00d";
  SerializationWorld f;
  const ecs::Entity e = f.player("ann");
  f.answer(e, "serialized_player_inventory", saved_text("disconnect", "eu-1", saved));
  f.run();
  const InventoryComponent& inv = f.inventory_of(e);
  EXPECT_EQ(inv.cursor.value.stack->lock_hash, inventory::owner_tag("ann"));
  EXPECT_EQ(inv.hat_slot.value.stack->lock_hash, inventory::owner_tag("ann"));
  EXPECT_EQ(inv.shield_slot.value.stack->lock_hash, "0badf00d");
  // The cursor is marked at two levels, the field itself and the slot inside it.
  EXPECT_TRUE(inv.cursor.dirty && inv.cursor.is_setted && inv.cursor.value.is_dirty);
}

TEST(SerializationRestore, KeysFollowTheGameModeAndAGoneEntityGetsNothing) {
  InventoryComponent saved;
  saved.grid.slots[2].stack = stack_of(item::Log, 9);
  SerializationWorld f;
  // Set before the spawn, because the mode decides the prefix of the keys that are asked for and
  // later accepted.
  f.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::Mode036;
  const ecs::Entity e = f.player("ann");
  f.spawned(e, "ann");
  f.run();
  EXPECT_EQ(f.taken_names(),
            (std::vector<std::string>{"mode036_serialized_player_inventory", "mode036_serialized_player_inventory_eu-1"}));

  // The record of another mode's key is not this mode's.
  f.answer(e, "serialized_player_inventory", saved_text("disconnect", "eu-1", saved));
  f.run();
  EXPECT_FALSE(f.inventory_of(e).grid.slots[2].stack.has_value());
  // The same record under the right key is restored, which shows that only the key stood in the
  // way.
  f.answer(e, "mode036_serialized_player_inventory_eu-1", saved_text("disconnect", "eu-1", saved));
  f.run();
  EXPECT_TRUE(f.inventory_of(e).grid.slots[2].stack.has_value());

  const ecs::Entity gone = f.player("bob");
  // The player leaves between the request and the answer, so the answer names an entity that is
  // gone.
  f.world.delete_entity(gone);
  f.answer(gone, "mode036_serialized_player_inventory", saved_text("disconnect", "eu-1", saved));
  f.run();
  (void)f.handed_back();
  // Events up to here have been read and discarded, so the check below looks at what maintain
  // itself might still add.
  f.world.maintain();
  EXPECT_TRUE(f.handed_back().empty());
}

TEST(SerializationReboot, ARequestWithTheServersSecretSavesEveryoneAndLocksTheServer) {
  namespace wc = core::web_command;
  struct Case {
    const char* name;
    std::string server_secret;
    std::vector<wc::WebCommand> commands;
    // The cases spell the mode out even where it is Standard, because `rebooting` comes after it
    // in the list.
    gamemode::GameMode mode = gamemode::GameMode::Standard;
    bool rebooting;
  };
  // The secret must match whole: case, length and last byte count. An empty server secret refuses
  // each request, even one with an empty secret. A wrong request does not end the search, so a
  // right one later in the same tick still works, and other kinds of command do not trigger a
  // reboot even with the right secret.
  const Case cases[] = {
      {"right secret", "k", {wc::RequestReboot{"k"}}, gamemode::GameMode::Standard, true},
      {"wrong secret", "k", {wc::RequestReboot{"K"}}, gamemode::GameMode::Standard, false},
      {"secret with more bytes", "k", {wc::RequestReboot{"k "}}, gamemode::GameMode::Standard, false},
      {"a prefix of the secret", "s3cret", {wc::RequestReboot{"s3cre"}}, gamemode::GameMode::Standard, false},
      {"the last byte differs", "s3cret", {wc::RequestReboot{"s3creT"}}, gamemode::GameMode::Standard, false},
      {"the whole long secret", "s3cret", {wc::RequestReboot{"s3cret"}}, gamemode::GameMode::Standard, true},
      {"empty server secret refuses any secret", "", {wc::RequestReboot{"k"}}, gamemode::GameMode::Standard, false},
      {"a wrong one, then a right one", "k", {wc::RequestReboot{"x"}, wc::Cheat{"a", "k"}, wc::RequestReboot{"k"}},
       gamemode::GameMode::Standard, true},
      {"other kinds with the right secret", "k", {wc::ServerStatus{"s", "k"}, wc::Cheat{"kick_all", "k"}},
       gamemode::GameMode::Standard, false},
      {"empty server secret refuses an empty secret", "", {wc::RequestReboot{""}}, gamemode::GameMode::Standard, false},
      {"modes that keep no inventories skip the run", "k", {wc::RequestReboot{"k"}}, gamemode::GameMode::Pvp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SerializationWorld f;
    const ecs::Entity ann = f.player("ann");
    const ecs::Entity bob = f.player("bob");
    const ecs::Entity guest = f.player(std::nullopt);
    // The guest gets no such component, which the last check uses.
    f.world.insert(ann, accounts::AutoSaveComponent{});
    f.world.insert(bob, accounts::AutoSaveComponent{});
    // Replaced after the system's first run in the constructor, so the secret has to be read when
    // the request is handled.
    f.world.fetch_mut<SecretAuthKey>().secret = c.server_secret;
    f.world.fetch_mut<gamemode::GameModeResource>().mode = c.mode;
    // The lockdown is counted from this time: 100 plus 7200 seconds gives the 7300 expected below.
    f.world.fetch_mut<core::gameworld::Time>().total = 100.0;
    f.world.fetch_mut<core::web_command::WebCommandQueue>().commands = c.commands;
    f.run();

    const admin::Lockdown& lockdown = f.world.fetch<admin::Lockdown>();
    EXPECT_EQ(lockdown.text, c.rebooting ? "Update in progress." : "");
    EXPECT_EQ(lockdown.until, c.rebooting ? 7300.0 : 0.0);
    // The end is exclusive: still locked at 7299, open again at 7300.
    EXPECT_EQ(lockdown.active(7299.0), c.rebooting);
    EXPECT_FALSE(lockdown.active(7300.0));
    // A reboot only sets the save flag on players that carry the component; a refused request
    // leaves it unset.
    EXPECT_EQ(f.world.get<accounts::AutoSaveComponent>(ann)->save, c.rebooting);
    EXPECT_EQ(f.world.get<accounts::AutoSaveComponent>(bob)->save, c.rebooting);
    // The guest has no account, and the reboot must not add the component to save one.
    EXPECT_EQ(f.world.get<accounts::AutoSaveComponent>(guest), nullptr);
  }
}

}  // namespace
}  // namespace velmoran::modules::serialization
