// Area heal on foot: who is healed (relation, tag, reach, world borders,
// full health) and by how much, the phases with the stamina-slowed timers,
// a switched item, stamina, wear and breaking, and walking meanwhile.
#include "modules/character/systems/character_normal_aoe_heal.h"

#include <gtest/gtest.h>

#include "broadcast_fixtures.h"
#include "character_fixtures.h"

namespace velmoran::modules::character {
namespace aoe_heal_cases {

using namespace testing;
using inventory::InventoryComponent;
using inventory::ItemActionKind;

constexpr inventory::ItemType kHealWand = 109;
constexpr inventory::ItemType kSword = 1;
// The reach and the position are whole numbers that a float holds exactly, so kAt.x + kReach is
// exactly 104. The reach test depends on that to put one entity right on the edge.
constexpr float kReach = 4.0f;
constexpr Vec2 kAt{100.0f, 100.0f};

// The timeouts are binary fractions, as is the 0.0625 tick, so repeated subtraction gives exact
// timer values and the tests can count ticks. The durability defaults to -1; tests that look at
// wear or breaking pass a positive one.
inventory::ItemInfo heal_wand(float health = 20.0f, std::int32_t durability = -1,
                              inventory::HandType hand = inventory::HandType::onehanded) {
  inventory::AoeHealWeaponAction heal;
  heal.distance = kReach;
  heal.health = health;
  heal.stamina = 12.0f;
  heal.pre_timeout = 0.125;
  heal.post_timeout = 0.25;
  heal.hand_type = hand;
  return record(kHealWand, ItemActionKind::aoehealweapon, heal, durability);
}

// The member order matters: C++ builds members in the order they are declared, and the system's
// constructor takes the database and the generator. Moving the system above them would hand it
// objects that are not built yet.
struct HealWorld {
  ecs::World world;
  inventory::ItemsDatabase database;
  random::Generator random{3};
  CharacterNormalAOEHealSystem system;
  std::uint64_t next_id = 10;

  HealWorld()
      : system(*Config::from_json_text(R"({"hats": {"rockethat": {"speed_while_punching": 0.25}}})"),
               database_with_hand(database), random) {
    world.register_component<TransformComponent>();
    world.register_component<CharacterComponent>();
    world.register_component<InventoryComponent>();
    world.register_component<InputComponent>();
    world.register_component<SpeedComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<network::NetworkComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.register_component<stamina::StaminaComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<hierarchy::ChildComponent>();
    // The first number is the tick length and the second the current time. Nothing in the fixture
    // advances the clock, so a stamina spend is stamped 10.0 whichever tick it happens in.
    world.insert_resource(core::gameworld::Time{0.0625, 10.0});
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 200.0f, 200.0f});
    world.insert_resource(tags::Tags{});
    world.insert_resource(id::EntityTable{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(ecs::EventChannel<inventory::BreakItemEvent>{});
    world.insert_resource(core::gameworld::PerfStatistics{});
  }

  // This runs inside the constructor's initializer list, so the hand item is recorded before the
  // system's constructor receives the database. It is static and works on its argument alone,
  // because the HealWorld object is still being built at that point.
  static const inventory::ItemsDatabase& database_with_hand(inventory::ItemsDatabase& database) {
    database.records[kHandItem] = melee(kHandItem, 0.2, 0.3);
    return database;
  }

  // An entity with health and an id at `at`, tagged "healable" unless told not.
  ecs::Entity body(Vec2 at, float health, float max_health = 100.0f, bool healable = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    health::HealthComponent h;
    h.health.value = health;
    h.max_health.value = max_health;
    world.insert(e, h);
    world.insert(e, id::IdComponent{next_id});
    // The id is raised here and not in the line above, so the component and the entity table get
    // the same number. The first body gets 10, the second 11.
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), next_id++, e);
    if (healable) world.fetch_mut<tags::Tags>().set_entity_tags(e.index, std::vector{tags::Tag::Healable});
    // The hash keeps the position given here. If a test moves a body later by changing its
    // transform, it has to update the hash as well, since tick() runs nothing but the heal system.
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    world.maintain();
    return e;
  }

