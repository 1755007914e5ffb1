// Melee on foot: the damage builder's two forms, walking and dashing while
// punching, the phases, what a strike hits (fan or all round), its stamina,
// and the wear and breaking of the held item.
#include "modules/character/systems/character_normal_punching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "action_fixtures.h"
#include "core/argconfig/config_loader.h"
#include "modules/character/melee_damage.h"
#include "modules/character/rules.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace melee_cases {

using namespace testing;
using inventory::HandType;
using inventory::InventoryComponent;
using inventory::ItemInfo;

// The item type ends up in each damage and wear event, so two different types let a test tell the
// stored weapon from the one now held.
constexpr inventory::ItemType kSword = 1;
constexpr inventory::ItemType kDarkSword = 43;
// Handed to the system that every MeleeWorld starts with. The walking test swaps in its own
// settings because there the rocket hat factor varies by row.
constexpr PunchingSettings kSettings{
    .rocket_hat_walk = 0.5f,
    .stamina = {.skill = 0.5f, .buff = 0.5f, .magic_hat = 0.5f, .eagle_hat = 0.5f}};

// The parts of a melee weapon that the tests vary. The defaults describe a one-handed blade with a
// 90 degree fan, a reach of 2, no weight and no dash. Tests that check wear set a durability of
// their own instead of relying on -1.
struct Blade {
  inventory::ItemType kind = kSword;
  std::int32_t durability = -1;
  HandType hand = HandType::onehanded;
  float weight = 0.0f;
  float dodge = 0.0f;
  float attack_angle = 90.0f;
  float distance = 2.0f;
  double pre = 0.2, post = 0.3;
};

// Turns the varied parts into an item record. The damage, power, push and chance values are fixed
// and differ from each other, so a swapped field would show in an event. The stamina cost of 8 is
// what the strike test later finds missing from the attacker.
ItemInfo blade(const Blade& b) {
  inventory::MeleeWeaponAction action;
  action.hand_type = b.hand;
  action.pre_timeout = b.pre;
  action.post_timeout = b.post;
  action.distance = b.distance;
  action.attack_angle = b.attack_angle;
  action.stamina = 8.0f;
  action.damage = 12.0f;
  action.power = 3.0f;
  action.push = 1.5f;
  action.critical_chance = 0.25f;
  action.ignore_shield_chance = 0.125f;
  action.weight = b.weight;
  action.dodge = b.dodge;
  action.tag = damage::DamageKind::melee;
  return record(b.kind, inventory::ItemActionKind::meleeweapon, action, b.durability);
}

// Puts a character straight into one phase of an attack, with its own copy of the weapon apart
// from the inventory. The timer of 5 is long enough that a wind-up does not end within a single
// tick. The strike phase does not wait for it: a state made with phase::kFire strikes on the next
// run.
NormalState punching(const ItemInfo& weapon, std::uint8_t at_phase = phase::kPre, double timer = 5.0) {
  NormalState state = timed_state(NormalAction::Punching, timer);
  state.phase = at_phase;
  state.item = weapon;
  return state;
}

// The system member is built from the base's database, which works because the base part is
// constructed first.
struct MeleeWorld : ActionWorld {
  CharacterNormalPunchingSystem system{kSettings, database};
  void run() { system.run(world); }
};

