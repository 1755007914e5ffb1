// Shooting on foot: what each weapon kind launches under each hat, the
// ammunition it needs and uses, its stamina cost, its phases and their
// timing, walking while shooting, and the wear of the active item.
#include "modules/character/systems/character_normal_shooting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/character/rules.h"
#include "ranged_fixtures.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace shooting_cases {

using namespace testing;
using entities::EntityType;
using inventory::HandType;
using inventory::InventoryComponent;
using inventory::ItemType;
namespace item = inventory::item;

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

ShootingSettings shooting_settings() {
  ShootingSettings s;
  s.shooter_hat_damage = 1.5f;
  s.pink_shooter_hat_damage = 1.25f;
  s.sniper_hat_speed = 2.0f;
  s.sniper_hat_distance = 3.0f;
  s.stamina = {.skill = 0.8f, .buff = 0.4f, .magic_hat = 0.25f, .eagle_hat = 0.5f};
  return s;
}

struct Gun {
  bool triple = false;
  ItemType ammunition = item::Arrow;
  std::int32_t durability = -1;
  HandType hand = HandType::onehanded;
  float weight = 0.25f;
  double pre = 0.12;
  double post = 0.12;
};

inventory::ItemInfo gun(const Gun& g) {
  if (g.triple) {
    inventory::TripleBulletWeaponAction a;
    a.hand_type = g.hand;
    a.pre_timeout = g.pre, a.post_timeout = g.post;
    a.stamina = 10.0f, a.damage = 20.0f, a.bullet_item_type = g.ammunition;
    a.bullet_entity_type = EntityType::Arrow;
    a.bullet_offset = 2.0f, a.bullet_speed = 30.0f, a.distance = 50.0f, a.push = 3.0f;
    a.critical_chance = 0.2f, a.ignore_shield_chance = 0.1f, a.make_fire = true, a.allow_redirect = true;
    return record(item::PolarBow, inventory::ItemActionKind::triplebulletweapon, a, g.durability);
  }
  inventory::RangedWeaponAction a;
  a.hand_type = g.hand;
  a.pre_timeout = g.pre, a.post_timeout = g.post;
  a.stamina = 10.0f, a.damage = 20.0f, a.bullet_item_type = g.ammunition;
  a.bullet_entity_type = EntityType::Arrow;
  a.bullet_offset = 2.0f, a.bullet_speed = 30.0f, a.distance = 50.0f, a.push = 3.0f;
  a.critical_chance = 0.2f, a.ignore_shield_chance = 0.1f, a.make_fire = true, a.allow_redirect = true;
  a.weight = g.weight;
  a.passthrough_tags = {tags::Tag::Units};
  return record(item::Bow, inventory::ItemActionKind::rangedweapon, a, g.durability);
}

inventory::ItemInfo arrows() { return plain(item::Arrow); }

// The weapon in slot 0 (active) and `arrow_count` arrows in slot 2.
InventoryComponent armed(const inventory::ItemInfo& weapon, std::uint64_t arrow_count = 5) {
  InventoryComponent inventory;
  put(inventory, 0, weapon);
  if (arrow_count > 0) put(inventory, 2, arrows(), arrow_count);
  return inventory;
}

struct ShootWorld : RangedWorld {
  CharacterNormalShootingSystem system{shooting_settings(), &make_fixture_projectile};
  ShootWorld() { add_kind(EntityType::Arrow); }

  // A shooter whose weapon fires in the next tick.
  ecs::Entity firing(const inventory::ItemInfo& weapon, InventoryComponent inventory, float rotation = kHalfPi) {
    return player(std::move(inventory), acting_state(NormalAction::Shooting, phase::kFire, 0.0, weapon),
                  {10.0f, 20.0f}, rotation);
  }
  void tick() { RangedWorld::tick(system); }
};