  // The defaults put the healer in the fire phase with timer 0, so a single tick() performs the
  // heal. Tests of the wind-up pass phase::kPre with a timer of their own. The healer is an
  // ordinary healable body first, which is why it can be healed by its own pulse.
  ecs::Entity healer(InventoryComponent inventory, float health = 100.0f, std::uint8_t phase = phase::kFire,
                     double timer = 0.0) {
    const ecs::Entity e = body(kAt, health);
    NormalState state = timed_state(NormalAction::AOEHeal, timer);
    state.phase = phase;
    world.insert(e, CharacterComponent{.state = state});
    world.insert(e, std::move(inventory));
    world.insert(e, InputComponent{});
    world.insert(e, SpeedComponent{.speed = 4.0f, .multiplier = 1.0f});
    world.insert(e, physics::VelocityComponent{});
    world.insert(e, network::NetworkComponent{});
    world.insert(e, experience::ExperienceComponent{});
    stamina::StaminaComponent stamina;
    stamina.max_stamina.value = 100.0f;
    stamina.stamina.value = 100.0f;
    // The slowdown takes effect when low_mode is set: a tick of 0.0625 s then takes 0.0625 * 0.5 =
    // 0.03125 s off the timer.
    stamina.weapon_slowdown = 0.5f;
    world.insert(e, stamina);
    world.insert(e, buff::BuffComponent{});
    world.insert(e, progression::SkillTreeComponent{});
    world.maintain();
    return e;
  }

  // The relation is nothing more than a ChildComponent whose parent is the owner. An entity made
  // with body() alone has no such link and counts as a stranger to the healer.
  ecs::Entity friend_of(ecs::Entity owner, Vec2 at, float health, bool healable = true) {
    const ecs::Entity e = body(at, health, 100.0f, healable);
    hierarchy::ChildComponent child;
    child.parent = owner;
    world.insert(e, child);
    world.maintain();
    return e;
  }

  // The broadcast queue is emptied before the system runs, so queue() shows the messages of the
  // latest tick alone. Messages queued on an entity's own NetworkComponent are not cleared here
  // and add up over ticks.
  void tick() {
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    system.run(world);
    world.maintain();
  }
  float health(ecs::Entity e) const { return world.get<health::HealthComponent>(e)->health.value; }
  const NormalState& state(ecs::Entity e) const { return std::get<NormalState>(world.get<CharacterComponent>(e)->state); }
  const network::NetworkBroadcastQueue& queue() const { return world.fetch<network::NetworkBroadcastQueue>(); }
  InventoryComponent& inventory(ecs::Entity e) { return *world.get_mut<InventoryComponent>(e); }
};

InventoryComponent holding(const inventory::ItemInfo& item) {
  InventoryComponent inventory;
  put(inventory, 0, item);
  return inventory;
}

// Each entity differs from a healed one in a single respect. The reach is exclusive: 3.99 away is
// healed, exactly 4 is not. A missing 0.05 health is too little to count as hurt, while 95 + 20 is
// capped at the maximum of 100.
TEST(AreaHeal, HealsTheHealerAndRelatedHealableEntitiesInReachAndInsideTheBorders) {
  HealWorld w;
  const ecs::Entity healer = w.healer(holding(heal_wand()), 50.0f);
  const ecs::Entity near = w.friend_of(healer, {kAt.x + kReach - 0.01f, kAt.y}, 50.0f);
  const ecs::Entity at_reach = w.friend_of(healer, {kAt.x + kReach, kAt.y}, 50.0f);
  const ecs::Entity untagged = w.friend_of(healer, {kAt.x + 1.0f, kAt.y}, 50.0f, false);
  const ecs::Entity stranger = w.body({kAt.x + 1.0f, kAt.y + 1.0f}, 50.0f);
  const ecs::Entity nearly_full = w.friend_of(healer, {kAt.x, kAt.y + 1.0f}, 99.95f);
  const ecs::Entity topped_up = w.friend_of(healer, {kAt.x, kAt.y - 1.0f}, 95.0f);
  w.tick();

  EXPECT_FLOAT_EQ(w.health(healer), 70.0f);
  EXPECT_FLOAT_EQ(w.health(near), 70.0f);
  EXPECT_FLOAT_EQ(w.health(at_reach), 50.0f);
  EXPECT_FLOAT_EQ(w.health(untagged), 50.0f);
  EXPECT_FLOAT_EQ(w.health(stranger), 50.0f);
  EXPECT_FLOAT_EQ(w.health(nearly_full), 99.95f);
  EXPECT_FLOAT_EQ(w.health(topped_up), 100.0f);
  EXPECT_TRUE(w.world.get<health::HealthComponent>(topped_up)->health.dirty);
  EXPECT_TRUE(w.world.get<health::HealthComponent>(topped_up)->health.is_setted);

  std::vector<ecs::Entity> healed;
  for (const auto& [e, message] : broadcasts_of<protos::RPCHealReceive>(w.queue())) {
    healed.push_back(e);
    EXPECT_EQ(message->id, w.world.get<id::IdComponent>(e)->id);
  }
  // The order in which the system visits entities is no part of the rule under test, so both lists
  // are sorted by entity index before they are compared.
  const auto by_index = [](ecs::Entity a, ecs::Entity b) { return a.index < b.index; };
  std::sort(healed.begin(), healed.end(), by_index);
  std::vector<ecs::Entity> expected{healer, near, topped_up};
  std::sort(expected.begin(), expected.end(), by_index);
  EXPECT_EQ(healed, expected);
  const auto pulses = broadcasts_of<protos::RPCAOEHeal>(w.queue());
  ASSERT_EQ(pulses.size(), 1u);
  EXPECT_EQ(pulses[0].first, healer);
}

