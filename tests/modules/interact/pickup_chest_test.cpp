// Picking up lying items and opening chests: what the search offers, what a
// request gives the player, and how an opened chest's bag becomes usable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/drop/drop_rules.h"
#include "modules/interact/kinds.h"
#include "modules/interact/module.h"
#include "modules/interact/systems/interact_chest.h"
#include "modules/interact/systems/interact_collect.h"
#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/systems/inventory_input.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "interact_world.h"

namespace velmoran::modules::interact {
namespace pickup_chest_cases {

using interaction::InteractAccess;
using interaction::InteractKind;
using inventory::ItemStack;
namespace item = inventory::item;

constexpr float kPickupRadius = testing::kReach;
constexpr float kDropSpeed = 4.0f;
constexpr Vec2 kPickupAt{30.0f, 30.0f};

// Logs stack to 20, swords are single with durability 50, coins stack far.
const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    for (auto [kind, limit] :
         {std::pair{item::Log, 20}, std::pair{item::Sword, 1}, std::pair{item::Coin, 1000000}}) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.stack = limit;
      if (kind == item::Sword) {
        info.durability = 50;
        info.has_durability = true;
      }
      d.records[kind] = info;
    }
    return d;
  }();
  return db;
}

ItemStack stack_of(inventory::ItemType kind, std::uint64_t count, std::optional<std::string> lock = std::nullopt) {
  ItemStack stack = inventory::make_item_stack(inventory::item_info(database(), kind), count);
  stack.lock_hash = std::move(lock);
  return stack;
}

struct PickupWorld : testing::InteractTestWorld {
  InteractCollectItemsSystem collect{kDropSpeed, database()};
  InteractOpenChestSystem chests;
  inventory::InventoryInputSystem inventory_input{kDropSpeed, kPickupRadius};
  ecs::ReaderId adds_reader;
  ecs::ReaderId drops_reader;

  PickupWorld() {
    ecs::ensure_access<InteractCollectItemsSystem>(world);
    ecs::ensure_access<InteractOpenChestSystem>(world);
    ecs::ensure_access<inventory::InventoryInputSystem>(world);
    adds_reader = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().register_reader();
    drops_reader = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
  }

  // A connected player; with a user id when given, signed in (known to the
  // user cache) when `signed_in`.
  ecs::Entity player(std::optional<std::string> user = std::nullopt, bool signed_in = false,
                     float rotation = 0.0f) {
    const ecs::Entity e = make_player(kPickupAt, 100.0f, rotation);
    world.insert(e, inventory::InventoryComponent{});
    if (user) world.insert(e, authentication::AuthenticationComponent{*user});
    if (user && signed_in) world.fetch_mut<authentication::AuthCache>().users[*user];
    return e;
  }

  // A lying item holding `stack`, as the drop system makes it.
  ecs::Entity item(const ItemStack& stack, Vec2 at = {kPickupAt.x + 1.0f, kPickupAt.y}) {
    const ecs::Entity e = interactable(at, InteractKind::Item);
    drop::DropComponent record;
    drop::fill_drop_component(record, stack, 0.0);
    world.insert(e, std::move(record));
    return e;
  }

  struct Chest {
    ecs::Entity chest;
    ecs::Entity bag;
  };
  // A chest with a bag of `slots` slots holding `contents` in slot 0.
  Chest chest(std::optional<ItemStack> contents = std::nullopt, InteractAccess access = InteractAccess::Anyone,
              std::optional<ecs::Entity> owner = std::nullopt) {
    const ecs::Entity bag = with_id(world.create_entity());
    inventory::BagComponent record;
    record.grid.value = inventory::new_grid(4);
    record.grid.value.slots[0].stack = std::move(contents);
    world.insert(bag, std::move(record));
    environment::AnchorToken token = environment::new_anchor_token();
    world.insert(bag, environment::Anchor{token});
    const ecs::Entity chest = interactable({kPickupAt.x + 1.0f, kPickupAt.y}, InteractKind::Chest, access);
    world.insert(chest, inventory::ChestComponent{bag, std::move(token), owner});
    return {chest, bag};
  }

  void request(ecs::Entity player, ecs::Entity target, InteractKind kind) {
    world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>().write({player, target, kind});
  }
  template <class T>
  void receive(ecs::Entity player, T message) {
    world.get_mut<network::NetworkComponent>(player)->received.push_back(protos::make_message(std::move(message)));
  }

