// The buff damage filter and bleeding.
#include <gtest/gtest.h>

#include "core/argconfig/config.h"
#include "modules/buff/systems/bleed_buff_system.h"
#include "modules/buff/systems/buff_damage_filter.h"
#include "modules/damage/damage_world.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::buff {
namespace {

using damage::DamageKind;
using damage::testing::DamageWorld;
namespace item = inventory::item;

// The three factors differ, so a wrong one shows in the result: 10 damage becomes 20, 5 or 30.
Config buff_settings(const char* json = R"({"buffs": {"rangeddamage": {"damage_mul": 2}, "resist": {"damage_mul": 0.5},
                                                      "highdamage": {"damage_mul": 3}}})") {
  return Config::from_json_text(json).value();
}

// Bow shoots, spear is thrown, sword is melee, log stands for a spray weapon.
const inventory::ItemsDatabase& weapons() {
  // Built at the first call and kept until the program ends, so the reference outlives each filter
  // that is given it.
  static const inventory::ItemsDatabase database = [] {
    inventory::ItemsDatabase d;
    const std::pair<inventory::ItemType, inventory::ItemActionKind> kinds[] = {
        {item::Bow, inventory::ItemActionKind::rangedweapon},
        {item::Spear, inventory::ItemActionKind::throwingweapon},
        {item::Sword, inventory::ItemActionKind::meleeweapon},
        {item::Log, inventory::ItemActionKind::sprayweapon},
    };
    for (auto [kind, action] : kinds) {
      inventory::ItemInfo info;
      info.item_type = kind;
      info.item_action.kind = action;
      d.records[kind] = info;
    }
    return d;
  }();
  return database;
}

// The 60 seconds only have to be more than zero: no test here runs the step that counts buffs
// down.
BuffComponent with(std::initializer_list<BuffKind> kinds) {
  BuffComponent buffs;
  for (BuffKind kind : kinds) add_buff(buffs, kind, 60.0);
  return buffs;
}

struct BuffCase {
  const char* name;
  std::initializer_list<BuffKind> source, target;
  DamageKind kind = DamageKind::melee;
  inventory::ItemType weapon = inventory::kNoItem;
  float fire_chance = 0.0f;
  float damage;
  float fire_after = 0.0f;  // the fire chance after the filter; 0: unchanged
};