// Sets every option of the action, including fire, redirect, tag multipliers and a follow-up
// action, so that whatever is missing from an event was left out by the form and not by the
// weapon.
TEST(MeleeDamage, OneEventPerHitOtherThanTheSkippedOneByForm) {
  inventory::MeleeWeaponAction action;
  action.damage = 7.0f;
  action.power = 2.0f;
  action.push = 0.5f;
  action.critical_chance = 0.3f;
  action.ignore_shield_chance = 0.4f;
  action.tag = damage::DamageKind::melee;
  action.redirect = true;
  action.make_fire = true;
  action.tag_mul = {{tags::Tag::Buildings, 2.0f}};
  action.action = actions::FreeFormChanceAction{.chance = 1.0f, .action = "heal"};
  const ecs::Entity attacker{1, 1}, a{2, 1}, seat{3, 1}, b{4, 1};
  // The skipped entity stands in the middle, so the two events also show that the order of the
  // other hits is kept.
  const std::vector<ecs::Entity> hits{a, seat, b};
  struct Case {
    const char* name;
    MeleeDamageForm form;
    float fire;
    bool redirectable, extras;
  };
  // The seat form drops the fire chance and the extras although the weapon has them. On foot both
  // are passed on, and a changed held item takes away redirection alone.
  const Case cases[] = {
      {"seat", kSeatMelee, 0.0f, true, false},
      {"on foot", on_foot_melee(false), kMeleeFireChance, true, true},
      {"on foot, held item changed", on_foot_melee(true), kMeleeFireChance, false, true},
  };
  for (const Case& c : cases) {
    std::vector<damage::DamageEvent> out;
    append_melee_damage(out, hits, seat, attacker, action, kSword, c.form);
    ASSERT_EQ(out.size(), 2u) << c.name;
    EXPECT_EQ(out[0].to, a) << c.name;
    EXPECT_EQ(out[1].to, b) << c.name;
    for (const damage::DamageEvent& e : out) {
      EXPECT_EQ(e.from, attacker);
      EXPECT_FLOAT_EQ(e.damage, 7.0f);
      EXPECT_FLOAT_EQ(e.power, 2.0f);
      EXPECT_FLOAT_EQ(e.push, 0.5f);
      EXPECT_FLOAT_EQ(e.critical_chance, 0.3f);
      EXPECT_FLOAT_EQ(e.ignore_shield_chance, 0.4f);
      EXPECT_FLOAT_EQ(e.fire_chance, c.fire) << c.name;
      EXPECT_EQ(e.item, kSword);
      EXPECT_EQ(e.second_item, inventory::kNoItem);
      EXPECT_EQ(e.tag, damage::DamageKind::melee);
      EXPECT_EQ(e.redirectable, c.redirectable) << c.name;
      EXPECT_FALSE(e.no_mirror || e.ignore_relation || e.no_credit);
      // The extras are the tag multipliers and the follow-up action. They are pointers that stay
      // null in the seat form, hence the guard before they are dereferenced below.
      EXPECT_EQ(e.tag_mul != nullptr, c.extras) << c.name;
      EXPECT_EQ(e.action != nullptr, c.extras) << c.name;
      if (c.extras) {
        EXPECT_FLOAT_EQ(e.tag_mul->at(tags::Tag::Buildings), 2.0f);
        EXPECT_EQ(e.action->action, "heal");
      }
    }
  }
}

// One-handed, the share is 1 minus the weight, and the hat and the skill each take 0.1 off that
// weight: 0.3 becomes 0.2 and then 0.1, giving 0.8 and 0.9. Two-handed, the character stands still
// unless the hat or the skill lets it walk, and then a factor of 0.5 applies on top: 0.5 x 0.8 =
// 0.4, a speed of 4.
TEST(Punching, WalkingShareByHandsHatAndSkill) {
  struct Case {
    const char* name;
    HandType hand;
    float weight;
    bool rocket_hat, maneuverability;
    float rocket_walk;  // "hats.rockethat.speed_while_punching"
    float share;        // of speed x multiplier = 10
  };
  const Case cases[] = {
      {"one-handed, weight 0.3", HandType::onehanded, 0.3f, false, false, 0.5f, 0.7f},
      {"rocket hat takes 0.1", HandType::onehanded, 0.3f, true, false, 0.5f, 0.8f},
      {"and maneuverability 0.1 more", HandType::onehanded, 0.3f, true, true, 0.5f, 0.9f},
      {"a weight of 0.1 is not reduced", HandType::onehanded, 0.1f, true, true, 0.5f, 0.9f},
      {"two-handed stands", HandType::twohanded, 0.3f, false, false, 0.5f, 0.0f},
      {"two-handed with rocket hat", HandType::twohanded, 0.3f, true, false, 0.5f, 0.5f * 0.8f},
      {"two-handed with maneuverability", HandType::twohanded, 0.3f, false, true, 0.5f, 0.5f * 0.8f},
      {"rocket hat without its key stands", HandType::twohanded, 0.3f, true, false, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    MeleeWorld w;
    // The walking factor is part of the settings given at construction, so each row replaces the
    // system before the character is run.
    w.system = CharacterNormalPunchingSystem(PunchingSettings{.rocket_hat_walk = c.rocket_walk}, w.database);
    const ItemInfo weapon = blade({.hand = c.hand, .weight = c.weight});
    InventoryComponent inventory = holding(weapon);
    if (c.rocket_hat) wear_hat(inventory, kRocketHat);
    // The timer is already below 0, so the first tick ends the wind-up and the second strikes.
    // That leaves the last two ticks for the recovery, which lasts 0.3.
    const ecs::Entity e = w.character(std::move(inventory), punching(weapon, phase::kPre, -1.0));
    w.world.get_mut<InputComponent>(e)->move = {1.0f, 0.0f};
    if (c.maneuverability) w.world.get_mut<progression::SkillTreeComponent>(e)->selected_skills = {kSkillManeuverability};
    // Through the wind-up, the strike and the recovery.
    for (int tick = 0; tick < 4; ++tick) {
      w.run();
      // The share has to be the same in every phase, so it is checked after each tick and not just
      // at the end.
      EXPECT_NEAR(w.velocity(e).x, 10.0f * c.share, 1e-4f) << c.name << " tick " << tick;
    }
  }
}

// With both timeouts at 0 an attack still takes five ticks: two for the wind-up, one for the
// strike and two for the recovery. A timer at exactly 0 has not run out yet; it must be below 0
// when the tick begins.
TEST(Punching, WindUpStrikeRecoveryThenStay) {
  MeleeWorld w;
  const ItemInfo weapon = blade({.pre = 0.0, .post = 0.0});
  const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kPre, 0.0));
  w.thing({51.5f, 50.0f});
  // The wind-up runs its timer below 0, the next tick ends it.
  w.run();
  EXPECT_EQ(w.state(e).phase, phase::kPre);
  w.run();
  EXPECT_EQ(w.state(e).phase, phase::kFire);
  // Entering the strike phase deals no damage by itself. The hit comes with the following tick.
  EXPECT_TRUE(w.damage().empty());
  w.run();
  EXPECT_EQ(w.damage().size(), 1u);
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  w.run();
  // The recovery also starts at 0, so this tick merely takes its timer below 0.
  EXPECT_EQ(w.state(e).action, NormalAction::Punching);
  w.run();
  EXPECT_EQ(w.state(e).action, NormalAction::Stay);
  // The stored weapon is released with the attack, so a later state does not carry an old record.
  EXPECT_FALSE(w.state(e).item.has_value());
}

