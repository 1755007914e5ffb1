// Emptying producers through the interaction steps, and the current target
// each player is told of.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modules/authentication/components.h"
#include "modules/interact/systems/interact_consumers.h"
#include "modules/interact/systems/interact_producers.h"
#include "modules/interact/systems/replication_current_target.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"
#include "interact_world.h"

namespace velmoran::modules::interact {
namespace interact_producers_cases {

using interaction::InteractAccess;
using interaction::InteractKind;
constexpr inventory::ItemType kOre = inventory::item::Log;
constexpr inventory::ItemType kUnrecorded = inventory::item::Rock;
constexpr Vec2 kMinerAt{30.0f, 30.0f};

// Logs stack to 20; rocks have no record.
const inventory::ItemsDatabase& mine_records() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    inventory::ItemInfo log;
    log.item_type = kOre;
    log.stack = 20;
    d.records[kOre] = log;
    return d;
  }();
  return db;
}

struct MineWorld : testing::InteractTestWorld {
  InteractProducersSystem producers{mine_records()};
  InteractConsumersSystem stations;
  ReplicationCurrentInteractTargetSystem current_target;
  ecs::ReaderId adds_reader;

  MineWorld() {
    ecs::ensure_access<InteractProducersSystem>(world);
    ecs::ensure_access<InteractConsumersSystem>(world);
    ecs::ensure_access<ReplicationCurrentInteractTargetSystem>(world);
    adds_reader = world.fetch_mut<ecs::EventChannel<inventory::InventoryAddEvent>>().register_reader();
    producers.setup(world);
    stations.setup(world);
  }

  // One tick's interaction steps in schedule order, then the send of the
  // current target; the tick's received messages are gone after it.
  void tick() {
    world.maintain();
    input.run(world);
    ecs::join(world.write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.received.clear(); });
    search.run(world);
    stations.run(world);
    producers.run(world);
    current_target.run(world);
  }
  void press(ecs::Entity who) {
    world.get_mut<network::NetworkComponent>(who)->received.push_back(protos::make_message(protos::InputInteract{}));
  }
  void request(ecs::Entity who, ecs::Entity target) {
    world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>().write({who, target, InteractKind::Producer});
  }

  ecs::Entity player(Vec2 at, std::optional<std::string> user = std::nullopt) {
    const ecs::Entity e = make_player(at);
    world.insert(e, inventory::new_player_inventory());
    if (user) world.insert(e, authentication::AuthenticationComponent{*user});
    return e;
  }
  ecs::Entity mine(Vec2 at, std::int32_t count, inventory::ItemType kind = kOre,
                   InteractAccess access = InteractAccess::Anyone) {
    const ecs::Entity e = interactable(at, InteractKind::Producer, access);
    producer::ProducerComponent store;
    store.item_count.value = count;
    store.item_count_max.value = 50;
    store.item_type.value = kind;
    world.insert(e, store);
    return e;
  }
  std::int32_t stored(ecs::Entity e) const { return world.get<producer::ProducerComponent>(e)->item_count.value; }
  std::vector<inventory::InventoryAddEvent> given() {
    const auto span = world.fetch<ecs::EventChannel<inventory::InventoryAddEvent>>().read(adds_reader);
    return {span.begin(), span.end()};
  }
  // The InteractSearchComponentRepl messages queued for `who`, taken out.
  std::vector<protos::InteractSearchComponentRepl> told(ecs::Entity who) {
    auto& out = world.get_mut<network::NetworkComponent>(who)->outgoing;
    std::vector<protos::InteractSearchComponentRepl> found;
    for (const auto& m : out) {
      if (const auto* repl = m.as<protos::InteractSearchComponentRepl>()) found.push_back(*repl);
    }
    out.clear();
    return found;
  }
};

Vec2 from_miner(float d) { return {kMinerAt.x + d, kMinerAt.y}; }

TEST(InteractProducers, APlayerInReachTakesTheWholeStore) {
  MineWorld w;
  const ecs::Entity player = w.player(kMinerAt, "user-9");
  const ecs::Entity mine = w.mine(from_miner(1.0f), 7);
  w.tick();  // the search offers the mine
  w.press(player);
  w.tick();
  const auto adds = w.given();
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].entity, player);
  EXPECT_EQ(adds[0].reason, "producer");
  EXPECT_TRUE(adds[0].drop_overflow);
  EXPECT_EQ(adds[0].stack.kind(), kOre);
  EXPECT_EQ(adds[0].stack.count, 7u);  // past the stack limit: the inventory splits it
  EXPECT_EQ(adds[0].stack.source, "user-9");
  EXPECT_FALSE(adds[0].stack.lock_hash.has_value());
  EXPECT_EQ(adds[0].stack.uuid.size(), 36u);
  EXPECT_EQ(w.stored(mine), 0);
  EXPECT_TRUE(w.world.get<producer::ProducerComponent>(mine)->item_count.dirty);

  // Empty now: a press on the target of this tick's search gives nothing,
  // and the next search offers it no longer.
  w.press(player);
  w.tick();
  EXPECT_TRUE(w.given().empty());
  EXPECT_FALSE(w.world.get<interaction::InteractSearchComponent>(player)->current_target.value);
}