  std::optional<std::uint64_t> target_of(ecs::Entity player) const {
    return world.get<interaction::InteractSearchComponent>(player)->current_target.value;
  }
  std::uint8_t label_of(ecs::Entity player) const {
    return world.get<interaction::InteractSearchComponent>(player)->current_interact_label.value;
  }
  std::vector<inventory::InventoryAddEvent> adds() {
    const auto span = world.fetch<ecs::EventChannel<inventory::InventoryAddEvent>>().read(adds_reader);
    return {span.begin(), span.end()};
  }
  std::vector<drop::DropEvent> drops() {
    const auto span = world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drops_reader);
    return {span.begin(), span.end()};
  }
  template <class T>
  std::vector<const T*> sent_to(ecs::Entity player) const {
    std::vector<const T*> found;
    for (const auto& message : world.get<network::NetworkComponent>(player)->outgoing) {
      if (const T* m = message.template as<T>()) found.push_back(m);
    }
    return found;
  }
  // The grid's stacks of `kind`, slot order.
  std::vector<ItemStack> held(ecs::Entity player, inventory::ItemType kind) const {
    std::vector<ItemStack> found;
    for (const auto& slot : world.get<inventory::InventoryComponent>(player)->grid.slots) {
      if (slot.stack && slot.stack->kind() == kind) found.push_back(*slot.stack);
    }
    return found;
  }
  bool taken(ecs::Entity item) {
    const bool collected = world.get<drop::DropComponent>(item)->collected;
    world.maintain();
    EXPECT_EQ(collected, !world.is_alive(item));
    return collected;
  }
};

