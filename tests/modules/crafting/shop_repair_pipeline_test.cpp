// The shop and repair pipelines: what their input stages drop or refuse, the
// coin checks (price x count in 64 bits), the coin transactions they send and
// what a repository answer gives the player.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "modules/authentication/repository_queue.h"
#include "modules/crafting/pipeline.h"
#include "modules/crafting/pipeline_world.h"
#include "modules/crafting/systems/repair.h"
#include "modules/crafting/systems/repair_input.h"
#include "modules/crafting/systems/shop.h"
#include "modules/crafting/systems/shop_checks.h"
#include "modules/crafting/systems/shop_input.h"
#include "modules/crafting/transaction_records.h"
#include "modules/network/protos/repair.msg.h"
#include "modules/network/protos/shop.msg.h"

namespace velmoran::modules::crafting {
namespace shop_repair_pipeline_cases {

namespace auth = authentication;
using inventory::item::Log;
using inventory::item::SimpleShield;
using inventory::item::Sword;

protos::InputShopRequest shop_request(std::int32_t id, std::uint32_t item_type, std::uint32_t count) {
  protos::InputShopRequest m;
  m.id = id;
  m.item_type = item_type;
  m.count = count;
  return m;
}

// Names a slot, not an item: the input stage looks up what lies there. In the tests below 45 and
// 99 both reach the shield slot, and 100 is out of range.
protos::InputRepairRequest repair_request(std::int32_t id, std::uint32_t slot) {
  protos::InputRepairRequest m;
  m.id = id;
  m.slot_index = slot;
  return m;
}

// A world with a live repository queue whose requests the test takes out.
struct StoreWorld : testing::PipelineWorld {
  // Shared with the RepositorySender placed in the world: the systems send through that, and the
  // test keeps this handle to take requests out or to close the queue.
  std::shared_ptr<auth::RepositoryQueue> queue = std::make_shared<auth::RepositoryQueue>(8);

  StoreWorld() {
    items.records[Log] = testing::item_record(Log, 100);
    items.records[Sword] = testing::item_record(Sword, 1, 200, 50);
    items.records[SimpleShield] = testing::item_record(SimpleShield, 1, 0, 50);  // breaks at once: nothing to repair towards
    world.fetch_mut<Products>().products[Log] = Product{3, false, std::nullopt};
    world.insert_resource(auth::RepositoryChannel{auth::RepositorySender(queue)});
    world.insert_resource(auth::ResponseQueue{});
  }

  // Takes out requests until the queue is empty, so a later call returns just what was sent since,
  // such as a refund after the purchase.
  std::vector<auth::RepositoryRequest> sent() {
    std::vector<auth::RepositoryRequest> out;
    while (queue->size() > 0) out.push_back(*queue->pop());
    return out;
  }

  // ShopSystem does two things in one run: it sends a coin transaction for a request that got this
  // far, and it finishes purchases the store has answered. Tests can therefore feed it an answer
  // by running ShopSystem alone. The limit stage comes before it because the count must be final
  // when the price is sent.
  void shop_tick() {
    ShopSystemNetworkInput{}.run(world);
    pipeline::run_all_checks<ShopPipeline>(world);
    ShopSystemLimitByInventoryPlaces(items).run(world);
    ShopSystem(items).run(world);
  }

  // The input stage takes the items database too, because it needs full durability and repair
  // price to work out the cost. A repair adds nothing to the inventory, so there is no limit
  // stage.
  void repair_tick() {
    RepairSystemNetworkInput(items).run(world);
    pipeline::run_all_checks<RepairPipeline>(world);
    RepairItemsSystem(items).run(world);
  }