// Reach and access are the interaction input's: a producer that left reach
// since it was offered, or one the player may not use, gives nothing.
TEST(InteractProducers, AProducerOutOfReachOrRefusingThePlayerGivesNothing) {
  MineWorld w;
  const ecs::Entity player = w.player(kMinerAt);
  const ecs::Entity mine = w.mine(from_miner(2.0f), 7);
  w.tick();
  ASSERT_EQ(w.world.get<interaction::InteractSearchComponent>(player)->current_target.value, w.id_of(mine));
  w.world.get_mut<TransformComponent>(mine)->position.value = from_miner(testing::kReach);
  w.press(player);
  w.tick();
  EXPECT_TRUE(w.given().empty());
  EXPECT_EQ(w.stored(mine), 7);

  MineWorld owned;
  const ecs::Entity stranger = owned.player(kMinerAt);
  const ecs::Entity private_mine = owned.mine(from_miner(1.0f), 7, kOre, InteractAccess::Owner);
  owned.tick();
  EXPECT_FALSE(owned.world.get<interaction::InteractSearchComponent>(stranger)->current_target.value);
  owned.press(stranger);
  owned.tick();
  EXPECT_TRUE(owned.given().empty());
  EXPECT_EQ(owned.stored(private_mine), 7);
}

TEST(InteractProducers, TwoPlayersInOneTickTheFirstTakesAllTheSecondNothing) {
  MineWorld w;
  const ecs::Entity first = w.player(kMinerAt);
  const ecs::Entity second = w.player(from_miner(2.0f));
  const ecs::Entity mine = w.mine(from_miner(1.0f), 9);
  w.tick();
  w.press(first);
  w.press(second);
  w.tick();
  const auto adds = w.given();
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].entity, first);
  EXPECT_EQ(adds[0].stack.count, 9u);
  EXPECT_EQ(w.stored(mine), 0);
  EXPECT_FALSE(adds[0].stack.source.has_value());  // no user id: attributed to no one
}

// Requests whose player fell or whose producer is gone, empty or not a
// producer do nothing; a kind without an item record keeps its store.
TEST(InteractProducers, GonePartnersAndUnknownItemsChangeNothing) {
  MineWorld w;
  const ecs::Entity player = w.player(kMinerAt);
  const ecs::Entity fallen = w.player(kMinerAt);
  w.world.get_mut<health::HealthComponent>(fallen)->health.value = 0.0f;
  const ecs::Entity mine = w.mine(from_miner(1.0f), 5);
  const ecs::Entity gone = w.mine(from_miner(1.0f), 5);
  const ecs::Entity empty = w.mine(from_miner(1.0f), 0);
  const ecs::Entity rocks = w.mine(from_miner(1.0f), 5, kUnrecorded);
  const ecs::Entity plain = w.interactable(from_miner(1.0f), InteractKind::Producer);
  w.world.delete_entity(gone);
  w.world.maintain();
  w.request(fallen, mine);
  w.request(player, gone);
  w.request(player, empty);
  w.request(player, rocks);
  w.request(player, plain);
  w.producers.run(w.world);
  EXPECT_TRUE(w.given().empty());
  EXPECT_EQ(w.stored(mine), 5);
  EXPECT_EQ(w.stored(rocks), 5);
  EXPECT_EQ(w.stored(empty), 0);
}

// The player is told its target and label when either changes, and only
// then; entities without a connection are told nothing.
TEST(CurrentTargetReplication, SentToItsPlayerOnlyOnChange) {
  MineWorld w;
  const ecs::Entity player = w.player(kMinerAt);
  const ecs::Entity unit = w.with_id(w.world.create_entity());
  w.world.insert(unit, TransformComponent(kMinerAt, 0.0f));
  w.world.insert(unit, interaction::InteractSearchComponent{});
  w.tick();
  EXPECT_TRUE(w.told(player).empty());  // nothing in reach, nothing changed

  const ecs::Entity mine = w.mine(from_miner(1.0f), 4);
  w.tick();
  auto told = w.told(player);
  ASSERT_EQ(told.size(), 1u);
  ASSERT_TRUE(told[0].current_target && told[0].current_interact_label);
  EXPECT_EQ(told[0].current_target->value, w.id_of(mine));
  EXPECT_EQ(told[0].current_interact_label->value, 10u);
  for (int i = 0; i < 3; ++i) w.tick();
  EXPECT_TRUE(w.told(player).empty());

  // The target goes: no id, the label still present.
  w.world.get_mut<producer::ProducerComponent>(mine)->item_count.value = 0;
  w.tick();
  told = w.told(player);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_FALSE(told[0].current_target);
  ASSERT_TRUE(told[0].current_interact_label);
  EXPECT_EQ(told[0].current_interact_label->value, 0u);

  // A change of the label alone carries the current target.
  const ecs::Entity bonfire = w.interactable(from_miner(1.5f), InteractKind::Consumer);
  consumer::ConsumerComponent fuel;
  fuel.item_count_max = 10;
  w.world.insert(bonfire, fuel);
  w.tick();
  told = w.told(player);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].current_interact_label->value, 8u);
  w.world.get_mut<consumer::ConsumerComponent>(bonfire)->item_count = 3;
  w.tick();
  told = w.told(player);
  ASSERT_EQ(told.size(), 1u);
  ASSERT_TRUE(told[0].current_target);
  EXPECT_EQ(told[0].current_target->value, w.id_of(bonfire));
  EXPECT_EQ(told[0].current_interact_label->value, 9u);

  // The unit without a connection saw the same changes, and nothing failed.
  EXPECT_EQ(w.world.get<interaction::InteractSearchComponent>(unit)->current_target.value, w.id_of(bonfire));
}

}  // namespace interact_producers_cases
}  // namespace velmoran::modules::interact