TEST(Punching, LowStaminaStretchesTheWindUp) {
  MeleeWorld w;
  const ItemInfo weapon = blade({});
  const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kPre, 0.4));
  w.stamina(e).low_mode = true;  // weapon_slowdown 0.5
  w.run();
  // The timer loses 0.05 here, half of a 0.1 step, so the wind-up lasts twice as long in low
  // stamina mode.
  EXPECT_NEAR(w.state(e).timer, 0.35, 1e-9);
}

TEST(Punching, TheStrikeHitsTheFanPaysStaminaAndWears) {
  MeleeWorld w;
  ItemInfo weapon = blade({.durability = 5});
  // The action is edited in place before the weapon is copied into both the inventory and the
  // state. Changing it after those copies would have no effect on the strike.
  auto& action = std::get<inventory::MeleeWeaponAction>(weapon.item_action.settings);
  action.make_fire = true;
  action.redirect = true;
  const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kFire));
  const ecs::Entity ahead = w.thing({52.0f, 50.0f});
  // Two units away like the target ahead, so distance does not rule it out; it is missed because
  // it lies outside the 90 degree fan around +x.
  const ecs::Entity behind = w.thing({48.0f, 50.0f});
  const ecs::Entity too_far = w.thing({53.5f, 50.0f});  // reach 2 + own radius 0.5
  w.run();
  ASSERT_EQ(w.damage().size(), 1u);
  const damage::DamageEvent& hit = w.damage()[0];
  EXPECT_EQ(hit.from, e);
  EXPECT_EQ(hit.to, ahead);
  EXPECT_FLOAT_EQ(hit.damage, 12.0f);
  EXPECT_FLOAT_EQ(hit.fire_chance, kMeleeFireChance);
  EXPECT_TRUE(hit.redirectable);
  EXPECT_EQ(hit.item, kSword);
  (void)behind;
  (void)too_far;
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 92.0f);
  // The wear goes to the stack in the inventory slot, one point per strike however many targets
  // there are to hit.
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 4);
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  // The recovery starts with the full post timeout, replacing the 5 the state came with. The
  // strike's own tick takes nothing off it.
  EXPECT_DOUBLE_EQ(w.state(e).timer, 0.3);
}

// No other body is placed, so the attacker is all the strike could find. It must not count as a
// target, or it would damage itself and wear the weapon from 5 to 4.
TEST(Punching, AStrikeThatFindsOnlyTheAttackerHitsNothingWearsNothingAndKeepsDashing) {
  MeleeWorld w;
  const ItemInfo weapon = blade({.durability = 5, .dodge = 0.8f});
  const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kFire));
  w.run();
  EXPECT_TRUE(w.damage().empty());
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 5);
  EXPECT_TRUE(w.broken().empty());
  EXPECT_NEAR(w.velocity(e).x, 10.0f * 0.8f, 1e-4f);  // facing +x, no tile factor
  EXPECT_NEAR(w.velocity(e).y, 0.0f, 1e-4f);
}

