// The shield filter: armour, piercing, wear and breaking, the shields that
// strike back, and built-in shields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/damage/damage_world.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/shield/systems/shield_filter.h"
#include "utils/random.h"

namespace velmoran::modules::shield {
namespace {

using damage::DamageEvent;
using damage::DamageKind;
using inventory::ItemInfo;
using inventory::ItemType;
namespace item = inventory::item;

// The chance is spliced into the JSON with std::to_string, so 1.0f is written as 1.000000. The
// parse result is dereferenced at once, which means the text must stay valid JSON when a section
// is added.
Config shield_settings(float daemon_fire_chance = 1.0f) {
  return *Config::from_json_text(R"({"shields": {"spikeshield": {"mirror_damage": 0.5},
      "cactusshield": {"mirror_damage": 0.25}, "nightmareshield": {"mirror_damage": 0.75},
      "daemonshield": {"fire_chance": )" +
                                 std::to_string(daemon_fire_chance) + "}}}");
}

// A shield record: armour {absorb 2, resist 0.5, fire 1.0}, push x0.5.
ItemInfo shield_item(ItemType kind, std::int32_t durability = 10) {
  inventory::ShieldAction action;
  // With these numbers a melee hit of 10 leaves (10 - 2) x 0.5 = 4, the value most tests below
  // look for. Changing them means working out those expectations again.
  action.armor.absorb = 2.0f;
  action.armor.resist = 0.5f;
  action.armor.custom_resist[DamageKind::fire] = 1.0f;
  action.push = 0.5f;
  ItemInfo info;
  info.item_type = kind;
  info.stack = 1;
  info.durability = durability;
  // A negative durability stands for an item that has none; tests pass -1 when the shield must
  // outlast many hits.
  info.has_durability = durability >= 0;
  info.item_action = inventory::ItemAction(inventory::ItemActionKind::shield, action);
  return info;
}

struct ShieldWorld : damage::testing::DamageWorld {
  // Must be declared before the system, because members are initialised in declaration order and
  // the system is built from it. The records are added only afterwards, in the constructor body,
  // and the built-in spike shield is still found, so the system has to look at this very object
  // and not at a copy.
  inventory::ItemsDatabase database;
  ShieldDamageFilterSystem system;
  ecs::ReaderId broken_reader;

  explicit ShieldWorld(Config config = shield_settings()) : system(config, database) {
    prepare<ShieldDamageFilterSystem>();
    // Registered before a test can run the system, so that broken() sees the breaks of that run.
    broken_reader = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>().register_reader();
    // Cactus and nightmare shields get no record on purpose. Worn ones still work, since the item
    // in the slot brings its own action; a built-in shield is known only by its kind and needs the
    // record.
    for (ItemType kind : {item::SimpleShield, item::SpikeShield, item::PolarShield, item::IgnorePushShield,
                          item::DaemonShield}) {
      database.records[kind] = shield_item(kind);
    }
  }
  void run() { system.run(world); }

