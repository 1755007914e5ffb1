// Using items on foot: the invocation a use queues and how it is switched to
// its real run, the progress notices to the user and the broadcasts to the
// viewers, the interruption after one second, the wait for the native-action
// walk, and the item check.
#include "modules/character/systems/character_normal_using.h"

#include <gtest/gtest.h>

#include "broadcast_fixtures.h"
#include "core/argconfig/config_json.h"
#include "character_fixtures.h"
#include "core/argconfig/record_reader.h"
#include "core/ecs/system.h"
#include "modules/actions/systems/native_actions.h"
#include "modules/health/components.h"

namespace velmoran::modules::character {
namespace using_cases {

using namespace testing;
using actions::ActionInvocations;
using inventory::InventoryComponent;
using inventory::ItemActionKind;

constexpr inventory::ItemType kStaminaPotion = 211;
constexpr std::uint64_t kUserId = 42;
constexpr const char* kAction = "buff";

inventory::ItemInfo potion(double pre = 2.0, inventory::UseEffect effect = inventory::UseEffect::none) {
  inventory::UseAction use;
  use.action = kAction;
  auto args = std::make_shared<ConfigNode>();
  args->value = "stamina";
  use.args = std::move(args);
  use.pre_timeout = pre;
  use.effect = effect;
  use.effect_interval = 0.5;
  return record(kStaminaPotion, ItemActionKind::use, use);
}

struct UseWorld {
  ecs::World world;
  double clock = 1000.0;
  CharacterNormalUsingSystem system{[this] { return clock; }};
  ecs::ReaderId analytics_reader;

  UseWorld() {
    world.register_component<CharacterComponent>();
    world.register_component<InventoryComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<InputComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<network::NetworkComponent>();
    world.insert_resource(core::gameworld::Time{0.25, 10.0});
    world.insert_resource(ActionInvocations{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    analytics_reader = world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{}).register_reader();
    world.insert_resource(core::gameworld::PerfStatistics{});
  }

  ecs::Entity user(const inventory::ItemInfo& item, bool with_client = true, bool with_id = true) {
    const ecs::Entity e = world.create_entity();
    InventoryComponent inventory;
    put(inventory, 0, item);
    const std::string uuid = inventory.grid.slots[0].stack->uuid;
    world.insert(e, std::move(inventory));
    NormalState state;
    state.action = NormalAction::Using;
    state.use = UsingData{.uuid = uuid};
    world.insert(e, CharacterComponent{.state = state});
    stamina::StaminaComponent stamina;
    stamina.weapon_slowdown = 0.5f;
    world.insert(e, stamina);
    world.insert(e, InputComponent{});
    world.insert(e, physics::VelocityComponent{.linear = {3.0f, 3.0f}});
    if (with_client) world.insert(e, network::NetworkComponent{});
    if (with_id) id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), kUserId, e);
    world.maintain();
    return e;
  }

  void tick() {
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    system.run(world);
    world.maintain();
    clock += world.fetch<core::gameworld::Time>().delta;
  }
  const NormalState& state(ecs::Entity e) const { return std::get<NormalState>(world.get<CharacterComponent>(e)->state); }
  UseStage stage(ecs::Entity e) const { return state(e).use->stage; }
  ActionInvocations& invocations() { return world.fetch_mut<ActionInvocations>(); }
  const actions::ActionInvocation* invocation(ecs::Entity e) {
    return actions::get_action_invocation(invocations(), e, kAction);
  }
  std::vector<const protos::RPCActiveSlotProgress*> progress(ecs::Entity e) {
    return queued_of<protos::RPCActiveSlotProgress>(*world.get<network::NetworkComponent>(e));
  }
  const network::NetworkBroadcastQueue& queue() const { return world.fetch<network::NetworkBroadcastQueue>(); }
  std::span<const accounts::AnalyticsEvent> analytics() {
    return world.fetch<ecs::EventChannel<accounts::AnalyticsEvent>>().read(analytics_reader);
  }
};

TEST(Using, AStartQueuesTheDryRunAndTheWindUpEndsInItsRealRun) {
  UseWorld w;
  const ecs::Entity u = w.user(potion(1.0));
  w.tick();
  EXPECT_EQ(w.stage(u), UseStage::Progress);
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(u)->linear, (Vec2{0.0f, 0.0f}));
  const actions::ActionInvocation* queued = w.invocation(u);
  ASSERT_NE(queued, nullptr);
  EXPECT_TRUE(queued->dry_run);
  EXPECT_EQ(queued->energy, 2);
  EXPECT_EQ(queued->active_item, kStaminaPotion);
  EXPECT_TRUE(std::holds_alternative<actions::ActionTargetThis>(queued->target));
  ASSERT_NE(queued->args, nullptr);
  EXPECT_EQ(queued->args->value, "stamina");