void expect_vec(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

// A shooter at (10, 20) facing +y: the projectiles start 2 ahead; a triple
// shot fans out at -30, 0 and +30 degrees in that order. Hats multiply.
TEST(Shooting, EachWeaponLaunchesItsProjectilesWithTheHatFactors) {
  struct Case {
    const char* name;
    bool triple;
    ItemType hat;
    float damage, speed, distance;
  };
  const Case cases[] = {
      {"bow, no hat", false, inventory::kNoItem, 20.0f, 30.0f, 50.0f},
      {"bow, shooter hat", false, item::ShooterHat, 30.0f, 30.0f, 50.0f},
      {"bow, pink shooter hat", false, item::PinkShooterHat, 25.0f, 30.0f, 50.0f},
      {"bow, sniper hat: faster and farther", false, item::SniperHat, 20.0f, 60.0f, 150.0f},
      {"bow, another hat", false, item::CrownHat, 20.0f, 30.0f, 50.0f},
      {"triple, shooter hat", true, item::ShooterHat, 30.0f, 30.0f, 50.0f},
      {"triple, sniper hat changes nothing", true, item::SniperHat, 20.0f, 30.0f, 50.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShootWorld w;
    const inventory::ItemInfo weapon = gun({.triple = c.triple});
    InventoryComponent inventory = armed(weapon);
    if (c.hat != inventory::kNoItem) wear_hat(inventory, c.hat);
    const ecs::Entity shooter = w.firing(weapon, std::move(inventory));
    w.tick();

    const auto made = w.projectiles();
    ASSERT_EQ(made.size(), c.triple ? 3u : 1u);
    const float r = kHalfPi;
    const float fan = std::numbers::pi_v<float> / 6.0f;
    for (std::size_t i = 0; i < made.size(); ++i) {
      const float angle = c.triple ? r - fan + fan * static_cast<float>(i) : r;
      const bullet::BulletComponent& b = w.bullet(made[i]);
      expect_vec(w.position(made[i]), {10.0f, 22.0f});
      expect_vec(w.launch_velocity(made[i]), Vec2{std::cos(angle), std::sin(angle)} * c.speed);
      EXPECT_FLOAT_EQ(b.damage, c.damage);
      EXPECT_FLOAT_EQ(b.distance, c.distance);
      EXPECT_FLOAT_EQ(b.push, 3.0f);
      EXPECT_FLOAT_EQ(b.ignore_shield_chance, 0.1f);
      EXPECT_TRUE(b.make_fire);
      EXPECT_TRUE(b.allow_redirect);
      EXPECT_TRUE(b.ignore_tags.empty());
      EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(made[i])->parent, shooter);
      if (c.triple) {
        // A triple shot passes on no critical chance, pass-through tags or item kinds.
        EXPECT_FLOAT_EQ(b.critical_chance, kind_bullet().critical_chance);
        EXPECT_EQ(b.item, kind_bullet().item);
      } else {
        EXPECT_FLOAT_EQ(b.critical_chance, 0.2f);
        EXPECT_EQ(b.passthrough_tags, std::vector<tags::Tag>{tags::Tag::Units});
        EXPECT_EQ(b.item, item::Bow);
        EXPECT_EQ(b.second_item, item::Arrow);
      }
    }
    EXPECT_EQ(w.world.fetch<FixtureKinds>().prefixes.front(), "entities.arrow");
  }
}

TEST(Shooting, AShooterOnAPlatformSparesTheTargetsTaggedForIt) {
  for (const bool triple : {false, true}) {
    SCOPED_TRACE(triple ? "triple" : "single");
    ShootWorld w;
    const inventory::ItemInfo weapon = gun({.triple = triple});
    const ecs::Entity on_platform = w.firing(weapon, armed(weapon));
    w.world.insert(on_platform, environment::PlatformInstigatorComponent{{w.world.create_entity()}});
    // An empty platform list is no platform.
    const ecs::Entity off_platform = w.firing(weapon, armed(weapon));
    w.world.insert(off_platform, environment::PlatformInstigatorComponent{});
    w.tick();
    for (const ecs::Entity p : w.projectiles()) {
      const auto owner = w.world.get<hierarchy::ChildComponent>(p)->parent;
      EXPECT_EQ(w.bullet(p).ignore_tags, owner == on_platform
                                             ? std::vector<tags::Tag>{tags::Tag::IgnoreWhenShootFromPlatform}
                                             : std::vector<tags::Tag>{});
    }
    EXPECT_EQ(w.projectiles().size(), triple ? 6u : 2u);
  }
}

// Without ammunition the shot still costs stamina, wears the weapon and
// recovers; a triple shot spends one unit for its three projectiles.
TEST(Shooting, AmmunitionIsTestedThenOneUnitIsTaken) {
  struct Case {
    const char* name;
    Gun gun;
    // Arrows in slots 1 and 3 (0: none there).
    std::uint64_t slot1, slot3;
    std::size_t projectiles;
    std::uint64_t slot1_after, slot3_after;
  };
  const Case cases[] = {
      {"no ammunition kind: fires and takes none", {.ammunition = inventory::kNoItem}, 3, 0, 1, 3, 0},
      {"the last arrow is fired, then its slot empties", {}, 1, 0, 1, 0, 0},
      {"arrows come from the first stack in slot order", {}, 2, 2, 1, 1, 2},
      {"from a later stack when the first is gone", {}, 0, 2, 1, 0, 1},
      {"no arrows: nothing fired", {}, 0, 0, 0, 0, 0},
      {"triple with one unit fires three", {.triple = true}, 1, 0, 3, 0, 0},
      {"triple takes one unit for three", {.triple = true}, 0, 4, 3, 0, 3},
      {"triple without ammunition fires nothing", {.triple = true}, 0, 0, 0, 0, 0},
      {"triple with no ammunition kind fires nothing", {.triple = true, .ammunition = inventory::kNoItem}, 2, 0, 0, 2,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShootWorld w;
    Gun spec = c.gun;
    spec.durability = 5;
    const inventory::ItemInfo weapon = gun(spec);
    InventoryComponent inventory = armed(weapon, 0);
    if (c.slot1 > 0) put(inventory, 1, arrows(), c.slot1);
    if (c.slot3 > 0) put(inventory, 3, arrows(), c.slot3);
    const ecs::Entity shooter = w.firing(weapon, std::move(inventory));
    w.tick();

    EXPECT_EQ(w.projectiles().size(), c.projectiles);
    const auto count = [&](std::size_t slot) -> std::uint64_t {
      const auto& stack = w.inventory(shooter).grid.slots[slot].stack;
      return stack ? stack->count : 0;
    };
    EXPECT_EQ(count(1), c.slot1_after);
    EXPECT_EQ(count(3), c.slot3_after);
    // Charged, worn and recovering whether or not it fired.
    EXPECT_FLOAT_EQ(w.stamina(shooter).stamina.value, 90.0f);
    EXPECT_EQ(w.inventory(shooter).grid.slots[0].stack->item.durability, 4);
    EXPECT_EQ(w.state(shooter).phase, phase::kPost);
    EXPECT_DOUBLE_EQ(w.state(shooter).timer, 0.12);
    EXPECT_EQ(w.state(shooter).item->item_type, weapon.item_type);
  }
}

// A single shot's cost takes the hat, buff and skill discounts; a triple
// shot's takes none. Too little stamina: 0 in low mode, the shot happens.
TEST(Shooting, StaminaCostPerWeaponKind) {
  struct Case {
    const char* name;
    bool triple;
    ItemType hat;
    bool buff_and_skill;
    float stamina_before;
    float stamina_after;
    bool low_mode;
  };
  const Case cases[] = {
      {"bow, no discount", false, inventory::kNoItem, false, 100.0f, 90.0f, false},
      {"bow, eagle hat, buff and skill", false, kEagleHat, true, 100.0f, 100.0f - 10.0f * 0.5f * 0.4f * 0.8f, false},
      {"bow, magic hat", false, kMagicHat, false, 100.0f, 97.5f, false},
      {"triple, eagle hat, buff and skill: no discount", true, kEagleHat, true, 100.0f, 90.0f, false},
      {"bow, too little stamina", false, inventory::kNoItem, false, 3.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShootWorld w;
    const inventory::ItemInfo weapon = gun({.triple = c.triple});
    InventoryComponent inventory = armed(weapon);
    if (c.hat != inventory::kNoItem) wear_hat(inventory, c.hat);
    const ecs::Entity shooter = w.firing(weapon, std::move(inventory));
    w.stamina(shooter).stamina.value = c.stamina_before;
    if (c.buff_and_skill) {
      buff::add_buff(*w.world.get_mut<buff::BuffComponent>(shooter), buff::BuffKind::Stamina, 10.0);
      w.world.get_mut<progression::SkillTreeComponent>(shooter)->selected_skills = {kSkillStamina};
    }
    w.tick();
    EXPECT_FLOAT_EQ(w.stamina(shooter).stamina.value, c.stamina_after);
    EXPECT_EQ(w.stamina(shooter).low_mode, c.low_mode);
    EXPECT_TRUE(w.stamina(shooter).stamina.dirty);
    EXPECT_DOUBLE_EQ(w.stamina(shooter).last_spend_time, 100.0);
    EXPECT_EQ(w.projectiles().size(), c.triple ? 3u : 1u);
  }
}

// Each timed phase ends in the first tick that finds its timer below 0; the
// shot follows one tick after the wind-up. Out of stamina the timers run at
// `weapon_slowdown`.
TEST(Shooting, PhasesRunOnTheirTimersSlowerInLowMode) {
  struct Case {
    const char* name;
    bool low_mode;
    int fire_tick;   // the tick whose maintenance makes the projectile
    int stand_tick;  // the first tick after which the shooter stands
  };
  // Timeouts 0.12 s, ticks 0.05 s: three ticks of wind-up at full speed, five
  // at half.
  const Case cases[] = {{"rested", false, 5, 9}, {"low mode", true, 7, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShootWorld w;
    const inventory::ItemInfo weapon = gun({});
    const ecs::Entity shooter =
        w.player(armed(weapon), acting_state(NormalAction::Shooting, phase::kPre, 0.12, weapon, 0));
    w.stamina(shooter).low_mode = c.low_mode;
    int fired = 0, stood = 0;
    for (int tick = 1; tick <= 20 && stood == 0; ++tick) {
      w.tick();
      if (fired == 0 && !w.projectiles().empty()) fired = tick;
      if (w.action(shooter) == NormalAction::Stay) stood = tick;
    }
    EXPECT_EQ(fired, c.fire_tick);
    EXPECT_EQ(stood, c.stand_tick);
    EXPECT_EQ(w.projectiles().size(), 1u);
  }
}

// A state whose record is no shooting weapon shoots nothing and recovers
// with a timer of 0: two ticks, then it stands.
TEST(Shooting, AStateWithoutAShootingWeaponRecoversAtOnce) {
  ShootWorld w;
  const inventory::ItemInfo sword = melee(item::Sword, 0.1, 0.1, 5);
  const ecs::Entity e = w.player(armed(sword), acting_state(NormalAction::Shooting, phase::kFire, 0.0, sword));
  w.tick();
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  EXPECT_EQ(w.state(e).timer, 0.0);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 100.0f);
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 5);
  EXPECT_EQ(w.inventory(e).grid.slots[2].stack->count, 5u);
  w.tick();
  EXPECT_EQ(w.action(e), NormalAction::Shooting);
  w.tick();
  EXPECT_EQ(w.action(e), NormalAction::Stay);
  EXPECT_TRUE(w.projectiles().empty());
}

// Speed 4 along +x: a one-handed bow of weight 0.25 walks at 75 % in every
// phase (and on a half-speed tile at half that), a triple-shot weapon at full
// speed, a two-handed weapon not at all.
TEST(Shooting, WalkingWhileShooting) {
  struct Case {
    const char* name;
    Gun gun;
    Vec2 position;
    float speed;
  };
  const Case cases[] = {
      {"one-handed bow of weight 0.25", {}, {10.0f, 20.0f}, 3.0f},
      {"the same on a half-speed tile", {}, {0.4f, 2.3f}, 1.5f},
      {"two-handed bow", {.hand = HandType::twohanded}, {10.0f, 20.0f}, 0.0f},
      {"one-handed triple: its weight is no factor", {.triple = true}, {10.0f, 20.0f}, 4.0f},
      {"two-handed triple", {.triple = true, .hand = HandType::twohanded}, {10.0f, 20.0f}, 0.0f},
  };
  auto loaded = tiled::load_tiled_map("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(loaded) << loaded.error();
  loaded->tile_properties.clear();
  loaded->tile_properties[3] = tiled::TileProperties{.speed = 0.5f};  // second tile of cell (1, 7)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShootWorld w;
    w.world.insert_resource(*loaded);
    const inventory::ItemInfo weapon = gun(c.gun);
    const ecs::Entity shooter =
        w.player(armed(weapon), acting_state(NormalAction::Shooting, phase::kPre, 0.12, weapon), c.position);
    for (int tick = 0; w.action(shooter) == NormalAction::Shooting && tick < 20; ++tick) {
      const std::uint8_t now = w.state(shooter).phase;
      w.tick();
      SCOPED_TRACE(now);
      EXPECT_FLOAT_EQ(w.velocity(shooter).x, c.speed);
      EXPECT_FLOAT_EQ(w.velocity(shooter).y, 0.0f);
    }
  }
}

TEST(Shooting, AWornOutWeaponBreaksAfterItsShot) {
  ShootWorld w;
  const inventory::ItemInfo weapon = gun({.durability = 1});
  InventoryComponent inventory = armed(weapon, 0);
  put(inventory, 3, arrows(), 2);
  // The weapon sits in slot 5 and is active.
  inventory.grid.slots[5].stack = std::move(inventory.grid.slots[0].stack);
  inventory.active_index.value = 5;
  const ecs::Entity shooter = w.firing(weapon, std::move(inventory));
  w.tick();
  EXPECT_EQ(w.projectiles().size(), 1u);
  EXPECT_FALSE(w.inventory(shooter).grid.slots[5].stack);
  EXPECT_TRUE(w.inventory(shooter).grid.slots[5].is_dirty);
  EXPECT_EQ(w.inventory(shooter).grid.slots[3].stack->count, 1u);
  EXPECT_EQ(w.broken_notices(shooter), std::vector<ItemType>{item::Bow});
  const auto broken = w.broken_items();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].entity, shooter);
  EXPECT_EQ(broken[0].item_type, item::Bow);
  EXPECT_FALSE(broken[0].broken_slot.is_shield);
  EXPECT_EQ(broken[0].broken_slot.grid_index, 5u);
}