TEST(AreaHeal, NobodyOnOrBeyondTheWorldBorderIsHealed) {
  HealWorld w;
  // The right border moves to x = 101, so the two friends stand 1 and 2 units from the healer,
  // well within the reach of 4. The border is then the one thing that can exclude them, and
  // standing exactly on it already does.
  w.world.fetch_mut<tiled::WorldBorders>() = {0.0f, 0.0f, 101.0f, 200.0f};
  const ecs::Entity healer = w.healer(holding(heal_wand()), 50.0f);
  const ecs::Entity on_edge = w.friend_of(healer, {101.0f, kAt.y}, 50.0f);
  const ecs::Entity beyond = w.friend_of(healer, {102.0f, kAt.y}, 50.0f);
  w.tick();
  EXPECT_FLOAT_EQ(w.health(healer), 70.0f);
  EXPECT_FLOAT_EQ(w.health(on_edge), 50.0f);
  EXPECT_FLOAT_EQ(w.health(beyond), 50.0f);
}

TEST(AreaHeal, TheDamageLevelRaisesTheHeal) {
  HealWorld w;
  const ecs::Entity healer = w.healer(holding(heal_wand(10.0f)), 50.0f);
  // The bonus multiplies the wand's health: 10 * 2 = 20, which takes the healer from 50 to 70.
  w.world.get_mut<experience::ExperienceComponent>(healer)->damage_bonus = 2.0f;
  w.tick();
  EXPECT_FLOAT_EQ(w.health(healer), 70.0f);
}

TEST(AreaHeal, AHealOfNobodyStillSpendsStaminaWearsTheItemAndTellsTheViewers) {
  HealWorld w;
  // The healer is at full health and alone, so there is nobody to heal. The costs are still paid:
  // stamina goes from 100 to 100 - 12 = 88 and durability from 10 to 9.
  const ecs::Entity healer = w.healer(holding(heal_wand(20.0f, 10)));
  w.tick();
  EXPECT_TRUE(broadcasts_of<protos::RPCHealReceive>(w.queue()).empty());
  EXPECT_EQ(broadcasts_of<protos::RPCAOEHeal>(w.queue()).size(), 1u);
  EXPECT_FLOAT_EQ(w.world.get<stamina::StaminaComponent>(healer)->stamina.value, 88.0f);
  EXPECT_DOUBLE_EQ(w.world.get<stamina::StaminaComponent>(healer)->last_spend_time, 10.0);
  EXPECT_EQ(w.inventory(healer).grid.slots[0].stack->item.durability, 9);
  EXPECT_EQ(w.state(healer).phase, phase::kPost);
  // The tick that fires also enters the post phase with the whole post timeout; no tick length has
  // been taken off yet.
  EXPECT_DOUBLE_EQ(w.state(healer).timer, 0.25);
  ASSERT_TRUE(w.state(healer).item.has_value());
  EXPECT_EQ(w.state(healer).item->item_type, kHealWand);
}

// The heal still counts in the tick that uses up the wand: health rises to 70 and the slot is
// emptied. The notice of the break goes to the healer's own network queue and not to the broadcast
// queue.
TEST(AreaHeal, AWandWithOneDurabilityBreaksOnItsFirstHeal) {
  HealWorld w;
  const ecs::Entity healer = w.healer(holding(heal_wand(20.0f, 1)), 50.0f);
  w.tick();
  EXPECT_FLOAT_EQ(w.health(healer), 70.0f);
  EXPECT_FALSE(w.inventory(healer).grid.slots[0].stack.has_value());
  const auto broken = queued_of<protos::RPCItemBroken>(*w.world.get<network::NetworkComponent>(healer));
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0]->item_type, kHealWand);
}