  // 1 s at 0.25 per tick: four winding ticks, then the switch.
  for (int i = 0; i < 4; ++i) {
    w.tick();
    EXPECT_EQ(w.stage(u), UseStage::Progress) << i;
  }
  EXPECT_EQ(w.invocation(u)->energy, 6);
  w.tick();
  EXPECT_EQ(w.stage(u), UseStage::Waiting);
  EXPECT_FALSE(w.invocation(u)->dry_run);
  EXPECT_EQ(w.invocation(u)->energy, 7);

  // With a steady pace: one notice at the start of the wind-up, {0, 0} at its end.
  const auto sent = w.progress(u);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FLOAT_EQ(sent[0]->progress, 0.0f);
  EXPECT_FLOAT_EQ(sent[0]->speed, 1.0f);
  EXPECT_FLOAT_EQ(sent[1]->progress, 0.0f);
  EXPECT_FLOAT_EQ(sent[1]->speed, 0.0f);
}

TEST(Using, AUseWaitsForTheNativeActionWalkToDropItsInvocation) {
  UseWorld w;
  const ecs::Entity u = w.user(potion(0.0));
  w.tick();  // Start
  w.tick();  // no wind-up: at once to its real run, without any notice
  EXPECT_EQ(w.stage(u), UseStage::Waiting);
  EXPECT_TRUE(w.progress(u).empty());
  EXPECT_TRUE(w.queue().items.empty());
  for (int i = 0; i < 40; ++i) w.tick();
  EXPECT_EQ(w.stage(u), UseStage::Waiting);

  actions::take_action_invocation(w.invocations(), u, kAction);  // the walk is done with it
  w.world.get_mut<InputComponent>(u)->primary_action = true;
  w.tick();
  EXPECT_EQ(w.stage(u), UseStage::Finished);
  w.tick();
  EXPECT_EQ(w.state(u).action, NormalAction::Stay);
  EXPECT_FALSE(w.world.get<InputComponent>(u)->primary_action);
}

TEST(Using, AnInvocationDroppedDuringTheWindUpEndsTheUse) {
  UseWorld w;
  const ecs::Entity u = w.user(potion(2.0));
  w.tick();
  w.tick();
  actions::take_action_invocation(w.invocations(), u, kAction);
  w.tick();
  EXPECT_EQ(w.stage(u), UseStage::Finished);
  const auto sent = w.progress(u);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FLOAT_EQ(sent[1]->speed, 0.0f);
}

TEST(Using, PressingOrMovingInterruptsOnlyAfterTheFirstSecond) {
  for (const bool by_moving : {false, true}) {
    SCOPED_TRACE(by_moving ? "moving" : "pressing");
    UseWorld w;
    const ecs::Entity u = w.user(potion(3.0));
    w.tick();
    auto* input = w.world.get_mut<InputComponent>(u);
    if (by_moving) {
      input->move = {1.0f, 0.0f};
    } else {
      input->primary_action = true;
    }
    for (int i = 0; i < 4; ++i) {  // elapsed 0.25 ... 1.0: not more than a second
      w.tick();
      EXPECT_EQ(w.stage(u), UseStage::Progress) << i;
    }
    EXPECT_TRUE(w.analytics().empty());
    w.tick();  // elapsed 1.25
    EXPECT_EQ(w.stage(u), UseStage::Finished);
    EXPECT_EQ(w.invocation(u), nullptr);
    const auto events = w.analytics();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].entity, u);
    EXPECT_EQ(events[0].name, "player_use");
    EXPECT_EQ(events[0].properties.at("item_type"), "staminapotion");
    EXPECT_FLOAT_EQ(w.progress(u).back()->speed, 0.0f);
  }
}