// The shot is the state's weapon; the wear falls on whatever is active now.
TEST(Shooting, ASwitchedSlotShootsTheStatesWeaponAndWearsTheActiveItem) {
  ShootWorld w;
  const inventory::ItemInfo weapon = gun({.durability = 9});
  InventoryComponent inventory = armed(weapon);
  put(inventory, 4, melee(item::Sword, 0.1, 0.1, 5));
  inventory.active_index.value = 4;
  const ecs::Entity shooter = w.firing(weapon, std::move(inventory));
  w.tick();
  ASSERT_EQ(w.projectiles().size(), 1u);
  EXPECT_EQ(w.bullet(w.projectiles()[0]).item, item::Bow);
  EXPECT_EQ(w.inventory(shooter).grid.slots[4].stack->item.durability, 4);
  EXPECT_EQ(w.inventory(shooter).grid.slots[0].stack->item.durability, 9);
}

// With the crown hat a shot wears the weapon on about every other draw.
TEST(Shooting, TheCrownHatHalvesTheWear) {
  for (const bool crown : {false, true}) {
    SCOPED_TRACE(crown ? "crown hat" : "no hat");
    random::seed_thread_generator(1234);
    ShootWorld w;
    const inventory::ItemInfo weapon = gun({.ammunition = inventory::kNoItem, .durability = 1000});
    InventoryComponent inventory = armed(weapon, 0);
    if (crown) wear_hat(inventory, kCrownHat);
    const ecs::Entity shooter = w.firing(weapon, std::move(inventory));
    for (int shot = 0; shot < 200; ++shot) {
      w.state(shooter).phase = phase::kFire;
      w.tick();
    }
    const std::int32_t worn = 1000 - w.inventory(shooter).grid.slots[0].stack->item.durability;
    if (crown) {
      EXPECT_GT(worn, 70);
      EXPECT_LT(worn, 130);
    } else {
      EXPECT_EQ(worn, 200);
    }
  }
}

// Only players with every selected component take part.
TEST(Shooting, ACharacterWithoutAClientIsLeftAlone) {
  ShootWorld w;
  const inventory::ItemInfo weapon = gun({});
  const ecs::Entity shooter = w.firing(weapon, armed(weapon));
  w.world.remove<network::NetworkComponent>(shooter);
  w.world.maintain();
  w.tick();
  EXPECT_EQ(w.state(shooter).phase, phase::kFire);
  EXPECT_TRUE(w.projectiles().empty());
}

}  // namespace shooting_cases
}  // namespace velmoran::modules::character