// One request for one item, by a player with or without a user id and an
// account, for items unbound, bound to the player and bound to another.
TEST(InteractCollect, PicksUpWhatThePlayerMayTake) {
  const std::string mine = inventory::owner_tag("alice");
  const std::string theirs = inventory::owner_tag("bob");
  enum class Who { Guest, UserNotSignedIn, SignedIn };
  struct Case {
    const char* name;
    inventory::ItemType kind;
    std::uint64_t count;
    std::optional<std::string> lock;
    Who who;
    bool taken;
    std::uint64_t logs_held;
    std::optional<std::uint64_t> coins_added;  // the add event's count
    bool coin_notice;
  };
  const Case cases[] = {
      {"an unbound stack", item::Log, 5, std::nullopt, Who::Guest, true, 5, std::nullopt, false},
      {"a stack bound to the player", item::Log, 5, mine, Who::SignedIn, true, 5, std::nullopt, false},
      {"a stack bound to another player", item::Log, 5, theirs, Who::SignedIn, false, 0, std::nullopt, false},
      {"a bound stack, a player without a user id", item::Log, 5, mine, Who::Guest, false, 0, std::nullopt, false},
      {"coins with an account", item::Coin, 3, std::nullopt, Who::SignedIn, true, 0, 3, false},
      {"coins, no user id", item::Coin, 3, std::nullopt, Who::Guest, false, 0, std::nullopt, true},
      {"coins, a user id the cache does not know", item::Coin, 3, std::nullopt, Who::UserNotSignedIn, false, 0,
       std::nullopt, true},
      {"coins bound to another player", item::Coin, 3, theirs, Who::SignedIn, false, 0, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickupWorld w;
    const ecs::Entity player = c.who == Who::Guest ? w.player() : w.player("alice", c.who == Who::SignedIn);
    const ecs::Entity item = w.item(stack_of(c.kind, c.count, c.lock));
    w.step(w.collect);  // registers the reader
    w.request(player, item, InteractKind::Item);
    w.step(w.collect);

    EXPECT_EQ(w.taken(item), c.taken);
    std::uint64_t logs = 0;
    for (const ItemStack& stack : w.held(player, item::Log)) {
      logs += stack.count;
      EXPECT_EQ(stack.lock_hash, c.lock);
    }
    EXPECT_EQ(logs, c.logs_held);
    const auto adds = w.adds();
    if (c.coins_added) {
      ASSERT_EQ(adds.size(), 1u);
      EXPECT_EQ(adds[0].entity, player);
      EXPECT_EQ(adds[0].stack.kind(), item::Coin);
      EXPECT_EQ(adds[0].stack.count, *c.coins_added);
      EXPECT_FALSE(adds[0].drop_overflow);
    } else {
      EXPECT_TRUE(adds.empty());
    }
    const auto notices = w.sent_to<protos::NotifyGeneric>(player);
    ASSERT_EQ(notices.size(), c.coin_notice ? 1u : 0u);
    if (c.coin_notice) {
      EXPECT_EQ(notices[0]->header, "notify.coins.lock");
      EXPECT_EQ(notices[0]->color, 0u);
      EXPECT_TRUE(notices[0]->keys.empty());
    }
    EXPECT_TRUE(w.drops().empty());
  }
}

// The pick-up gives back the stack that was dropped: durability, owner tag,
// source and identity.
TEST(InteractCollect, RebuildsTheDroppedStack) {
  PickupWorld w;
  const ecs::Entity player = w.player("alice", true);
  ItemStack sword = stack_of(item::Sword, 1, inventory::owner_tag("alice"));
  sword.item.durability = 7;
  sword.source = "alice";
  const std::string uuid = sword.uuid;
  const ecs::Entity item = w.item(sword);
  w.step(w.collect);
  w.request(player, item, InteractKind::Item);
  w.step(w.collect);

  const auto swords = w.held(player, item::Sword);
  ASSERT_EQ(swords.size(), 1u);
  EXPECT_EQ(swords[0].count, 1u);
  EXPECT_EQ(swords[0].item.durability, 7);
  EXPECT_EQ(swords[0].lock_hash, inventory::owner_tag("alice"));
  EXPECT_EQ(swords[0].source, "alice");
  EXPECT_EQ(swords[0].uuid, uuid);
}

// Two players ask for one item in one tick: the first request takes it, the
// second finds it collected. Requests of other kinds are not pick-ups.
TEST(InteractCollect, TwoPlayersOneItem) {
  PickupWorld w;
  const ecs::Entity first = w.player();
  const ecs::Entity second = w.player();
  const ecs::Entity item = w.item(stack_of(item::Log, 5));
  const ecs::Entity other = w.item(stack_of(item::Log, 2));
  w.step(w.collect);
  w.request(second, other, InteractKind::Door);
  w.request(first, item, InteractKind::Item);
  w.request(second, item, InteractKind::Item);
  w.step(w.collect);

  EXPECT_TRUE(w.taken(item));
  EXPECT_FALSE(w.taken(other));
  ASSERT_EQ(w.held(first, item::Log).size(), 1u);
  EXPECT_EQ(w.held(first, item::Log)[0].count, 5u);
  EXPECT_TRUE(w.held(second, item::Log).empty());

  // Gone by the next tick: a late request is left alone.
  w.request(second, item, InteractKind::Item);
  w.step(w.collect);
  EXPECT_TRUE(w.held(second, item::Log).empty());
}

// Coins pay the count times the factor of the active IncreasedCoins event,
// truncated; other kinds' factors do not count.
TEST(InteractCollect, CoinsFollowTheIncreasedCoinsFactor) {
  PickupWorld w;
  const ecs::Entity player = w.player("alice", true);
  auto& events = w.world.fetch_mut<gameevents::EventManager>();
  events.active["sale"] = gameevents::GameEvent{"sale", "", "", {}, {}, {gamemode::GameEventKind::Type::Sale, 3.0f}};
  events.active["coins"] =
      gameevents::GameEvent{"coins", "", "", {}, {}, {gamemode::GameEventKind::Type::IncreasedCoins, 1.5f}};
  const ecs::Entity item = w.item(stack_of(item::Coin, 3));
  w.step(w.collect);
  w.request(player, item, InteractKind::Item);
  w.step(w.collect);

  EXPECT_TRUE(w.taken(item));
  const auto adds = w.adds();
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].stack.count, 4u);  // 3 x 1.5 = 4.5
  EXPECT_TRUE(w.held(player, item::Coin).empty());
}

TEST(InteractCollect, CoinsPaidTruncateAndNeverGoNegative) {
  constexpr auto kMost = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t count;
    float factor;
    std::uint64_t paid;
  };
  const Case cases[] = {
      {3, 1.5f, 4},       {3, 1.0f, 3},      {7, 0.5f, 3}, {3, 0.0f, 0}, {3, -2.0f, 0},
      {3, std::nanf(""), 0}, {kMost, 2.0f, kMost}, {0, 1.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " x " << c.factor);
    EXPECT_EQ(coins_paid(c.count, c.factor), c.paid);
  }
}