TEST(Using, TheViewersSeeTheAnimationEveryIntervalAndTheEffect) {
  UseWorld w;
  const ecs::Entity u = w.user(potion(5.0, inventory::UseEffect::teleport));
  w.tick();
  std::size_t attacks = 0, effects = 0;
  for (int i = 0; i < 16; ++i) {  // 4 s of wind-up
    w.tick();
    for (const auto& [e, attack] : broadcasts_of<protos::RPCPlayerAttack>(w.queue())) {
      EXPECT_EQ(e, u);
      EXPECT_EQ(attack->id, kUserId);
      EXPECT_EQ(attack->item_type, kStaminaPotion);
      EXPECT_EQ(attack->pre_timeout, 0.0f);
      EXPECT_EQ(attack->attack_type, 0u);
      if (i == 0) { EXPECT_EQ(attacks, 0u); }
      ++attacks;
    }
    for (const auto& [e, effect] : broadcasts_of<protos::RPCEntityEffect>(w.queue())) {
      EXPECT_EQ(effect->index, 1u);
      ++effects;
    }
  }
  // The first winding tick shows both at once; then every 2 s (8 ticks + the
  // tick that resets) and every 0.5 s (2 ticks + 1).
  EXPECT_EQ(attacks, 2u);
  EXPECT_EQ(effects, 6u);
}

TEST(Using, AUserWithoutAnIdIsNotShownButStillWindsUp_OneWithoutAClientGetsNoNotices) {
  UseWorld w;
  const ecs::Entity hidden = w.user(potion(0.5), true, false);
  const ecs::Entity unit = w.user(potion(0.5), false, false);
  for (int i = 0; i < 4; ++i) w.tick();
  EXPECT_TRUE(w.queue().items.empty());
  EXPECT_EQ(w.stage(hidden), UseStage::Waiting);
  EXPECT_EQ(w.stage(unit), UseStage::Waiting);
}

TEST(Using, ALowStaminaUserWindsUpAtItsOwnPaceAndGetsFreshNotices) {
  UseWorld w;
  const ecs::Entity u = w.user(potion(2.0));
  w.world.get_mut<stamina::StaminaComponent>(u)->low_mode = true;
  w.tick();
  int ticks = 0;
  while (w.stage(u) == UseStage::Progress && ticks < 100) {
    w.tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 17);  // 2 s at half pace: 16 winding ticks, then the switch
  EXPECT_GT(w.progress(u).size(), 3u);
}