  void answer(auth::RepositoryResponse response) {
    // Replaces the list, so an answer handed over earlier is not worked through a second time.
    world.fetch_mut<auth::ResponseQueue>().answers = {std::move(response)};
  }
};

TEST(ShopPipeline, InputDropsOutOfRangeRequestsAndTheFullWindow) {
  struct Case {
    const char* what;
    std::uint32_t item_type, count;
    bool answered;
  };
  // The bounds are 1 and 9999, both accepted. An answer shows that the request got past the input
  // stage, here as a refusal for want of coins.
  const Case cases[] = {
      {"count 1", Log, 1, true},        {"count 9999", Log, 9999, true}, {"count 0", Log, 0, false},
      {"count 10000", Log, 10000, false}, {"item 27", 27, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreWorld w;
    const ecs::Entity p = w.player();  // not signed in: the coins check answers
    w.receive(p, shop_request(1, c.item_type, c.count));
    w.shop_tick();
    EXPECT_EQ(w.answers<protos::ShopResponse>(p).size(), c.answered ? 1u : 0u);
  }

  StoreWorld w;
  const ecs::Entity p = w.player();
  // Room for 2 requests. The world's Time is not moved on, so the four ticks fall into one window:
  // two requests are answered and the other two dropped without a word to the client.
  w.world.write<network::NetworkComponent>().get_mut(p)->request_limits.input_shop_requests = network::RequestWindow(5.0, 2);
  int answered = 0;
  for (int i = 0; i < 4; ++i) {
    w.clear_inbox(p);
    w.receive(p, shop_request(i, Log, 1));
    w.shop_tick();
    answered += static_cast<int>(w.answers<protos::ShopResponse>(p).size());
  }
  EXPECT_EQ(answered, 2);
}

// Reason 2 covers both an item not sold and one not unlocked, 4 an event that is not running, and
// 0 too few coins or no account. In the event and unlock cases the buyer has 100 coins for a price
// of 3, so coins cannot be the cause.
TEST(ShopPipeline, ChecksAnswerWithTheirReasons) {
  struct Case {
    const char* what;
    void (*arrange)(StoreWorld& w, ecs::Entity p);
    std::uint32_t item_type, count;
    std::optional<std::uint32_t> refusal;  // none: a transaction is sent
  };
  const Case cases[] = {
      {"not sold", [](StoreWorld& w, ecs::Entity p) { w.sign_in(p, "u", 100); }, Sword, 1, 2},
      {"event not running",
       [](StoreWorld& w, ecs::Entity p) {
         w.sign_in(p, "u", 100);
         w.world.fetch_mut<Products>().products[Log].event = "winter";
       },
       Log, 1, 4},
      {"not unlocked",
       [](StoreWorld& w, ecs::Entity p) {
         w.sign_in(p, "u", 100);
         w.world.fetch_mut<Products>().products[Log].unlock = true;
       },
       Log, 1, 2},
      {"not signed in: no coins", [](StoreWorld&, ecs::Entity) {}, Log, 1, 0},
      {"too few coins", [](StoreWorld& w, ecs::Entity p) { w.sign_in(p, "u", 8); }, Log, 3, 0},
      {"exactly enough", [](StoreWorld& w, ecs::Entity p) { w.sign_in(p, "u", 9); }, Log, 3, std::nullopt},
      {"price x count beyond 32 bits is refused, not wrapped",
       [](StoreWorld& w, ecs::Entity p) {
         w.sign_in(p, "u", std::numeric_limits<std::int32_t>::max());
         // 1,000,000,000 x 9999 is 9,999,000,000,000. Cut to 32 bits that would be 316,134,912,
         // which this buyer could pay, so the product has to be taken in 64 bits to be refused.
         w.world.fetch_mut<Products>().products[Log].price = 1'000'000'000;
       },
       Log, 9999, 0},
      {"price x count just at 2^31-1",
       [](StoreWorld& w, ecs::Entity p) {
         w.sign_in(p, "u", std::numeric_limits<std::int32_t>::max());
         // Price and coins are both 2147483647, so the buyer has exactly enough and the charge
         // still fits std::int32_t.
         w.world.fetch_mut<Products>().products[Log].price = std::numeric_limits<std::int32_t>::max();
       },
       Log, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreWorld w;
    const ecs::Entity p = w.player();
    c.arrange(w, p);
    w.receive(p, shop_request(-2, c.item_type, c.count));
    w.shop_tick();
    const auto answers = w.answers<protos::ShopResponse>(p);
    const auto sent = w.sent();
    if (c.refusal) {
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].id, -2);
      EXPECT_FALSE(answers[0].flag);
      EXPECT_EQ(answers[0].reason, *c.refusal);
      EXPECT_TRUE(sent.empty());
    } else {
      EXPECT_TRUE(answers.empty());  // answered when the repository has taken the coins
      ASSERT_EQ(sent.size(), 1u);
    }
  }
}

// Four logs at 3 coins make a delta of -12, negative because it is added to the balance. Sending
// gives the player nothing yet; the items come with the store's answer, and a failed or empty
// outcome gives a refusal with reason 0 instead.
TEST(ShopPipeline, ThePurchaseIsGivenOnlyWhenTheCoinsWereTaken) {
  StoreWorld w;
  const ecs::Entity p = w.player();
  w.sign_in(p, "u", 100);
  w.receive(p, shop_request(5, Log, 4));
  w.shop_tick();
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& transaction = std::get<auth::request::ShopTransaction>(sent[0]);
  EXPECT_EQ(transaction.uid, "u");
  EXPECT_EQ(transaction.entity, p);
  EXPECT_EQ(transaction.delta, -12);

  struct Case {
    const char* what;
    auth::Outcome<auth::CoinsValue> coins;
    bool given;
  };
  const Case cases[] = {
      {"done", auth::Outcome<auth::CoinsValue>::done({88, 1}), true},
      {"failed", auth::Outcome<auth::CoinsValue>::failed(), false},
      {"empty", auth::Outcome<auth::CoinsValue>::empty(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.clear_inbox(p);
    // The answer carries back the purchase record sent with the transaction. Request id 5, the
    // item and the count come from that record, which is why one record can serve three answers in
    // a row.
    w.answer(auth::response::ShopTransactionDone{"u", transaction.purchase, p, c.coins});
    ShopSystem(w.items).run(w.world);
    const auto answers = w.answers<protos::ShopResponse>(p);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 5);
    EXPECT_EQ(answers[0].flag, c.given);
    EXPECT_EQ(answers[0].reason, c.given ? 3u : 0u);
    const auto adds = w.adds();
    ASSERT_EQ(adds.size(), c.given ? 1u : 0u);
    if (c.given) {
      EXPECT_EQ(adds[0].reason, "shop");
      EXPECT_EQ(adds[0].stack.kind(), Log);
      EXPECT_EQ(adds[0].stack.count, 4u);
      EXPECT_EQ(adds[0].stack.source, "u") << "the buyer is the items' maker";
      EXPECT_FALSE(adds[0].stack.lock_hash.has_value());
      EXPECT_EQ(w.world.fetch<auth::AuthCache>().users.at("u").data.coins, 88);
    }
  }
}

// While a Sale runs, a product costs its price times the sale's factor,
// truncated, at least 1 coin; the coin check and the transaction agree.
TEST(ShopPipeline, SalesLowerTheUnitPrice) {
  using Type = gameevents::GameEventKind::Type;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, float>> sales;
    std::int32_t unit;
    std::uint32_t count;
    std::int32_t coins;
    std::optional<std::int32_t> paid;  // none: refused for too few coins
  };
  // The factor is applied to the unit price and truncated before the count: 3 x 0.5 = 1.5 gives 1,
  // so 4 logs cost 4, not 6. 3 x 0.1 truncates to 0 and is raised to 1. With two sales the later
  // id counts alone, 100 x 0.25 = 25; the factors are not multiplied together. NaN has no integer
  // value to truncate to, so the price stays 3 and 12 is paid.
  const Case cases[] = {
      {"no sale", {}, 3, 4, 100, 12},
      {"half price, truncated", {{"s", 0.5f}}, 3, 4, 100, 4},
      {"never below one coin", {{"s", 0.1f}}, 3, 4, 100, 4},
      {"three quarters", {{"s", 0.75f}}, 100, 2, 150, 150},
      {"the sale lets a poorer buyer pay", {{"s", 0.5f}}, 100, 2, 100, 100},
      {"too few coins even on sale", {{"s", 0.5f}}, 100, 2, 99, std::nullopt},
      {"the last sale in id order", {{"a", 0.5f}, {"b", 0.25f}}, 100, 1, 100, 25},
      {"a factor that is no number keeps the price", {{"s", nan}}, 3, 4, 100, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreWorld w;
    w.world.fetch_mut<Products>().products[Log].price = c.unit;
    for (const auto& [id, coef] : c.sales) {
      w.world.fetch_mut<gameevents::EventManager>().active[id] =
          gameevents::GameEvent{id, "", "", {}, {}, gameevents::GameEventKind{Type::Sale, coef}};
    }
    const ecs::Entity p = w.player();
    w.sign_in(p, "u", c.coins);
    w.receive(p, shop_request(1, Log, c.count));
    w.shop_tick();
    const auto sent = w.sent();
    if (!c.paid) {
      EXPECT_TRUE(sent.empty());
      const auto answers = w.answers<protos::ShopResponse>(p);
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].reason, 0u);
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<auth::request::ShopTransaction>(sent[0]).delta, -*c.paid);
  }
}

// Coins taken for a buyer who left before the store answered come back.
TEST(ShopPipeline, ABuyerWhoLeftBeforeTheAnswerGetsTheCoinsBack) {
  StoreWorld w;
  const ecs::Entity p = w.player();
  // The refund request carries the session token, so it is set on the cached user first; the
  // player entity is gone by the time the refund is made.
  w.sign_in(p, "u", 100).session_token = "t";
  w.receive(p, shop_request(5, Log, 10));
  w.shop_tick();
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto purchase = std::get<auth::request::ShopTransaction>(sent[0]).purchase;
  w.world.delete_entity(p);
  w.world.maintain();

  // Ten logs cost 30, so the store reports 70. The refund of 30 has set at false: it is added to
  // the balance rather than replacing it, and the cache goes straight to 70 + 30 = 100 while
  // keeping the reported age 4.
  w.answer(auth::response::ShopTransactionDone{"u", purchase, p, auth::Outcome<auth::CoinsValue>::done({70, 4})});
  ShopSystem(w.items).run(w.world);
  EXPECT_TRUE(w.adds().empty());
  const auto refund = w.sent();
  ASSERT_EQ(refund.size(), 1u);
  const auto* change = std::get_if<auth::request::ChangeCoins>(&refund[0]);
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->uid, "u");
  EXPECT_EQ(change->session_token, "t");
  EXPECT_EQ(change->amount, 30);
  EXPECT_FALSE(change->set);
  const auto& cached = w.world.fetch<auth::AuthCache>().users.at("u").data;
  EXPECT_EQ(cached.coins, 100) << "the cache shows the balance the refund restores";
  EXPECT_EQ(cached.coins_age, 4);
}