  std::vector<inventory::BreakItemEvent> broken() {
    std::vector<inventory::BreakItemEvent> out;
    for (const auto& e : world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>().read(broken_reader)) {
      out.push_back(e);
    }
    return out;
  }
  // Counts whatever is in the broadcast queue, without looking at the type of message.
  std::size_t notices() { return world.fetch<network::NetworkBroadcastQueue>().items.size(); }
  void connect(ecs::Entity e) { world.insert(e, network::NetworkComponent{}); }
  // Call connect(e) first: the component is dereferenced without a check.
  std::vector<network::AnyMessage>& outgoing(ecs::Entity e) {
    return world.get_mut<network::NetworkComponent>(e)->outgoing;
  }
};

TEST(ShieldArmor, AbsorbThenResistByKind) {
  struct Case {
    std::string name;
    DamageKind kind;
    float damage, power, push;
    float want_damage, want_power, want_push;
  };
  // The range row in full: damage (6 - 2) x 0.5 = 2, power (12 - 2) x 0.5 = 5, push 8 x 0.5 = 4.
  // Damage and power go through absorb and resist separately, each stopping at 0, so melee 1 does
  // not turn negative. Push knows only its own factor: fire is resisted completely, yet its push
  // of 4 still leaves 2.
  const std::vector<Case> cases = {
      {"melee 10", DamageKind::melee, 10, 0, 0, 4, 0, 0},
      {"fire 10, fully resisted", DamageKind::fire, 10, 6, 4, 0, 0, 2},
      {"melee 1, all absorbed", DamageKind::melee, 1, 1, 0, 0, 0, 0},
      {"range with power and push", DamageKind::range, 6, 12, 8, 2, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShieldWorld w;
    const ecs::Entity carrier = w.shield_carrier(shield_item(item::SimpleShield));
    DamageEvent& hit = w.hit(w.attacker(), carrier, c.damage);
    hit.power = c.power;
    hit.push = c.push;
    hit.tag = c.kind;
    w.run();
    ASSERT_EQ(w.events().size(), 1u);
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.want_damage);
    EXPECT_FLOAT_EQ(w.events()[0].power, c.want_power);
    EXPECT_FLOAT_EQ(w.events()[0].push, c.want_push);
  }
}

TEST(ShieldArmor, SelfInflictedHitsAndCarriersWithoutShieldAreLeftAlone) {
  ShieldWorld w;
  const ecs::Entity carrier = w.shield_carrier(shield_item(item::SimpleShield));
  const ecs::Entity bare = w.shield_carrier(shield_item(item::SimpleShield));
  // Only the stack is removed. The carrier keeps its inventory and its slot, which is a different
  // case from the receiver below that has no shield at all.
  w.world.get_mut<inventory::InventoryComponent>(bare)->shield_slot.value.stack.reset();
  // An empty shield slot hides a built-in shield.
  w.world.register_component<damage::BuiltInShieldComponent>();
  w.world.insert(bare, damage::BuiltInShieldComponent{item::SpikeShield});
  const ecs::Entity nothing = w.receiver();
  w.hit(carrier, carrier, 10);
  w.hit(w.attacker(), bare, 10);
  w.hit(w.attacker(), nothing, 10);
  const auto durability = w.shield_of(carrier)->item.durability;
  // A copy of the generator's state. If it still equals the live one after the run, none of the
  // three hits took a random number.
  const random::Generator before = random::thread_generator();
  w.run();
  ASSERT_EQ(w.events().size(), 3u);
  for (const DamageEvent& e : w.events()) EXPECT_EQ(e.damage, 10.0f);
  EXPECT_EQ(w.shield_of(carrier)->item.durability, durability);
  EXPECT_TRUE(random::thread_generator() == before);
}

TEST(ShieldPiercing, ChanceByShieldKind) {
  struct Case {
    std::string name;
    ItemType kind;
    float chance;
    double low, high;  // share of hits that pierce
    bool draws;
  };
  const std::vector<Case> cases = {
      {"ordinary shield, chance 1", item::SimpleShield, 1.0f, 1.0, 1.0, true},
      {"polar shield, chance 1 halved", item::PolarShield, 1.0f, 0.45, 0.55, true},
      {"ignore-push shield", item::IgnorePushShield, 1.0f, 0.0, 0.0, false},
      {"chance at the draw threshold", item::SimpleShield, 0.001f, 0.0, 0.0, false},
  };
  constexpr int kHits = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShieldWorld w;
    // A fixed seed makes the polar row repeatable; its count has to fall between 450 and 550 of
    // the 1000 hits.
    random::seed_thread_generator(2024);
    // Without durability the shield survives all 1000 hits. With the default of 10 it would be
    // gone after the tenth, and later hits would keep their full 10 and be counted as pierced.
    const ecs::Entity carrier = w.shield_carrier(shield_item(c.kind, -1));
    const ecs::Entity foe = w.attacker();
    for (int i = 0; i < kHits; ++i) w.hit(foe, carrier, 10).ignore_shield_chance = c.chance;
    const random::Generator before = random::thread_generator();
    w.run();
    int pierced = 0;
    for (const DamageEvent& e : w.events()) {
      // Full damage means the armour was passed by; otherwise the hit must show the reduced 4,
      // with nothing in between.
      if (e.damage == 10.0f) {
        ++pierced;
      } else {
        EXPECT_FLOAT_EQ(e.damage, 4.0f);
      }
    }
    EXPECT_GE(pierced, c.low * kHits);
    EXPECT_LE(pierced, c.high * kHits);
    EXPECT_EQ(w.notices(), static_cast<std::size_t>(pierced));
    // Tells a chance that was drawn and lost from one that was never drawn. A chance of 0.001 and
    // the ignore-push shield must both leave the generator as it was.
    EXPECT_EQ(random::thread_generator() == before, !c.draws);
  }
}

TEST(ShieldPiercing, NoticeNamesAttackerAndTargetForTheTargetsViewers) {
  ShieldWorld w;
  const ecs::Entity carrier = w.shield_carrier(shield_item(item::SimpleShield));
  const ecs::Entity foe = w.attacker();
  w.hit(foe, carrier, 10).ignore_shield_chance = 1.0f;
  w.run();
  const auto& items = w.world.fetch<network::NetworkBroadcastQueue>().items;
  ASSERT_EQ(items.size(), 1u);
  // The notice is addressed through the target: the viewers are those of the carrier, not those of
  // the attacker.
  const auto* to = std::get_if<network::BroadcastToViewers>(&items[0].recipients);
  ASSERT_NE(to, nullptr);
  EXPECT_EQ(to->entity, carrier);
  const auto* message = std::get<network::AnyMessage>(items[0].payload).as<protos::RPCDamageThroughShield>();
  ASSERT_NE(message, nullptr);
  const auto& table = w.world.fetch<id::EntityTable>();
  // The message carries the ids of the entity table rather than the world's entity handles.
  EXPECT_EQ(message->from, *table.id_of(foe));
  EXPECT_EQ(message->to, *table.id_of(carrier));
  // A piercing hit still wears the shield.
  EXPECT_EQ(w.shield_of(carrier)->item.durability, 9);
}

TEST(ShieldWear, UnrelatedHitsWearTeamMatesDoNot) {
  ShieldWorld w;
  const ecs::Entity carrier = w.shield_carrier(shield_item(item::SimpleShield, 10));
  const ecs::Entity foe = w.attacker();
  const ecs::Entity mate = w.attacker();
  w.same_team({carrier, mate});
  auto& slot = w.world.get_mut<inventory::InventoryComponent>(carrier)->shield_slot;
  // Both flags are cleared by hand so that the checks after each run show what that run set, and
  // not what building the carrier left behind.
  slot.dirty = false;
  slot.value.is_dirty = false;

  w.hit(mate, carrier, 10);
  w.run();
  EXPECT_FLOAT_EQ(w.events()[0].damage, 4.0f);  // reduced all the same
  EXPECT_EQ(w.shield_of(carrier)->item.durability, 10);
  EXPECT_FALSE(slot.dirty || slot.value.is_dirty);

  // The filter leaves the events in the list, so without this the team mate's hit would go through
  // the second run as well.
  w.events().clear();
  w.hit(foe, carrier, 10);
  w.hit(foe, carrier, 10);
  w.run();
  // One point for each hit of the foe: 10 - 2 = 8. The team mate's earlier hit cost nothing.
  EXPECT_EQ(w.shield_of(carrier)->item.durability, 8);
  EXPECT_TRUE(slot.dirty && slot.is_setted && slot.value.is_dirty);
}

// A shield at durability 1 breaks on the next unrelated hit whether or not
// its carrier is connected; only a connected one is told.
TEST(ShieldWear, BreakingEmptiesTheSlotAndIsReported) {
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "connected carrier" : "carrier without a connection");
    ShieldWorld w;
    const ecs::Entity carrier = w.shield_carrier(shield_item(item::SimpleShield, 1));
    if (connected) w.connect(carrier);
    w.hit(w.attacker(), carrier, 10);
    // A second hit in the same run shows that breaking takes effect at once, between two events,
    // and not at the end of the run.
    w.hit(w.attacker(), carrier, 10);
    w.run();
    EXPECT_EQ(w.shield_of(carrier), nullptr);
    EXPECT_TRUE(w.world.get<inventory::InventoryComponent>(carrier)->shield_slot.value.is_dirty);
    // The hit that breaks the shield is still reduced by it, from 10 to 4; only the next one gets
    // through whole.
    EXPECT_FLOAT_EQ(w.events()[0].damage, 4.0f);
    EXPECT_FLOAT_EQ(w.events()[1].damage, 10.0f);  // the shield is gone
    const auto broken = w.broken();
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_TRUE(broken[0].broken_slot.is_shield);
    EXPECT_EQ(broken[0].entity, carrier);
    EXPECT_EQ(broken[0].item_type, item::SimpleShield);
    // outgoing() may be asked only for the connected carrier, as the other one has no network
    // component.
    if (connected) {
      ASSERT_EQ(w.outgoing(carrier).size(), 1u);
      const auto* message = w.outgoing(carrier)[0].as<protos::RPCItemBroken>();
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->item_type, item::SimpleShield);
    }
  }
}