// Factors of both sides multiply: 10 × 3 × 0.5 = 15. Fire adds 0.16 to the chance, so 0.9 becomes
// 1.06. For ranged damage the weapon's action kind decides and not the kind of the hit: the spray
// weapon's hit is tagged as range too, yet stays at 10.
TEST(BuffDamageFilter, BuffsOfBothSides) {
  const BuffCase cases[] = {
      {"no buffs", {}, {}, DamageKind::melee, item::Sword, 0.0f, 10.0f},
      {"fire resist, fire hit", {}, {BuffKind::FireResist}, DamageKind::fire, item::Sword, 0.0f, 0.0f},
      {"fire resist, melee hit", {}, {BuffKind::FireResist}, DamageKind::melee, item::Sword, 0.0f, 10.0f},
      {"no environment effects, fire hit", {}, {BuffKind::NoEnvironmentEffects}, DamageKind::fire, item::Sword, 0.0f,
       0.0f},
      {"no damage, any kind", {}, {BuffKind::NoDamage}, DamageKind::explosion, item::Sword, 0.0f, 0.0f},
      {"resist", {}, {BuffKind::Resist}, DamageKind::melee, item::Sword, 0.0f, 5.0f},
      {"high damage", {BuffKind::HighDamage}, {}, DamageKind::melee, item::Sword, 0.0f, 30.0f},
      {"high damage on a resisting target", {BuffKind::HighDamage}, {BuffKind::Resist}, DamageKind::melee, item::Sword,
       0.0f, 15.0f},
      {"fire raises 0 to 0.16", {BuffKind::Fire}, {}, DamageKind::melee, item::Sword, 0.0f, 10.0f, 0.16f},
      {"fire raises 0.9 to 1.06, not capped", {BuffKind::Fire}, {}, DamageKind::melee, item::Sword, 0.9f, 10.0f, 1.06f},
      {"ranged damage, bow", {BuffKind::RangedDamage}, {}, DamageKind::range, item::Bow, 0.0f, 20.0f},
      {"ranged damage, thrown spear", {BuffKind::RangedDamage}, {}, DamageKind::range, item::Spear, 0.0f, 20.0f},
      {"ranged damage, melee weapon", {BuffKind::RangedDamage}, {}, DamageKind::melee, item::Sword, 0.0f, 10.0f},
      {"ranged damage, bare hand", {BuffKind::RangedDamage}, {}, DamageKind::melee, inventory::kNoItem, 0.0f, 10.0f},
      {"ranged damage, spray weapon", {BuffKind::RangedDamage}, {}, DamageKind::range, item::Log, 0.0f, 10.0f},
  };
  for (const BuffCase& c : cases) {
    DamageWorld w;
    w.prepare<BuffDamageFilterSystem>();
    const ecs::Entity from = w.attacker();
    const ecs::Entity to = w.receiver();
    // A side without buffs gets no BuffComponent at all, so these cases also show that the filter
    // copes with its absence.
    if (c.source.size() > 0) w.world.insert(from, with(c.source));
    if (c.target.size() > 0) w.world.insert(to, with(c.target));
    damage::DamageEvent& hit = w.hit(from, to, 10.0f);
    hit.tag = c.kind;
    hit.item = c.weapon;
    hit.fire_chance = c.fire_chance;
    // No buff here touches the power, so it must come out as 4 in each case.
    hit.power = 4.0f;
    BuffDamageFilterSystem filter(buff_settings(), weapons());
    filter.run(w.world);
    EXPECT_FLOAT_EQ(w.events()[0].damage, c.damage) << c.name;
    // A fire_after of 0 means "unchanged", so the table cannot express a chance that the filter
    // brings down to 0.
    const float fire_expected = c.fire_after != 0.0f ? c.fire_after : c.fire_chance;
    EXPECT_FLOAT_EQ(w.events()[0].fire_chance, fire_expected) << c.name;
    EXPECT_FLOAT_EQ(w.events()[0].power, 4.0f) << c.name;
  }
}

TEST(BuffDamageFilter, MissingResistFactorMakesResistersImmuneAndSelfHitsPass) {
  DamageWorld w;
  w.prepare<BuffDamageFilterSystem>();
  const ecs::Entity from = w.attacker();
  const ecs::Entity to = w.receiver();
  w.world.insert(to, with({BuffKind::Resist, BuffKind::NoDamage}));
  w.hit(from, to, 10.0f);
  // The same entity is source and target. The hit keeps its 10 damage although the target carries
  // both buffs. It is queued second, so it is events()[1].
  w.hit(to, to, 10.0f);
  BuffDamageFilterSystem filter(buff_settings("{}"), weapons());
  filter.run(w.world);
  EXPECT_FLOAT_EQ(w.events()[0].damage, 0.0f);
  EXPECT_FLOAT_EQ(w.events()[1].damage, 10.0f);
}

// Drives the bleeding by hand. Each tick chooses its own delta, and the total grows with it.
struct BleedWorld : DamageWorld {
  BleedWorld() {
    prepare<BleedBuffSystem>();
  }
  ecs::Entity bleeder(float health = 100.0f) {
    const ecs::Entity e = receiver(health);
    world.insert(e, with({BuffKind::Bleed}));
    return e;
  }
  void tick(BleedBuffSystem& bleed, double delta) {
    world.maintain();  // joins see the entities made before the last maintenance
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = delta;
    time.total += delta;
    bleed.run(world);
  }
  // Counts the whole broadcast queue. Nothing here empties it, so the number adds up over the
  // ticks.
  std::size_t notices() { return world.fetch<network::NetworkBroadcastQueue>().items.size(); }
};

// The two arguments go into the JSON as they are, without quotes, so "null" becomes a JSON null
// and "0.1" a number.
Config bleed_settings(const char* timeout, const char* percent) {
  return Config::from_json_text(std::string(R"({"buffs": {"bleed": {"damage_timeout": )") + timeout +
                                R"(, "damage_percent": )" + percent + "}}}")
      .value();
}