// Going from 1 to 0 empties the slot, notifies the owner and raises one event that names the place
// the item was in. The further ticks at the end check that the rest of the attack does not report
// the break again.
TEST(Punching, TheLastDurabilityPointBreaksTheItemOnce) {
  MeleeWorld w;
  const ItemInfo weapon = blade({.durability = 1});
  const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kFire));
  w.thing({52.0f, 50.0f});
  w.run();
  EXPECT_EQ(w.broken_notices(e), std::vector<inventory::ItemType>{kSword});
  const auto broken = w.broken();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].entity, e);
  EXPECT_EQ(broken[0].item_type, kSword);
  EXPECT_FALSE(broken[0].broken_slot.is_shield);
  EXPECT_EQ(broken[0].broken_slot.grid_index, 0u);
  EXPECT_FALSE(w.inventory(e).grid.slots[0].stack.has_value());
  // The attack goes on with its stored record.
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  w.run();
  w.run();
  w.run();
  EXPECT_TRUE(w.broken().empty());
}

// The attack began with the sword in slot 0, but slot 1 is active when the strike lands. Damage is
// built from the record in the state, while wear goes to the active slot: slot 0 stays at 5 and
// slot 1 drops from 3 to 2.
TEST(Punching, ASwitchedSlotTakesTheWearWhileTheDamageKeepsTheStoredWeapon) {
  MeleeWorld w;
  const ItemInfo sword = blade({.durability = 5});
  ItemInfo other = blade({.kind = kDarkSword, .durability = 3});
  // Both weapons allow redirection, so the false value checked below can come from nothing but the
  // mismatch between stored and held item.
  std::get<inventory::MeleeWeaponAction>(other.item_action.settings).redirect = true;
  ItemInfo stored = sword;
  std::get<inventory::MeleeWeaponAction>(stored.item_action.settings).redirect = true;
  InventoryComponent inventory = holding(sword);
  put(inventory, 1, other);
  inventory.active_index.value = 1;
  const ecs::Entity e = w.character(std::move(inventory), punching(stored, phase::kFire));
  w.thing({52.0f, 50.0f});
  w.run();
  ASSERT_EQ(w.damage().size(), 1u);
  EXPECT_EQ(w.damage()[0].item, kSword);
  EXPECT_FALSE(w.damage()[0].redirectable);  // the held item changed
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 5);
  EXPECT_EQ(w.inventory(e).grid.slots[1].stack->item.durability, 2);
}

TEST(Punching, AnAllRoundStrikeHitsEverythingStrictlyWithinReach) {
  MeleeWorld w;
  const ItemInfo weapon = blade({.attack_angle = 360.0f, .distance = 2.0f});
  const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kFire));
  auto& hash = w.world.fetch_mut<spatial::SpatialHash>();
  // The attacker is put in the hash too, at distance 0, to show that the area query's result is
  // cleared of it.
  hash.insert(e, {50.0f, 50.0f});
  // No bodies: the area query goes by position alone, walls or not.
  const ecs::Entity behind = w.thing({48.1f, 50.0f}, 0.0f);
  const ecs::Entity above = w.thing({50.0f, 51.5f}, 0.0f);
  // Exactly 2.0 away with a reach of 2.0, which is the boundary that must miss. The two hits lie
  // at 1.9 and 1.5.
  const ecs::Entity at_reach = w.thing({52.0f, 50.0f}, 0.0f);
  const ecs::Entity far = w.thing({55.0f, 50.0f}, 0.0f);
  for (const ecs::Entity t : {behind, above, at_reach, far}) {
    hash.insert(t, w.world.get<TransformComponent>(t)->position.value);
  }
  w.run();
  std::vector<ecs::Entity> hit;
  for (const auto& event : w.damage()) hit.push_back(event.to);
  // The order of the hits is not part of what is tested, so they are sorted by index, which
  // matches the order in which the targets were created.
  std::sort(hit.begin(), hit.end(), [](ecs::Entity a, ecs::Entity b) { return a.index < b.index; });
  EXPECT_EQ(hit, (std::vector<ecs::Entity>{behind, above}));
}