// A bought key is that key, though it borrows the record of logs.
TEST(ShopPipeline, ABoughtKeyIsAKey) {
  StoreWorld w;
  const ecs::Entity p = w.player();
  w.sign_in(p, "u", 100);
  w.world.fetch_mut<Products>().products[inventory::item::BronzeKey] = Product{5, false, std::nullopt};
  w.receive(p, shop_request(2, inventory::item::BronzeKey, 3));
  w.shop_tick();
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& transaction = std::get<auth::request::ShopTransaction>(sent[0]);
  EXPECT_EQ(transaction.delta, -15);
  w.answer(auth::response::ShopTransactionDone{"u", transaction.purchase, p, auth::Outcome<auth::CoinsValue>::done({85, 1})});
  ShopSystem(w.items).run(w.world);
  const auto adds = w.adds();
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].stack.kind(), inventory::item::BronzeKey);
  EXPECT_EQ(adds[0].stack.count, 3u);
}

TEST(ShopPipeline, ARequestThatCannotBeSentIsRefused) {
  StoreWorld w;
  const ecs::Entity p = w.player();
  w.sign_in(p, "u", 100);
  // A closed queue takes no request, so no store answer will follow. The buyer must get the
  // refusal in the same tick, with the reason 0 also used for too few coins.
  w.queue->close(std::chrono::steady_clock::now());
  w.receive(p, shop_request(5, Log, 1));
  w.shop_tick();
  const auto answers = w.answers<protos::ShopResponse>(p);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].flag);
  EXPECT_EQ(answers[0].reason, 0u);
}

