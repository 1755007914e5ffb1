// Resurrection at a heartstone: who comes back, where and how, what the
// inventory pays, and who gets the score.
#include "modules/resurrection/systems/resurrection.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "modules/damage/damage_world.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/random.h"

namespace velmoran::modules::resurrection {
namespace {

using inventory::ItemStack;
using inventory::ItemType;
namespace item = inventory::item;

constexpr Vec2 kFellAt{1.0f, 2.0f};
constexpr Vec2 kHeartstoneAt{20.0f, 30.0f};
constexpr ItemType kShield = item::SimpleShield;
constexpr ItemType kPlainHat = item::SpeedHat;

inventory::ItemInfo record(ItemType kind, std::int32_t durability, std::uint64_t stack = 1) {
  inventory::ItemInfo info;
  info.stack = stack;
  info.durability = durability;
  info.has_durability = durability >= 0;
  info.item_type = kind;
  return info;
}

// Every kind used here wears from a full durability of 100, but logs.
inventory::ItemsDatabase database() {
  inventory::ItemsDatabase db;
  for (ItemType kind : {ItemType{item::Sword}, kShield, ItemType{item::GoldenHelmet}, kPlainHat}) {
    db.records[kind] = record(kind, 100);
  }
  db.records[item::Log] = record(item::Log, -1, 50);
  return db;
}

ItemStack stack(ItemType kind, std::int32_t durability = 100, std::uint64_t count = 1) {
  return inventory::make_item_stack(record(kind, kind == item::Log ? -1 : durability), count);
}

struct HeartstoneWorld : damage::testing::DamageWorld {
  inventory::ItemsDatabase items = database();
  ResurrectionSettings settings;
  ecs::Entity player, heartstone;
  ecs::ReaderId drops_reader, analytics_reader;