// What the inventory cannot hold drops at the player, thrown the way it
// faces at the drop speed; the item is taken all the same.
TEST(InteractCollect, ARestThatDoesNotFitDrops) {
  PickupWorld w;
  const ecs::Entity player = w.player(std::nullopt, false, std::numbers::pi_v<float> / 2.0f);
  auto& grid = w.world.get_mut<inventory::InventoryComponent>(player)->grid;
  for (auto& slot : grid.slots) slot.stack = stack_of(item::Sword, 1);
  grid.slots[20].stack = stack_of(item::Log, 18);
  const ecs::Entity item = w.item(stack_of(item::Log, 5));
  w.step(w.collect);
  w.request(player, item, InteractKind::Item);
  w.step(w.collect);

  EXPECT_TRUE(w.taken(item));
  EXPECT_EQ(grid.slots[20].stack->count, 20u);
  const auto drops = w.drops();
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].stack.kind(), item::Log);
  EXPECT_EQ(drops[0].stack.count, 3u);
  EXPECT_EQ(drops[0].entity, player);
  EXPECT_FLOAT_EQ(drops[0].position.x, kPickupAt.x);
  EXPECT_FLOAT_EQ(drops[0].position.y, kPickupAt.y);
  EXPECT_NEAR(drops[0].direction.x, 0.0f, 1e-5f);
  EXPECT_NEAR(drops[0].direction.y, kDropSpeed, 1e-5f);
}

// An item whose kind the items database does not know stays: there is no
// record to rebuild its stack on.
TEST(InteractCollect, AnItemWithoutARecordStays) {
  PickupWorld w;
  const ecs::Entity player = w.player();
  ItemStack rock = stack_of(item::Log, 2);
  rock.item.item_type = item::Rock;
  const ecs::Entity item = w.item(rock);
  w.step(w.collect);
  w.request(player, item, InteractKind::Item);
  w.step(w.collect);
  EXPECT_FALSE(w.taken(item));
}

// What the search offers of items and chests: one target placed beside the
// player, and the label it shows.
TEST(InteractSearch, OffersLyingItemsAndReadyChests) {
  enum class Target { Item, CollectedItem, Chest, ChestWithoutBag, ChestWithDeadBag, OwnPrivateChest,
                      OthersPrivateChest };
  struct Case {
    const char* name;
    Target target;
    std::optional<std::uint8_t> label;
  };
  const Case cases[] = {
      {"a lying item", Target::Item, 0},
      {"an item already collected", Target::CollectedItem, std::nullopt},
      {"a chest with its bag", Target::Chest, 5},
      {"a chest whose bag is not made yet", Target::ChestWithoutBag, std::nullopt},
      {"a chest whose bag is gone", Target::ChestWithDeadBag, std::nullopt},
      {"the player's private chest", Target::OwnPrivateChest, 5},
      {"another player's private chest", Target::OthersPrivateChest, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PickupWorld w;
    const ecs::Entity player = w.player();
    const ecs::Entity other = w.player();
    ecs::Entity target;
    switch (c.target) {
      case Target::Item: target = w.item(stack_of(item::Log, 1)); break;
      case Target::CollectedItem:
        target = w.item(stack_of(item::Log, 1));
        w.world.get_mut<drop::DropComponent>(target)->collected = true;
        break;
      case Target::Chest: target = w.chest().chest; break;
      case Target::ChestWithoutBag:
        target = w.interactable({kPickupAt.x + 1.0f, kPickupAt.y}, InteractKind::Chest);
        break;
      case Target::ChestWithDeadBag: {
        const auto made = w.chest();
        w.world.delete_entity(made.bag);
        target = made.chest;
        break;
      }
      case Target::OwnPrivateChest: target = w.chest(std::nullopt, InteractAccess::Anyone, player).chest; break;
      case Target::OthersPrivateChest: target = w.chest(std::nullopt, InteractAccess::Anyone, other).chest; break;
    }
    w.step(w.search);
    if (c.label) {
      EXPECT_EQ(w.target_of(player), w.id_of(target));
      EXPECT_EQ(w.label_of(player), *c.label);
    } else {
      EXPECT_EQ(w.target_of(player), std::nullopt);
    }
  }
}

// A press on a lying item: the input accepts it, the pick-up takes it, and
// the next search offers nothing.
TEST(InteractPipeline, APressPicksUpTheItem) {
  PickupWorld w;
  const ecs::Entity player = w.player();
  const ecs::Entity item = w.item(stack_of(item::Log, 5));
  w.step(w.collect);
  w.step(w.search);
  ASSERT_EQ(w.target_of(player), w.id_of(item));
  w.receive(player, protos::InputInteract{});
  w.step(w.input);
  w.step(w.collect);
  w.step(w.search);
  EXPECT_FALSE(w.world.is_alive(item));
  EXPECT_EQ(w.held(player, item::Log).size(), 1u);
  EXPECT_EQ(w.target_of(player), std::nullopt);
}

// Opening a chest: the opener alone gets RPCOpenChest with the chest's id,
// the bag joins its open bags and its shown entities once however often it
// opens; a private chest opens only for its owner.
TEST(InteractChest, OpensTheBagForTheOpenerOnly) {
  PickupWorld w;
  const ecs::Entity opener = w.player();
  const ecs::Entity bystander = w.player();
  const auto chest = w.chest();
  const auto private_chest = w.chest(std::nullopt, InteractAccess::Anyone, bystander);
  const ecs::Entity not_a_chest = w.item(stack_of(item::Log, 1));
  w.step(w.chests);
  w.request(opener, chest.chest, InteractKind::Chest);
  w.request(opener, chest.chest, InteractKind::Chest);
  w.request(opener, chest.chest, InteractKind::Door);
  w.request(opener, private_chest.chest, InteractKind::Chest);
  w.request(opener, not_a_chest, InteractKind::Chest);
  w.step(w.chests);

  const auto opened = w.sent_to<protos::RPCOpenChest>(opener);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]->id, w.id_of(chest.chest));
  EXPECT_TRUE(w.sent_to<protos::RPCOpenChest>(bystander).empty());

  const auto& network = *w.world.get<network::NetworkComponent>(opener);
  ASSERT_EQ(network.open_bags.size(), 1u);
  const auto bag = network.open_bags.find(chest.bag);
  ASSERT_NE(bag, network.open_bags.end());
  EXPECT_EQ(bag->second.container, chest.chest);
  EXPECT_FLOAT_EQ(bag->second.distance, 5.0f);
  ASSERT_EQ(network.attached.size(), 1u);
  EXPECT_EQ(network.attached[0].shown, chest.bag);
  EXPECT_EQ(network.attached[0].anchor, chest.chest);
  EXPECT_FLOAT_EQ(network.attached[0].radius, 5.0f);
  EXPECT_TRUE(w.world.get<network::NetworkComponent>(bystander)->open_bags.empty());

  // The owner opens its private chest; a player without a network record
  // opens nothing.
  w.request(bystander, private_chest.chest, InteractKind::Chest);
  const ecs::Entity offline = w.player();
  w.world.remove<network::NetworkComponent>(offline);
  w.request(offline, chest.chest, InteractKind::Chest);
  w.step(w.chests);
  EXPECT_EQ(w.sent_to<protos::RPCOpenChest>(bystander).size(), 1u);
}