TEST(ShieldWear, ItemWithoutDurabilityNeverBreaks) {
  ShieldWorld w;
  const ecs::Entity carrier = w.shield_carrier(shield_item(item::SimpleShield, -1));
  const ecs::Entity foe = w.attacker();
  for (int i = 0; i < 20; ++i) w.hit(foe, carrier, 10);
  w.run();
  ASSERT_NE(w.shield_of(carrier), nullptr);
  EXPECT_EQ(w.shield_of(carrier)->item.durability, -1);
  EXPECT_TRUE(w.broken().empty());
}

// The armour turns 10 into 4, and the share is taken from that: spike answers with 2, cactus with
// 1, nightmare with 3. Power and push are sent back as the armour left them, (4 - 2) x 0.5 = 1 and
// 6 x 0.5 = 3, without the share.
TEST(ShieldAnswers, SpikedShieldsReflectWhatIsLeftAfterTheArmor) {
  struct Case {
    ItemType kind;
    float share;
  };
  for (const Case& c : {Case{item::SpikeShield, 0.5f}, Case{item::CactusShield, 0.25f},
                        Case{item::NightmareShield, 0.75f}}) {
    SCOPED_TRACE(inventory::item_type_name(c.kind));
    ShieldWorld w;
    const ecs::Entity carrier = w.shield_carrier(shield_item(c.kind));
    const ecs::Entity foe = w.attacker();
    DamageEvent& hit = w.hit(foe, carrier, 10);
    hit.power = 4;
    hit.push = 6;
    hit.tag = DamageKind::range;
    hit.item = item::SimpleShield;
    w.hit(foe, w.receiver(), 3);  // an unshielded target in between
    w.run();
    ASSERT_EQ(w.events().size(), 3u);
    // Answers are appended behind all the original hits, so the one to the first hit stands at
    // index 2, after the hit on the unshielded target.
    const DamageEvent& answer = w.events()[2];
    EXPECT_EQ(answer.from, carrier);
    EXPECT_EQ(answer.to, foe);
    EXPECT_FLOAT_EQ(answer.damage, 4.0f * c.share);
    EXPECT_FLOAT_EQ(answer.power, 1.0f);
    EXPECT_FLOAT_EQ(answer.push, 3.0f);
    EXPECT_EQ(answer.tag, DamageKind::range);
    EXPECT_EQ(answer.item, item::SimpleShield);
  }
}