TEST(TransactionRecords, SurviveTheRoundTrip) {
  // The values sit at the edges: a negative id, the largest count a request may have and the
  // largest std::int32_t price. A field packed too narrow or read without its sign would come back
  // changed.
  const PurchaseRecord purchase{-7, Sword, 9999, 2147483647};
  const auto back = decode_purchase(encode_purchase(purchase));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->id, -7);
  EXPECT_EQ(back->item, Sword);
  EXPECT_EQ(back->count, 9999u);
  EXPECT_EQ(back->price, 2147483647);
  const RepairRecord repair{-1, 99, SimpleShield, 12, 0xfedcba9876543210ull};
  const auto repaired = decode_repair(encode_repair(repair));
  ASSERT_TRUE(repaired.has_value());
  EXPECT_EQ(repaired->id, -1);
  EXPECT_EQ(repaired->slot_index, 99u);
  EXPECT_EQ(repaired->item, SimpleShield);
  EXPECT_EQ(repaired->price, 12);
  EXPECT_EQ(repaired->item_key, 0xfedcba9876543210ull);
  std::array<std::uint8_t, 16> bad{};
  // Decoding has to refuse a number that names no item, so that no stack is made from it.
  bad[4] = 27;  // no item kind
  EXPECT_FALSE(decode_purchase(bad).has_value());
}