// The bag requests serve a chest's bag only once the chest was opened.
TEST(InteractChest, TheOpenedBagIsServed) {
  PickupWorld w;
  const ecs::Entity player = w.player();
  const auto chest = w.chest(stack_of(item::Log, 6));
  w.step(w.chests);

  const auto take_all = [&] {
    protos::InputGetAllFromBag take;
    take.id = w.id_of(chest.bag);
    auto& received = w.world.get_mut<network::NetworkComponent>(player)->received;
    received.clear();
    received.push_back(protos::make_message(std::move(take)));
    w.step(w.inventory_input);
  };
  take_all();
  EXPECT_TRUE(w.held(player, item::Log).empty());

  w.request(player, chest.chest, InteractKind::Chest);
  w.step(w.chests);
  take_all();
  const auto logs = w.held(player, item::Log);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].count, 6u);
  EXPECT_FALSE(w.world.get<inventory::BagComponent>(chest.bag)->grid.value.slots[0].stack.has_value());
}

// A kind is offered only when the module registers the step that handles
// it: an offered kind without its handler would take presses and do nothing.
TEST(InteractKinds, EveryOfferedKindHasItsHandlerRegistered) {
  core::gameworld::SystemRegistry registry;
  world_module().register_systems(registry);
  for (std::uint8_t k = 0; k <= 11; ++k) {
    const KindRow* row = kind_row(static_cast<InteractKind>(k));
    SCOPED_TRACE(row->handler);
    if (row->test != nullptr) { EXPECT_NE(registry.find(row->handler), nullptr); }
  }
  EXPECT_NE(kind_row(InteractKind::Item)->test, nullptr);
  EXPECT_NE(kind_row(InteractKind::Chest)->test, nullptr);
}

}  // namespace pickup_chest_cases
}  // namespace velmoran::modules::interact