TEST(Using, TheUseEndsWhenTheActiveSlotNoLongerHoldsTheStackInUse) {
  struct Case {
    const char* name;
    void (*change)(InventoryComponent&);
  };
  const Case cases[] = {
      {"another stack of the same kind", [](InventoryComponent& inv) { put(inv, 0, potion()); }},
      {"the slot switched", [](InventoryComponent& inv) { inv.active_index.value = 3; }},
      {"the slot outside the grid", [](InventoryComponent& inv) { inv.active_index.value = 1000; }},
      {"the stack used up", [](InventoryComponent& inv) { inv.grid.slots[0].stack.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseWorld w;
    const ecs::Entity u = w.user(potion(2.0));
    w.tick();
    w.tick();
    const std::size_t notices = w.progress(u).size();
    c.change(*w.world.get_mut<InventoryComponent>(u));
    w.tick();
    EXPECT_EQ(w.stage(u), UseStage::Finished);
    EXPECT_EQ(w.progress(u).size(), notices) << "no notice on this path";
    EXPECT_NE(w.invocation(u), nullptr) << "left to the native-action walk";
    w.tick();
    EXPECT_EQ(w.state(u).action, NormalAction::Stay);
  }
}

// The queries the use asks of the pending invocations.
TEST(ActionInvocationQueries, TakeRemovesOnceAndLeavesTheEntitysEntry) {
  ActionInvocations all;
  const ecs::Entity e{3, 1};
  actions::ActionInvocation first;
  first.energy = 5;
  actions::queue_action_invocation(all, e, "heal", first);
  EXPECT_TRUE(actions::has_action_invocation(all, e, "heal"));
  EXPECT_FALSE(actions::has_action_invocation(all, e, "Heal"));
  EXPECT_EQ(actions::get_action_invocation(all, e, "HEAL"), nullptr);

  actions::ActionInvocation second;
  second.energy = 9;
  actions::queue_action_invocation(all, e, "heal", second);  // replaces
  ASSERT_NE(actions::get_action_invocation(all, e, "heal"), nullptr);
  EXPECT_EQ(actions::get_action_invocation(all, e, "heal")->energy, 9);

  const auto taken = actions::take_action_invocation(all, e, "heal");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->energy, 9);
  EXPECT_FALSE(actions::has_action_invocation(all, e, "heal"));
  EXPECT_FALSE(actions::take_action_invocation(all, e, "heal"));
  ASSERT_TRUE(all.entities.contains(e));
  EXPECT_TRUE(all.entities.at(e).invocations.empty());
  EXPECT_EQ(actions::get_action_invocation(all, e, "heal"), nullptr);
  EXPECT_EQ(actions::get_action_invocation(all, e, "other"), nullptr);
}

TEST(ActionInvocationQueries, AReusedIndexDoesNotSeeItsPredecessorsInvocations) {
  ActionInvocations all;
  actions::queue_action_invocation(all, ecs::Entity{3, 1}, "heal", {});
  const ecs::Entity successor{3, 2};
  EXPECT_FALSE(actions::has_action_invocation(all, successor, "heal"));
  EXPECT_EQ(actions::get_action_invocation(all, successor, "heal"), nullptr);
  EXPECT_FALSE(actions::take_action_invocation(all, successor, "heal"));
  EXPECT_TRUE(actions::has_action_invocation(all, ecs::Entity{3, 1}, "heal"));
}

// A whole use of a healing item, with the native-action walk after the use
// step as the dispatcher orders them: the health rises once the wind-up is
// over, the item is used up and the use ends. At full health the use ends at
// once and keeps its item.
TEST(Using, AHealingItemHealsUsesItselfUpAndEnds) {
  for (const float start : {50.0f, 100.0f}) {
    UseWorld w;
    ecs::ensure_access<actions::NativeActionsSystem>(w.world);
    actions::NativeActionsSystem walk;
    inventory::UseAction use;
    use.action = "heal";
    use.args = std::make_shared<const ConfigNode>(records::node_of(nlohmann::json::parse(R"({"heal": 30})"), nullptr));
    use.pre_timeout = 0.5;
    const ecs::Entity u = w.user(record(330, ItemActionKind::use, use));
    health::HealthComponent health;
    health.health.value = start;
    health.max_health.value = 100.0f;
    w.world.insert(u, health);
    for (int i = 0; i < 10; ++i) {
      w.tick();
      walk.run(w.world);
    }
    const bool wounded = start < 100.0f;
    EXPECT_EQ(w.world.get<health::HealthComponent>(u)->health.value, wounded ? 80.0f : 100.0f) << start;
    EXPECT_EQ(w.world.get<InventoryComponent>(u)->grid.slots[0].stack.has_value(), !wounded) << start;
    EXPECT_EQ(w.state(u).action, NormalAction::Stay) << start;
    EXPECT_EQ(actions::get_action_invocation(w.invocations(), u, "heal"), nullptr) << start;
  }
}

}  // namespace using_cases
}  // namespace velmoran::modules::character