// The price is the missing share of durability: at 180 of 200 it is 50 x 20 / 200 = 5, at 100 it
// is 25 and at 0 the full 50. Exactly 90 % may still be repaired, 190 (95 %) may not. Reason 5
// means nothing lies in the slot, 4 that the item is not worn enough.
TEST(RepairPipeline, InputTestsTheSlotInOrder) {
  struct Case {
    const char* what;
    std::uint32_t slot;
    std::optional<std::int32_t> durability;  // of a sword in grid slot 3; none: empty
    std::optional<std::uint32_t> refusal;     // none: waits with a price
    std::int32_t price = 0;
  };
  // A sword: full durability 200, repair price 50.
  const Case cases[] = {
      {"empty slot", 4, 100, 5},
      {"above 90 %", 3, 190, 4},
      {"at 90 % exactly", 3, 180, std::nullopt, 5},
      {"half worn", 3, 100, std::nullopt, 25},
      {"worn out", 3, 0, std::nullopt, 50},
      {"199 of 200 is above 90 %", 3, 199, 4},
      {"slot 99 names the empty shield slot", 99, 100, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreWorld w;
    const ecs::Entity p = w.player();
    w.sign_in(p, "u", 1000);
    if (c.durability) {
      auto stack = inventory::make_item_stack(w.items.records[Sword], 1);
      stack.item.durability = *c.durability;
      w.inventory(p).grid.slots[3].stack = stack;
    }
    w.receive(p, repair_request(8, c.slot));
    // The input stage runs alone so that an accepted request is still in the component, with its
    // price, for the test to look at.
    RepairSystemNetworkInput(w.items).run(w.world);
    const auto answers = w.answers<protos::RepairResponse>(p);
    const auto& pending = w.world.get<RepairItemsComponent>(p)->requests;
    if (c.refusal) {
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].id, 8);
      EXPECT_FALSE(answers[0].flag);
      EXPECT_EQ(answers[0].reason, *c.refusal);
      EXPECT_TRUE(pending.empty());
    } else {
      EXPECT_TRUE(answers.empty());
      ASSERT_EQ(pending.size(), 1u);
      EXPECT_EQ(pending[0].price, c.price);
    }
  }
}