  explicit HeartstoneWorld(float health = 0.0f) {
    random::seed_thread_generator(7);
    prepare<ResurrectionSystem>();
    player = receiver(health);
    place(player, kFellAt);
    heartstone = stone(kHeartstoneAt);
    world.insert(player, hierarchy::ParentComponent{{heartstone}});
    world.insert(player, character::CharacterComponent{});
    world.insert(player, ResurrectionComponent{});
    world.insert(player, inventory::InventoryComponent{});
    world.insert(player, buff::BuffComponent{});
    world.insert(player, environment::TemperatureComponent{});
    world.insert(player, interaction::InteractSearchComponent{});
    world.insert(player, score::ScoreComponent{});
    world.insert(player, network::NetworkComponent{});
    drops_reader = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
    analytics_reader = world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().register_reader();
  }
  ecs::Entity stone(Vec2 at) {
    const ecs::Entity e = attacker();
    world.insert(e, entities::EntityTypeComponent{entities::EntityType::Heartstone});
    world.insert(e, TransformComponent(at, 0.0f));
    return e;
  }
  void run() {
    world.maintain();  // joins see new entities from the next maintenance on
    ResurrectionSystem(settings, items).run(world);
  }
  std::vector<drop::DropEvent> drops() {
    const auto events = world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drops_reader);
    return {events.begin(), events.end()};
  }
  inventory::InventoryComponent& inv() { return *world.get_mut<inventory::InventoryComponent>(player); }
  std::uint32_t counter() const { return world.get<ResurrectionComponent>(player)->counter; }
  Vec2 position() const { return world.get<TransformComponent>(player)->position.get(); }
  bool gone(ecs::Entity e) {
    world.maintain();
    return !world.is_alive(e);
  }
};

TEST(Resurrection, PlayerAtZeroComesBackAtTheHeartstone) {
  HeartstoneWorld w;
  auto& buffs = *w.world.get_mut<buff::BuffComponent>(w.player);
  buff::add_buff(buffs, buff::BuffKind::Bleed, 30.0);
  w.world.get_mut<environment::TemperatureComponent>(w.player)->temperature.set(-40.0f);
  w.world.get_mut<interaction::InteractSearchComponent>(w.player)->current_target.set(77);
  auto& inbox = w.world.get_mut<network::NetworkComponent>(w.player)->received;
  inbox.push_back(protos::make_message(protos::InputInteract{}));
  inbox.push_back(protos::make_message(protos::InputMsg{}));
  inbox.push_back(protos::make_message(protos::InputInteract{}));
  // Another player's rope holds this one; a third rope holds someone else.
  const ecs::Entity grappler = w.attacker();
  character::GrapplingComponent rope;
  rope.target.set(*w.world.fetch<id::EntityTable>().id_of(w.player));
  w.world.insert(grappler, rope);
  const ecs::Entity other = w.attacker();
  rope.target.set(12345);
  w.world.insert(other, rope);

  w.run();

  EXPECT_EQ(w.counter(), 1u);
  EXPECT_FLOAT_EQ(w.health_of(w.player), 30.0f);
  EXPECT_EQ(w.position(), kHeartstoneAt);
  EXPECT_NEAR(w.body_of(w.player).position.x, kHeartstoneAt.x, 1e-5);
  EXPECT_NEAR(w.body_of(w.player).position.y, kHeartstoneAt.y, 1e-5);
  const auto& after = *w.world.get<buff::BuffComponent>(w.player);
  EXPECT_EQ(after.buffs.size(), 1u);
  ASSERT_TRUE(buff::has_buff(after, buff::BuffKind::NoDamage));
  EXPECT_EQ(after.buffs.find(buff::BuffKind::NoDamage)->remaining, 5.0);
  EXPECT_EQ(w.world.get<environment::TemperatureComponent>(w.player)->temperature.value, 0.0f);
  EXPECT_FALSE(w.world.get<interaction::InteractSearchComponent>(w.player)->current_target.value);
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_NE(inbox[0].as<protos::InputMsg>(), nullptr);
  EXPECT_FALSE(w.world.get<character::GrapplingComponent>(grappler)->target.value);
  EXPECT_EQ(w.world.get<character::GrapplingComponent>(other)->target.value, 12345u);
  const auto analytics = w.world.fetch<ecs::EventChannel<accounts::AnalyticsEvent>>().read(w.analytics_reader);
  ASSERT_EQ(analytics.size(), 1u);
  EXPECT_EQ(analytics[0].entity, w.player);
  EXPECT_EQ(analytics[0].name, "player_moved_to_heartstone");
  EXPECT_TRUE(analytics[0].properties.empty());
  EXPECT_TRUE(w.gone(w.heartstone));
}

TEST(Resurrection, WhoIsBroughtBack) {
  struct Case {
    const char* name;
    float health;
    std::function<void(HeartstoneWorld&)> setup;
    bool back;
  };
  const Case cases[] = {
      {"below zero", -15.0f, [](HeartstoneWorld&) {}, true},
      {"still alive", 0.5f, [](HeartstoneWorld&) {}, false},
      {"owns nothing",
       0.0f, [](HeartstoneWorld& w) { w.world.get_mut<hierarchy::ParentComponent>(w.player)->children.clear(); },
       false},
      {"owns something else",
       0.0f,
       [](HeartstoneWorld& w) {
         w.world.get_mut<entities::EntityTypeComponent>(w.heartstone)->kind = entities::EntityType::Chest;
       },
       false},
      {"its heartstone was destroyed",
       0.0f,
       [](HeartstoneWorld& w) {
         w.world.delete_entity(w.heartstone);
         w.world.maintain();
       },
       false},
      {"not a character", 0.0f,
       [](HeartstoneWorld& w) { w.world.remove<character::CharacterComponent>(w.player); }, false},
  };
  for (const Case& c : cases) {
    HeartstoneWorld w(c.health);
    c.setup(w);
    w.run();
    EXPECT_EQ(w.counter(), c.back ? 1u : 0u) << c.name;
    EXPECT_EQ(w.position(), c.back ? kHeartstoneAt : kFellAt) << c.name;
  }
}

TEST(Resurrection, FirstOwnedHeartstoneIsUsedAndTheSecondStays) {
  HeartstoneWorld w;
  const ecs::Entity chest = w.attacker();
  w.world.insert(chest, entities::EntityTypeComponent{entities::EntityType::Chest});
  const ecs::Entity second = w.stone({-5.0f, -5.0f});
  w.world.get_mut<hierarchy::ParentComponent>(w.player)->children = {chest, w.heartstone, second};
  w.run();
  EXPECT_EQ(w.position(), kHeartstoneAt);
  w.world.maintain();
  EXPECT_FALSE(w.world.is_alive(w.heartstone));
  EXPECT_TRUE(w.world.is_alive(second));
  EXPECT_TRUE(w.world.is_alive(chest));

  // The next death uses the second.
  w.world.get_mut<health::HealthComponent>(w.player)->health.set(0.0f);
  w.world.get_mut<hierarchy::ParentComponent>(w.player)->children = {chest, second};
  w.run();
  EXPECT_EQ(w.counter(), 2u);
  EXPECT_EQ(w.position(), (Vec2{-5.0f, -5.0f}));
}

TEST(Resurrection, EquipmentPays) {
  struct Case {
    const char* name;
    ResurrectionSettings settings;
    ItemType hat;
    std::int32_t sword_durability;
    std::int32_t shield_durability;
    // Expected afterwards.
    std::size_t drops;
    std::size_t grid_stacks;
    std::optional<std::int32_t> shield;  // durability left, none when gone
    bool hat_kept;
    bool cursor_kept;
    std::int32_t sword;  // durability of the grid's sword, 0 when gone
  };
  const Case cases[] = {
      {"both chances and losses 0: only the cursor leaves", {}, kPlainHat, 100, 100, 1, 2, 100, true, false, 100},
      {"drop chance 1: everything is dropped", {.drop_chance = 1.0f}, kPlainHat, 100, 100, 5, 0, std::nullopt, false,
       false, 0},
      {"destroy chance 1: everything is destroyed", {.destroy_chance = 1.0f}, kPlainHat, 100, 100, 0, 0, std::nullopt,
       false, false, 0},
      {"plain loss wears grid and shield", {.durability_loss = 0.1f}, kPlainHat, 100, 100, 1, 2, 90, true, false, 90},
      {"golden helmet, break chance 0: only the shield wears, with the helmet's loss",
       {.drop_chance = 1.0f, .durability_loss = 0.1f, .durability_loss_helmet = 0.25f},
       item::GoldenHelmet, 100, 100, 0, 2, 75, true, true, 100},
      {"golden helmet, break chance 1: the helmet breaks",
       {.helmet_break_chance = 1.0f}, item::GoldenHelmet, 100, 100, 0, 2, 100, false, true, 100},
      {"shield at 30 losing half of 100 breaks", {.durability_loss = 0.5f}, kPlainHat, 50, 30, 1, 1, std::nullopt, true,
       false, 0},
      {"shield at 60 losing half of 100 keeps 10", {.durability_loss = 0.5f}, kPlainHat, 50, 60, 1, 1, 10, true, false,
       0},
  };
  for (const Case& c : cases) {
    HeartstoneWorld w;
    w.settings = c.settings;
    auto& inv = w.inv();
    inv.grid.slots[0].stack = stack(item::Sword, c.sword_durability);
    inv.grid.slots[3].stack = stack(item::Log, -1, 5);
    inv.shield_slot.value.stack = stack(kShield, c.shield_durability);
    inv.hat_slot.value.stack = stack(c.hat);
    inv.cursor.value.stack = stack(item::Log, -1, 2);
    inv.grid.is_dirty = false;
    for (auto& slot : inv.grid.slots) slot.is_dirty = false;
    inv.shield_slot.dirty = false;

    w.run();

    std::size_t grid_stacks = 0;
    for (const auto& slot : w.inv().grid.slots) grid_stacks += slot.stack ? 1 : 0;
    const auto drops = w.drops();
    EXPECT_EQ(drops.size(), c.drops) << c.name;
    EXPECT_EQ(grid_stacks, c.grid_stacks) << c.name;
    const auto& shield = w.inv().shield_slot;
    EXPECT_EQ(shield.value.stack ? std::optional(shield.value.stack->item.durability) : std::nullopt, c.shield)
        << c.name;
    EXPECT_TRUE(shield.dirty && shield.value.is_dirty) << c.name << ": the shield slot is always sent";
    EXPECT_EQ(w.inv().hat_slot.value.stack.has_value(), c.hat_kept) << c.name;
    EXPECT_EQ(w.inv().cursor.value.stack.has_value(), c.cursor_kept) << c.name;
    const auto& sword = w.inv().grid.slots[0].stack;
    EXPECT_EQ(sword ? sword->item.durability : 0, c.sword) << c.name;
    // The grid is sent whole unless a golden helmet kept it out of play.
    EXPECT_EQ(w.inv().grid.is_dirty, c.hat != item::GoldenHelmet) << c.name;
    for (const drop::DropEvent& d : drops) {
      EXPECT_EQ(d.entity, w.player) << c.name;
      EXPECT_EQ(d.position.x, kFellAt.x) << c.name << ": drops fall where the player fell";
      EXPECT_EQ(d.position.y, kFellAt.y) << c.name;
      EXPECT_TRUE(d.direction.x >= 0.0f && d.direction.x < 1.0f && d.direction.y >= 0.0f && d.direction.y < 1.0f)
          << c.name;
    }
  }
}

TEST(Resurrection, KillerFromAnotherConnectionGetsHalfTheScore) {
  using Identity = std::optional<std::optional<std::string>>;
  struct Case {
    const char* name;
    Identity victim, killer;
    std::uint32_t killer_score;
  };
  const Case cases[] = {
      {"another identity", std::optional<std::string>("a"), std::optional<std::string>("b"), 100 + 25},
      {"the same identity", std::optional<std::string>("a"), std::optional<std::string>("a"), 100},
      {"victim without identity, killer with one", std::optional<std::string>(), std::optional<std::string>("b"),
       100 + 25},
      {"both without identity", std::optional<std::string>(), std::optional<std::string>(), 100},
      {"killer's identity not known yet", std::optional<std::string>("a"), std::nullopt, 100},
  };
  for (const Case& c : cases) {
    HeartstoneWorld w;
    w.world.get_mut<score::ScoreComponent>(w.player)->score.set(51);
    w.world.get_mut<network::NetworkComponent>(w.player)->client_info = c.victim;
    const ecs::Entity killer = w.attacker();
    score::ScoreComponent points;
    points.score.set(100);
    points.best_score = 110;
    w.world.insert(killer, points);
    network::NetworkComponent client;
    client.client_info = c.killer;
    w.world.insert(killer, std::move(client));
    w.world.get_mut<damage::DamageReceiverComponent>(w.player)->last_attacker = killer;

    w.run();

    EXPECT_EQ(w.world.get<score::ScoreComponent>(w.player)->score.value, 0u) << c.name;
    const auto& reward = *w.world.get<score::ScoreComponent>(killer);
    EXPECT_EQ(reward.score.value, c.killer_score) << c.name;
    EXPECT_EQ(reward.best_score, std::max<std::uint32_t>(110, c.killer_score)) << c.name;
  }
}

// Set on foot from the seat, a rider that was spraying has its spray ended
// for the viewers; other seat actions end silently.
TEST(Resurrection, SeatedPlayerIsSetOnFootAtTheHeartstone) {
  for (const auto action :
       {character::TransportAction::TransportShooting, character::TransportAction::TransportSpraying}) {
    SCOPED_TRACE(static_cast<int>(action));
    HeartstoneWorld w;
    w.world.insert_resource(network::NetworkBroadcastQueue{});
    w.world.register_component<id::IdComponent>();
    w.world.insert(w.player, id::IdComponent{42});
    const ecs::Entity seat = w.attacker();
    w.world.insert(seat, transport::TransportSeatComponent{.occupant = w.player});
    auto& state = *w.world.get_mut<character::CharacterComponent>(w.player);
    state.state = character::TransportState{.action = action, .seat = seat};
    state.transport.value = 2;
    w.world.insert(w.player, transport::TransportDriverComponent{});

    w.run();

    std::size_t stops = 0;
    for (const auto& item : w.world.fetch<network::NetworkBroadcastQueue>().items) {
      const auto* message = std::get_if<network::AnyMessage>(&item.payload);
      if (message != nullptr && message->as<protos::RPCPlayerStopSpraying>() != nullptr) ++stops;
    }
    EXPECT_EQ(stops, action == character::TransportAction::TransportSpraying ? 1u : 0u);

    const auto& after = *w.world.get<character::CharacterComponent>(w.player);
    ASSERT_TRUE(std::holds_alternative<character::NormalState>(after.state));
    EXPECT_EQ(std::get<character::NormalState>(after.state).action, character::NormalAction::Stay);
    EXPECT_EQ(after.transport.value, 0u);
    EXPECT_TRUE(after.transport.dirty);
    EXPECT_FALSE(w.world.get<transport::TransportSeatComponent>(seat)->occupant);
    EXPECT_FALSE(w.world.has<transport::TransportDriverComponent>(w.player));
    const auto& body = *w.world.get<physics::PhysicsComponent>(w.player);
    EXPECT_TRUE(body.enabled);  // back in the physics world, rebuilt at its next step
    EXPECT_TRUE(body.rebuild);
    EXPECT_EQ(w.position(), kHeartstoneAt);
    EXPECT_NEAR(w.body_of(w.player).position.x, kHeartstoneAt.x, 1e-5);
    EXPECT_NEAR(w.body_of(w.player).position.y, kHeartstoneAt.y, 1e-5);
  }
}

}  // namespace
}  // namespace velmoran::modules::resurrection