TEST(ShieldAnswers, BuiltInSpikeShieldReflectsAndNeverWears) {
  ShieldWorld w;
  w.world.register_component<damage::BuiltInShieldComponent>();
  const ecs::Entity creature = w.receiver();
  w.world.insert(creature, damage::BuiltInShieldComponent{item::SpikeShield});
  const ecs::Entity foe = w.attacker();
  for (int i = 0; i < 3; ++i) w.hit(foe, creature, 10);
  w.run();
  // Three hits followed by their three answers, each worth 4 x 0.5 = 2.
  ASSERT_EQ(w.events().size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(w.events()[i].damage, 4.0f);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(w.events()[i].to, foe);
    EXPECT_FLOAT_EQ(w.events()[i].damage, 2.0f);
  }
  // The record is shared by every creature with this kind of built-in shield, so a hit must not
  // wear it down.
  EXPECT_EQ(w.database.records.at(item::SpikeShield).durability, 10);
  EXPECT_TRUE(w.broken().empty());
}

TEST(ShieldAnswers, BuiltInShieldOfAKindWithoutItemsRecordIsNoShield) {
  ShieldWorld w;
  w.world.register_component<damage::BuiltInShieldComponent>();
  const ecs::Entity creature = w.receiver();
  w.world.insert(creature, damage::BuiltInShieldComponent{item::CactusShield});  // no record
  w.hit(w.attacker(), creature, 10);
  w.run();
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].damage, 10.0f);
}

TEST(ShieldAnswers, DaemonShieldAnswersEveryHitWithFire) {
  ShieldWorld w(shield_settings(1.0f));
  const ecs::Entity carrier = w.shield_carrier(shield_item(item::DaemonShield));
  const ecs::Entity foe = w.attacker();
  const ecs::Entity mate = w.attacker();
  w.same_team({carrier, mate});
  // Being on the carrier's team does not spare the attacker here: both hits are answered, in the
  // order they came.
  for (ecs::Entity from : {foe, mate}) {
    DamageEvent& hit = w.hit(from, carrier, 10);
    hit.power = 4;
    hit.push = 6;
  }
  w.run();
  ASSERT_EQ(w.events().size(), 4u);
  for (int i = 2; i < 4; ++i) {
    const DamageEvent& answer = w.events()[i];
    EXPECT_EQ(answer.from, carrier);
    EXPECT_EQ(answer.to, i == 2 ? foe : mate);
    // The answer carries fire but no damage of its own, while its power and push are still those
    // of the reduced hit.
    EXPECT_EQ(answer.damage, 0.0f);
    EXPECT_EQ(answer.fire_chance, 1.0f);
    EXPECT_FLOAT_EQ(answer.power, 1.0f);  // as the hit after the armour
    EXPECT_FLOAT_EQ(answer.push, 3.0f);
  }
}

TEST(ShieldAnswers, DaemonShieldWithoutItsSettingNeverBurns) {
  // With an empty configuration the shield has no fire chance, which must mean no answer rather
  // than a default one.
  ShieldWorld w(*Config::from_json_text("{}"));
  const ecs::Entity carrier = w.shield_carrier(shield_item(item::DaemonShield));
  w.hit(w.attacker(), carrier, 10);
  w.run();
  EXPECT_EQ(w.events().size(), 1u);
}

}  // namespace
}  // namespace velmoran::modules::shield