TEST(RepairPipeline, SlotsBeyondTheGridAndUnrepairableItems) {
  struct Case {
    const char* what;
    inventory::ItemType kind;
    std::uint32_t slot;
    bool answered;
    std::uint32_t reason;
  };
  // The item lies in the shield slot, which 45 reaches. Full durability is the divisor of the
  // price, so 0 has to be caught first. The player is not signed in, yet the answer is 6 and not
  // 0: the item is looked at before the coins.
  const Case cases[] = {
      {"slot 100 is dropped", Sword, 100, false, 0},
      {"a full durability of 0: not repairable, no division", SimpleShield, 45, true, 6},
      {"no durability at all", Log, 45, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreWorld w;
    const ecs::Entity p = w.player();
    w.inventory(p).shield_slot.value.stack = inventory::make_item_stack(w.items.records[c.kind], 1);
    w.receive(p, repair_request(1, c.slot));
    w.repair_tick();
    const auto answers = w.answers<protos::RepairResponse>(p);
    ASSERT_EQ(answers.size(), c.answered ? 1u : 0u);
    if (c.answered) {
      EXPECT_EQ(answers[0].reason, c.reason);
    }
  }
}

// Clears the dirty marks of the grid, its slots, the cursor, the hat and the shield. Call it after
// moving items and before the store's answer, so that a mark seen later can come from the repair
// alone.
void clean_flags(inventory::InventoryComponent& inv) {
  inv.grid.is_dirty = false;
  for (inventory::Slot& slot : inv.grid.slots) slot.is_dirty = false;
  for (auto* field : {&inv.cursor, &inv.hat_slot, &inv.shield_slot}) {
    field->dirty = false;
    field->is_setted = false;
    field->value.is_dirty = false;
  }
}

// A half-worn sword (durability 100 of 200, repair price 50: 25 coins) in
// grid slot 3 of a player signed in as "u".
struct RepairScene : StoreWorld {
  ecs::Entity p;

  // The default of 25 coins is exactly the price, 50 x 100 / 200, so the buyer can pay once. The
  // base world is built before the player member, so player() can be called in the initializer.
  explicit RepairScene(std::int32_t coins = 25) : p(player()) {
    sign_in(p, "u", coins);
    inventory(p).grid.slots[3].stack = worn_sword();
  }

  // Two calls give swords alike in kind and wear. The repair must still tell them apart: one is
  // not mended in place of the other.
  inventory::ItemStack worn_sword() {
    auto stack = inventory::make_item_stack(items.records[Sword], 1);
    stack.item.durability = 100;
    return stack;
  }

  // Asks to repair slot 3 and returns the transaction sent, if any.
  std::optional<auth::request::RepairTransaction> ask() {
    clear_inbox(p);
    receive(p, repair_request(4, 3));
    repair_tick();
    const auto requests = sent();
    if (requests.empty()) return std::nullopt;
    // EXPECT, not ASSERT: a fatal assertion returns without a value and works only in a void
    // function.
    EXPECT_EQ(requests.size(), 1u);
    return std::get<auth::request::RepairTransaction>(requests[0]);
  }

  // The store's answer to a transaction, finished in one tick; paid, the
  // store reports the cached total less the price.
  void store_answers(const auth::request::RepairTransaction& transaction, bool paid) {
    clear_inbox(p);
    const auto& cached = world.fetch<auth::AuthCache>().users.at("u").data;
    // The cached coins still hold the balance before the charge, and delta is negative: 25 + (-25)
    // = 0. It is worked out before the tick, which changes the cache.
    const auth::CoinsValue after{cached.coins + transaction.delta, cached.coins_age + 1};
    answer(auth::response::RepairTransactionDone{
        transaction.repair, "u", p,
        paid ? auth::Outcome<auth::CoinsValue>::done(after) : auth::Outcome<auth::CoinsValue>::failed()});
    repair_tick();
    // repair_tick runs again when ask() is called afterwards and would otherwise meet this answer
    // a second time.
    world.fetch_mut<auth::ResponseQueue>().answers.clear();
  }
};

// Where the sword may be when the store answers, and what comes of it.
TEST(RepairPipeline, APaidRepairMendsTheSwordWhereverItWentOrGivesTheCoinsBack) {
  using Inventory = inventory::InventoryComponent;
  struct Case {
    const char* what;
    bool paid;
    void (*meanwhile)(RepairScene& w, Inventory& inv);  // what the player did before the answer
    inventory::Slot& (*sword)(Inventory& inv);          // where the paid sword is then; nullptr: gone
    bool repaired;
    std::uint32_t reason;
    bool refunded;
  };
  const auto stays = [](RepairScene&, Inventory&) {};
  // The return type is written out because the lambda would otherwise return a Slot by value,
  // which does not convert to the function pointer in Case.
  const auto slot3 = [](Inventory& inv) -> inventory::Slot& { return inv.grid.slots[3]; };
  // The cases swap or reset stacks, not whole slots, so the marks stay with the places. A paid
  // repair follows the sword to slot 20 or the cursor; if it is gone, even with a like sword in
  // slot 3, the answer has reason 5 and the 25 coins return.
  const Case cases[] = {
      {"still in its slot", true, stays, slot3, true, 3, false},
      {"refused by the store", false, stays, slot3, false, 0, false},
      {"moved to slot 20", true,
       [](RepairScene&, Inventory& inv) { std::swap(inv.grid.slots[3].stack, inv.grid.slots[20].stack); },
       [](Inventory& inv) -> inventory::Slot& { return inv.grid.slots[20]; }, true, 3, false},
      {"taken up on the cursor", true,
       [](RepairScene&, Inventory& inv) { std::swap(inv.grid.slots[3].stack, inv.cursor.value.stack); },
       [](Inventory& inv) -> inventory::Slot& { return inv.cursor.value; }, true, 3, false},
      {"dropped, another sword in its slot", true,
       [](RepairScene& w, Inventory& inv) { inv.grid.slots[3].stack = w.worn_sword(); }, nullptr, false, 5, true},
      {"dropped", true, [](RepairScene&, Inventory& inv) { inv.grid.slots[3].stack.reset(); }, nullptr, false, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RepairScene w;
    const auto transaction = w.ask();
    ASSERT_TRUE(transaction.has_value());
    EXPECT_EQ(transaction->delta, -25);
    Inventory& inv = w.inventory(w.p);
    c.meanwhile(w, inv);
    clean_flags(inv);
    w.store_answers(*transaction, c.paid);

    const auto answers = w.answers<protos::RepairResponse>(w.p);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 4);
    EXPECT_EQ(answers[0].flag, c.repaired);
    EXPECT_EQ(answers[0].reason, c.reason);
    if (c.sword != nullptr) {
      const inventory::Slot& place = c.sword(inv);
      ASSERT_TRUE(place.stack.has_value());
      EXPECT_EQ(place.stack->item.durability, c.repaired ? 200 : 100);
      EXPECT_EQ(place.is_dirty, c.repaired);
    }
    if (inv.grid.slots[3].stack && c.sword == nullptr) {
      EXPECT_EQ(inv.grid.slots[3].stack->item.durability, 100) << "the other sword is not mended";
    }
    // ask() has already emptied the queue, so what is found here was sent while the answer was
    // handled.
    const auto refund = w.sent();
    ASSERT_EQ(refund.size(), c.refunded ? 1u : 0u);
    if (c.refunded) {
      const auto& change = std::get<auth::request::ChangeCoins>(refund[0]);
      EXPECT_EQ(change.uid, "u");
      EXPECT_EQ(change.amount, 25);
      EXPECT_FALSE(change.set);
      EXPECT_EQ(w.world.fetch<auth::AuthCache>().users.at("u").data.coins, 25);
    }
  }
}

TEST(RepairPipeline, TooFewCoinsAreRefusedBeforeAnythingIsSent) {
  RepairScene w(24);
  EXPECT_FALSE(w.ask().has_value());
  const auto answers = w.answers<protos::RepairResponse>(w.p);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].flag);
  EXPECT_EQ(answers[0].reason, 0u);
}