TEST(Punching, ZeroAngleCastsOnlyTheStraightRay) {
  MeleeWorld w;
  const ItemInfo weapon = blade({.attack_angle = 0.0f});
  w.character(holding(weapon), punching(weapon, phase::kFire));
  const ecs::Entity ahead = w.thing({52.0f, 50.0f}, 0.2f);
  // About 1.92 from the attacker, so it is within reach, but its lower edge is 1.0 above the ray.
  // A fan of rays could touch it; the single one along the facing does not.
  w.thing({51.5f, 51.2f}, 0.2f);  // off the straight line
  w.run();
  ASSERT_EQ(w.damage().size(), 1u);
  EXPECT_EQ(w.damage()[0].to, ahead);
}

// A dash moves at 10 x dodge, here 8. A solid body ahead brings it to 0 unless that body belongs
// to the attacker or is a sensor.
TEST(Punching, ADashStopsAtAnUnrelatedSolidBody) {
  struct Case {
    const char* name;
    bool related, sensor;
    bool dashes;
  };
  const Case cases[] = {
      {"nothing ahead", false, false, true},
      {"an unrelated body", false, false, false},
      {"a child of the attacker", true, false, true},
      {"a body that is a sensor", false, true, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    MeleeWorld w;
    const ItemInfo weapon = blade({.dodge = 0.8f});
    const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kPre, 5.0));
    // The first two rows carry the same flags and differ by this index check alone, so the row
    // without a body has to stay first.
    if (i > 0) {
      const ecs::Entity wall = w.thing({52.0f, 50.0f});
      if (c.related) w.world.insert(wall, hierarchy::ChildComponent{e, {w.id(e), true, true}});
      if (c.sensor) w.world.get_mut<physics::PhysicsComponent>(wall)->is_sensor = true;
    }
    w.run();
    EXPECT_NEAR(w.velocity(e).x, c.dashes ? 8.0f : 0.0f, 1e-4f) << c.name;
  }
}

// A dash costs a point of its own when the wind-up ends, before anything is hit, so a full attack
// on a target takes two points: 5 to 4 to 3.
TEST(Punching, ADodgeWeaponWearsAtTheEndOfTheWindUpAndAtAStrikeWithTargets) {
  MeleeWorld w;
  const ItemInfo weapon = blade({.durability = 5, .dodge = 0.8f});
  const ecs::Entity e = w.character(holding(weapon), punching(weapon, phase::kPre, -1.0));
  w.thing({52.0f, 50.0f});
  w.run();  // the wind-up ends
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 4);
  w.run();  // the strike
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 3);
}

// A standing character keeps its velocity, and one that repairs keeps its phase. Other actions use
// the same phase field, so the system has to check the action before it advances anything.
TEST(Punching, OthersAreLeftAlone) {
  MeleeWorld w;
  const ItemInfo weapon = blade({.durability = 5});
  const ecs::Entity standing = w.character(holding(weapon), NormalState{});
  w.world.get_mut<physics::VelocityComponent>(standing)->linear = {3.0f, 4.0f};
  NormalState repairing = firing(NormalAction::Repairing);
  const ecs::Entity other = w.character(holding(weapon), repairing);
  w.run();
  EXPECT_EQ(w.velocity(standing), (Vec2{3.0f, 4.0f}));
  EXPECT_EQ(w.state(other).phase, phase::kFire);
  EXPECT_TRUE(w.damage().empty());
}

// Runs against the real settings directory, found relative to the working directory, so the test
// has to be started from a directory next to it. The assertions stop the test before a failed load
// is dereferenced.
TEST(BundledSettings, OneItemPerOnFootActionKindAndTheMeleeKeys) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  auto database = inventory::load_items_database(*bundled);
  ASSERT_TRUE(database) << database.error();
  const std::pair<inventory::ItemType, inventory::ItemActionKind> kinds[] = {
      {kHandItem, inventory::ItemActionKind::meleeweapon},
      {inventory::item::Hammer, inventory::ItemActionKind::repair},
      {inventory::item::CrowBar, inventory::ItemActionKind::break_item},
      {inventory::item::Scissors, inventory::ItemActionKind::open},
  };
  for (const auto& [kind, action] : kinds) {
    const ItemInfo* info = inventory::find_item_info(*database, kind);
    ASSERT_NE(info, nullptr) << kind;
    EXPECT_EQ(info->item_action.kind, action) << kind;
  }
  const PunchingSettings read = read_punching_settings(*bundled);
  // A factor of 0 is how a missing key looks in the walking test, where it leaves a two-handed
  // attacker standing, so a positive value shows that the key was read.
  EXPECT_GT(read.rocket_hat_walk, 0.0f);
  EXPECT_GT(read.stamina.eagle_hat, 0.0f);
}

}  // namespace melee_cases
}  // namespace velmoran::modules::character