TEST(AreaHeal, PhasesRunOnTheStaminaSlowedTimers) {
  HealWorld w;
  const ecs::Entity healer = w.healer(holding(heal_wand()), 50.0f, phase::kPre, 0.125);
  w.world.get_mut<stamina::StaminaComponent>(healer)->low_mode = true;  // half speed
  int pre_ticks = 0;
  // The limit of 100 ticks turns a phase that never ends into a failed expectation instead of a
  // test that hangs.
  while (w.state(healer).phase == phase::kPre && pre_ticks < 100) {
    w.tick();
    ++pre_ticks;
  }
  EXPECT_EQ(pre_ticks, 6);  // 0.125 s at 0.03125 per tick, plus the tick that finds it below 0
  EXPECT_EQ(w.state(healer).phase, phase::kFire);
  // The tick that ends the wind-up only switches to the fire phase. The heal itself comes with the
  // next tick.
  EXPECT_FLOAT_EQ(w.health(healer), 50.0f);
  w.tick();
  EXPECT_FLOAT_EQ(w.health(healer), 70.0f);
  w.world.get_mut<stamina::StaminaComponent>(healer)->low_mode = false;
  int post_ticks = 0;
  while (w.state(healer).action == NormalAction::AOEHeal && post_ticks < 100) {
    w.tick();
    ++post_ticks;
  }
  // At full speed the 0.25 s timer reaches 0 after four ticks, which does not end the phase yet.
  // The fifth takes it to -0.0625 and the sixth finds it below 0 and leaves the action.
  EXPECT_EQ(post_ticks, 6);
  EXPECT_FLOAT_EQ(w.health(healer), 70.0f);
}

TEST(AreaHeal, SwitchingItemsDuringTheWindUpHealsNobody) {
  HealWorld w;
  // A timer of -1 is already below 0, so the first tick ends the wind-up.
  const ecs::Entity healer = w.healer(holding(heal_wand()), 50.0f, phase::kPre, -1.0);
  put(w.inventory(healer), 1, melee(kSword, 0.2, 0.3));
  // The wand stays in slot 0, but the active slot now holds a sword. The fire phase goes by the
  // item held at that moment, so no heal happens, no stamina is spent and the state records the
  // sword.
  w.inventory(healer).active_index.value = 1;
  w.tick();  // Pre ends
  w.tick();  // Fire: nothing healed, Post with timer 0
  EXPECT_EQ(w.state(healer).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(healer).timer, 0.0);
  EXPECT_EQ(w.state(healer).item->item_type, kSword);
  w.tick();  // the timer goes below 0
  EXPECT_EQ(w.state(healer).action, NormalAction::AOEHeal);
  w.tick();
  EXPECT_EQ(w.state(healer).action, NormalAction::Stay);
  EXPECT_FLOAT_EQ(w.health(healer), 50.0f);
  EXPECT_FLOAT_EQ(w.world.get<stamina::StaminaComponent>(healer)->stamina.value, 100.0f);
}

// The walking speed is 4 with one hand and 0 with both. The rocket hat allows walking with both
// hands at the speed_while_punching factor from the fixture's config: 4 * 0.25 = 1.
TEST(AreaHeal, WalksWithOneHand_BothHandsStandUnlessTheRocketHatIsWorn) {
  struct Case {
    const char* name;
    inventory::HandType hand;
    bool rocket_hat;
    float speed_y;
  };
  const Case cases[] = {
      {"one hand", inventory::HandType::onehanded, false, 4.0f},
      {"both hands", inventory::HandType::twohanded, false, 0.0f},
      {"both hands with the rocket hat", inventory::HandType::twohanded, true, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HealWorld w;
    InventoryComponent inventory = holding(heal_wand(20.0f, -1, c.hand));
    if (c.rocket_hat) wear_hat(inventory, kRocketHat);
    // One tick leaves 0.9375 s on the timer, so the velocity is read while the wind-up is still
    // running.
    const ecs::Entity healer = w.healer(std::move(inventory), 100.0f, phase::kPre, 1.0);
    w.world.get_mut<InputComponent>(healer)->move = {0.0f, 1.0f};
    w.tick();
    EXPECT_FLOAT_EQ(w.world.get<physics::VelocityComponent>(healer)->linear.y, c.speed_y);
  }
}

}  // namespace aoe_heal_cases
}  // namespace velmoran::modules::character