// A repeated click before the store has answered is refused as if the sword
// were mended: one repair, one charge. After the answer the sword may be
// repaired again.
TEST(RepairPipeline, ARepairWaitingForTheStoreIsNotAskedForTwice) {
  for (const bool paid : {true, false}) {
    SCOPED_TRACE(paid ? "paid" : "refused by the store");
    // 100 coins would pay for more than one repair, so the second ask cannot fail for want of
    // coins; its reason 4 is the one for an item not worn enough.
    RepairScene w(100);
    const auto first = w.ask();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(w.ask().has_value()) << "a second transaction for the same sword";
    auto answers = w.answers<protos::RepairResponse>(w.p);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].flag);
    EXPECT_EQ(answers[0].reason, 4u);

    w.store_answers(*first, paid);
    ASSERT_EQ(w.answers<protos::RepairResponse>(w.p).size(), 1u);
    EXPECT_EQ(w.inventory(w.p).grid.slots[3].stack->item.durability, paid ? 200 : 100);
    // After a paid repair the sword is whole and would be refused as such, so it is worn down
    // again; 75 coins are left, enough for another 25. After a refusal this changes nothing.
    w.inventory(w.p).grid.slots[3].stack->item.durability = 100;  // worn again
    EXPECT_TRUE(w.ask().has_value()) << "the answer ends the wait";
  }
}

}  // namespace shop_repair_pipeline_cases
}  // namespace velmoran::modules::crafting