// The period runs for the world and not for each buff. After 0.5 s nothing happens. At 1.0 s the
// period is complete and 0.05 × 100 = 5 health is lost, and the next loss is not yet due at 1.5 s.
TEST(BleedBuff, OneWorldTimerFromStartTakesAShareOfMaximumHealth) {
  BleedWorld w;
  const ecs::Entity e = w.bleeder();
  const ecs::Entity other = w.receiver();
  // Set beforehand, so that finding kNoItem later proves that the bleeding wrote the record anew.
  w.world.get_mut<damage::DamageReceiverComponent>(e)->last_item = item::Sword;
  BleedBuffSystem bleed(bleed_settings("1.0", "0.05"));
  w.tick(bleed, 0.5);
  EXPECT_FLOAT_EQ(w.health_of(e), 100.0f);  // one period after the start, not after the buff
  w.tick(bleed, 0.5);
  EXPECT_FLOAT_EQ(w.health_of(e), 95.0f);
  EXPECT_FLOAT_EQ(w.health_of(other), 100.0f);
  const auto& record = *w.world.get<damage::DamageReceiverComponent>(e);
  // The bleeding entity is entered as its own attacker, with the world's total time as the time of
  // the hit.
  EXPECT_EQ(record.last_attacker, e);
  EXPECT_DOUBLE_EQ(record.last_hit_time, 1.0);
  EXPECT_EQ(record.last_item, inventory::kNoItem);
  EXPECT_EQ(record.last_second_item, inventory::kNoItem);
  ASSERT_EQ(w.notices(), 1u);
  const auto& item = w.world.fetch<network::NetworkBroadcastQueue>().items[0];
  const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
  // get_if and as give null for another payload or message type. The ASSERTs end the test there,
  // before the pointer is used.
  ASSERT_NE(message, nullptr);
  const auto* notice = message->as<protos::RPCDamageReceive>();
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->from, notice->to);
  EXPECT_EQ(notice->from, *w.world.fetch<id::EntityTable>().id_of(e));
  w.tick(bleed, 0.5);
  EXPECT_FLOAT_EQ(w.health_of(e), 95.0f);
}

// The share is taken from the maximum of 100 and not from the current health, so 100 falls by 10
// each time to 90, 80 and 70. A share of -0.1 would lift 95 to 105 and is held at 100. Downwards
// there is no limit: 40 - 50 = -10, then -60.
TEST(BleedBuff, Table) {
  struct Case {
    const char* name;
    const char* timeout;
    const char* percent;
    bool god;
    float health;
    std::vector<float> after;  // health after each tick of 0.1 s
  };
  const Case cases[] = {
      {"timeout 0 bleeds every tick", "0", "0.1", false, 100.0f, {90.0f, 80.0f, 70.0f}},
      {"negative share heals up to the maximum", "0", "-0.1", false, 95.0f, {100.0f, 100.0f}},
      {"no lower bound", "0", "0.5", false, 40.0f, {-10.0f, -60.0f}},
      {"an invulnerable entity does not bleed", "0", "0.1", true, 100.0f, {100.0f}},
      {"missing keys: share 0", "null", "null", false, 100.0f, {100.0f, 100.0f}},
  };
  for (const Case& c : cases) {
    BleedWorld w;
    const ecs::Entity e = w.bleeder(c.health);
    // The marker makes the entity invulnerable. It still has the Bleed buff, so the marker alone
    // must hold the loss back.
    if (c.god) w.world.insert(e, damage::GodMarkerComponent{});
    BleedBuffSystem bleed(bleed_settings(c.timeout, c.percent));
    // The same system runs through all ticks of a case, so its timer carries on from one expected
    // value to the next.
    for (float expected : c.after) {
      w.tick(bleed, 0.1);
      EXPECT_FLOAT_EQ(w.health_of(e), expected) << c.name;
    }
  }
}

}  // namespace
}  // namespace velmoran::modules::buff
