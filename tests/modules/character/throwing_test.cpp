// Throwing on foot: the release's launch record and the unit it takes, the
// check that the active slot still holds the thrown stack, the hat factors,
// the phases and their timing, and walking while throwing.
#include "modules/character/systems/character_normal_throwing.h"

#include <gtest/gtest.h>

#include "modules/character/rules.h"
#include "ranged_fixtures.h"

namespace velmoran::modules::character {
namespace throwing_cases {

using namespace testing;
using entities::EntityType;
using inventory::HandType;
using inventory::InventoryComponent;
using inventory::ItemType;
namespace item = inventory::item;

ThrowingSettings throwing_settings() {
  ThrowingSettings s;
  s.shooter_hat_damage = 1.5f;
  s.pink_shooter_hat_damage = 1.25f;
  s.snowball_hat_damage = 2.0f;
  s.stamina = {.skill = 0.8f, .buff = 0.4f, .magic_hat = 0.25f, .eagle_hat = 0.5f};
  return s;
}

struct Throwable {
  ItemType kind = item::ThrowingKnife;
  EntityType projectile = EntityType::ThrowingKnife;
  std::int32_t durability = 30;
  HandType hand = HandType::onehanded;
  float weight = 0.25f;
  double pre = 0.12;
  double post = 0.12;
};

inventory::ItemInfo throwable(const Throwable& t) {
  inventory::ThrowingWeaponAction a;
  a.hand_type = t.hand;
  a.pre_timeout = t.pre, a.post_timeout = t.post;
  a.stamina = 10.0f, a.damage = 20.0f, a.bullet_entity_type = t.projectile;
  a.bullet_offset = 2.0f, a.bullet_speed = 30.0f, a.distance = 50.0f, a.push = 3.0f;
  a.critical_chance = 0.2f, a.ignore_shield_chance = 0.1f, a.make_fire = true, a.allow_redirect = true;
  a.weight = t.weight;
  a.passthrough_tags = {tags::Tag::Units};
  return record(t.kind, inventory::ItemActionKind::throwingweapon, a, t.durability);
}

// `count` of the item in slot 1, the active slot, with a known identity.
InventoryComponent knives_in_hand(const inventory::ItemInfo& thrown, std::uint64_t count) {
  InventoryComponent inventory;
  put(inventory, 1, thrown, count);
  inventory.grid.slots[1].stack->uuid = "5d0c3f4e-2b1a-4c9d-8e7f-6a5b4c3d2e1f";
  inventory.grid.slots[1].stack->source = "cheat";
  inventory.active_index.value = 1;
  return inventory;
}

struct ThrowWorld : RangedWorld {
  CharacterNormalThrowingSystem system{throwing_settings(), &make_fixture_projectile};
  ThrowWorld() {
    add_kind(EntityType::ThrowingKnife);
    add_kind(EntityType::Snowball);
  }

  // A thrower whose release is due in the next tick.
  ecs::Entity releasing(const inventory::ItemInfo& thrown, InventoryComponent inventory) {
    return player(std::move(inventory), acting_state(NormalAction::Throwing, phase::kFire, 0.0, thrown, 1));
  }
  void tick() { RangedWorld::tick(system); }
};

std::uint64_t count_in(RangedWorld& w, ecs::Entity e, std::size_t slot) {
  const auto& stack = w.inventory(e).grid.slots[slot].stack;
  return stack ? stack->count : 0;
}

// The release writes the stack's identity, source and durability, the
// active slot, no weapon kind and the thrown kind into the projectile, and
// takes one unit from the active slot.
TEST(Throwing, TheReleaseLaunchesOneProjectileAndTakesOneUnit) {
  ThrowWorld w;
  const inventory::ItemInfo knife = throwable({});
  const ecs::Entity thrower = w.releasing(knife, knives_in_hand(knife, 3));
  w.tick();

  const auto made = w.projectiles();
  ASSERT_EQ(made.size(), 1u);
  const bullet::BulletComponent& b = w.bullet(made[0]);
  EXPECT_EQ(b.uuid, "5d0c3f4e-2b1a-4c9d-8e7f-6a5b4c3d2e1f");
  EXPECT_EQ(b.source, std::optional<std::string>("cheat"));
  EXPECT_EQ(b.slot, 1u);
  EXPECT_EQ(b.item, inventory::kNoItem);
  EXPECT_EQ(b.second_item, item::ThrowingKnife);
  EXPECT_EQ(b.durability, 30);
  EXPECT_FLOAT_EQ(b.damage, 20.0f);
  EXPECT_FLOAT_EQ(b.distance, 50.0f);
  EXPECT_FLOAT_EQ(b.push, 3.0f);
  EXPECT_FLOAT_EQ(b.critical_chance, 0.2f);
  EXPECT_FLOAT_EQ(b.ignore_shield_chance, 0.1f);
  EXPECT_TRUE(b.make_fire && b.allow_redirect);
  EXPECT_EQ(b.passthrough_tags, std::vector<tags::Tag>{tags::Tag::Units});
  EXPECT_TRUE(b.ignore_tags.empty());
  EXPECT_EQ(w.position(made[0]), (Vec2{12.0f, 20.0f}));
  EXPECT_EQ(w.launch_velocity(made[0]), (Vec2{30.0f, 0.0f}));
  EXPECT_EQ(w.world.fetch<FixtureKinds>().prefixes, std::vector<std::string>{"entities.throwingknife"});

  EXPECT_EQ(count_in(w, thrower, 1), 2u);
  EXPECT_TRUE(w.inventory(thrower).grid.is_dirty);
  EXPECT_TRUE(w.inventory(thrower).grid.slots[1].is_dirty);
  EXPECT_FLOAT_EQ(w.stamina(thrower).stamina.value, 90.0f);
  EXPECT_EQ(w.state(thrower).phase, phase::kPost);
  EXPECT_DOUBLE_EQ(w.state(thrower).timer, 0.12);
  EXPECT_EQ(w.state(thrower).item->item_type, item::ThrowingKnife);
}

TEST(Throwing, TheLastUnitEmptiesTheSlotAndTheProjectileKeepsItsIdentity) {
  ThrowWorld w;
  const inventory::ItemInfo knife = throwable({});
  const ecs::Entity thrower = w.releasing(knife, knives_in_hand(knife, 1));
  w.tick();
  ASSERT_EQ(w.projectiles().size(), 1u);
  EXPECT_FALSE(w.inventory(thrower).grid.slots[1].stack);
  EXPECT_EQ(w.bullet(w.projectiles()[0]).uuid, "5d0c3f4e-2b1a-4c9d-8e7f-6a5b4c3d2e1f");
  EXPECT_EQ(w.bullet(w.projectiles()[0]).source, std::optional<std::string>("cheat"));
}

// A player who switched away, used up or swapped the stack since the throw
// began throws nothing and keeps every item, but pays and recovers.
TEST(Throwing, ASwitchedSlotThrowsNothingAndTakesNothing) {
  struct Case {
    const char* name;
    void (*change)(InventoryComponent&);
  };
  const Case cases[] = {
      {"another slot is active", [](InventoryComponent& inv) { inv.active_index.value = 0; }},
      {"the active index is outside the grid", [](InventoryComponent& inv) { inv.active_index.value = 1000; }},
      {"the stack is gone", [](InventoryComponent& inv) { inv.grid.slots[1].stack.reset(); }},
      {"a stack of another durability",
       [](InventoryComponent& inv) { inv.grid.slots[1].stack->item.durability = 29; }},
      {"a stack of another kind", [](InventoryComponent& inv) { inv.grid.slots[1].stack->item.item_type = item::Spear; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowWorld w;
    const inventory::ItemInfo knife = throwable({});
    InventoryComponent inventory = knives_in_hand(knife, 3);
    put(inventory, 2, knife, 4);  // more of the kind elsewhere
    c.change(inventory);
    const InventoryComponent before = inventory;
    const ecs::Entity thrower = w.releasing(knife, std::move(inventory));
    w.tick();
    EXPECT_TRUE(w.projectiles().empty());
    for (std::size_t slot = 0; slot < before.grid.slots.size(); ++slot) {
      const auto& was = before.grid.slots[slot].stack;
      const auto& is = w.inventory(thrower).grid.slots[slot].stack;
      ASSERT_EQ(static_cast<bool>(was), static_cast<bool>(is)) << slot;
      if (was) { EXPECT_EQ(was->count, is->count) << slot; }
    }
    EXPECT_FLOAT_EQ(w.stamina(thrower).stamina.value, 90.0f);
    EXPECT_EQ(w.state(thrower).phase, phase::kPost);
  }
}

// The shooter hats multiply every throw; the christmas hat only snowballs.
TEST(Throwing, HatFactorsOfTheDamage) {
  struct Case {
    const char* name;
    EntityType projectile;
    ItemType hat;
    float damage;
  };
  const Case cases[] = {
      {"knife, no hat", EntityType::ThrowingKnife, inventory::kNoItem, 20.0f},
      {"knife, shooter hat", EntityType::ThrowingKnife, item::ShooterHat, 30.0f},
      {"knife, pink shooter hat", EntityType::ThrowingKnife, item::PinkShooterHat, 25.0f},
      {"knife, christmas hat", EntityType::ThrowingKnife, item::ChristmasHat, 20.0f},
      {"snowball, christmas hat", EntityType::Snowball, item::ChristmasHat, 40.0f},
      {"snowball, shooter hat", EntityType::Snowball, item::ShooterHat, 30.0f},
      {"knife, sniper hat", EntityType::ThrowingKnife, item::SniperHat, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowWorld w;
    const inventory::ItemInfo thrown = throwable({.projectile = c.projectile});
    InventoryComponent inventory = knives_in_hand(thrown, 2);
    if (c.hat != inventory::kNoItem) wear_hat(inventory, c.hat);
    w.releasing(thrown, std::move(inventory));
    w.tick();
    ASSERT_EQ(w.projectiles().size(), 1u);
    EXPECT_FLOAT_EQ(w.bullet(w.projectiles()[0]).damage, c.damage);
  }
}

TEST(Throwing, ThrowerOnAPlatformSparesTheTargetsTaggedForIt) {
  ThrowWorld w;
  const inventory::ItemInfo knife = throwable({});
  const ecs::Entity thrower = w.releasing(knife, knives_in_hand(knife, 2));
  w.world.insert(thrower, environment::PlatformInstigatorComponent{{w.world.create_entity()}});
  w.tick();
  ASSERT_EQ(w.projectiles().size(), 1u);
  EXPECT_EQ(w.bullet(w.projectiles()[0]).ignore_tags, std::vector<tags::Tag>{tags::Tag::IgnoreWhenShootFromPlatform});
}

TEST(Throwing, StaminaTakesEveryDiscount) {
  ThrowWorld w;
  const inventory::ItemInfo knife = throwable({});
  InventoryComponent inventory = knives_in_hand(knife, 2);
  wear_hat(inventory, kEagleHat);
  const ecs::Entity thrower = w.releasing(knife, std::move(inventory));
  buff::add_buff(*w.world.get_mut<buff::BuffComponent>(thrower), buff::BuffKind::Stamina, 10.0);
  w.world.get_mut<progression::SkillTreeComponent>(thrower)->selected_skills = {kSkillStamina};
  w.tick();
  EXPECT_FLOAT_EQ(w.stamina(thrower).stamina.value, 100.0f - 10.0f * 0.5f * 0.4f * 0.8f);
}

// The release comes the tick after the wind-up ends; with no recovery the
// thrower stands in the tick of the release. Out of stamina the timers run
// at `weapon_slowdown`, and with a slowdown of 0 they do not run at all.
TEST(Throwing, PhasesRunOnTheirTimers) {
  struct Case {
    const char* name;
    double pre, post;
    bool low_mode;
    float weapon_slowdown;
    int release_tick;  // 0: none within 20 ticks
    int stand_tick;
  };
  const Case cases[] = {
      {"timeouts 0.12", 0.12, 0.12, false, 0.5f, 5, 9},
      {"low mode at half speed", 0.12, 0.12, true, 0.5f, 7, 13},
      {"no wind-up: thrown on the third tick", 0.0, 0.12, false, 0.5f, 3, 7},
      {"no recovery: standing at the release", 0.12, 0.0, false, 0.5f, 5, 5},
      {"low mode with a slowdown of 0 never throws", 0.12, 0.12, true, 0.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowWorld w;
    const inventory::ItemInfo knife = throwable({.pre = c.pre, .post = c.post});
    const ecs::Entity thrower =
        w.player(knives_in_hand(knife, 2), acting_state(NormalAction::Throwing, phase::kPre, c.pre, knife, 1));
    w.stamina(thrower).low_mode = c.low_mode;
    w.stamina(thrower).weapon_slowdown = c.weapon_slowdown;
    int released = 0, stood = 0;
    for (int tick = 1; tick <= 20 && stood == 0; ++tick) {
      w.tick();
      if (released == 0 && !w.projectiles().empty()) released = tick;
      if (w.action(thrower) == NormalAction::Stay) stood = tick;
    }
    EXPECT_EQ(released, c.release_tick);
    EXPECT_EQ(stood, c.stand_tick);
  }
}

TEST(Throwing, AStateWithoutAThrowingWeaponThrowsNothing) {
  ThrowWorld w;
  const inventory::ItemInfo sword = melee(item::Sword, 0.1, 0.1, 5);
  InventoryComponent inventory;
  put(inventory, 1, sword);
  inventory.active_index.value = 1;
  const ecs::Entity e = w.player(std::move(inventory), acting_state(NormalAction::Throwing, phase::kFire, 0.0, sword, 1));
  w.tick();
  EXPECT_TRUE(w.projectiles().empty());
  EXPECT_EQ(w.state(e).phase, phase::kPost);
  EXPECT_EQ(w.state(e).timer, 0.0);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 100.0f);
  EXPECT_EQ(count_in(w, e, 1), 1u);
  EXPECT_EQ(w.velocity(e), (Vec2{}));
}

// Speed 4 along +x: a one-handed throw walks at (1 - weight) of it, on the
// tile's speed; weight 1 or two hands stand still.
TEST(Throwing, WalkingWhileThrowing) {
  struct Case {
    const char* name;
    Throwable throwable;
    Vec2 position;
    float speed;
  };
  const Case cases[] = {
      {"weight 0.25", {}, {10.0f, 20.0f}, 3.0f},
      {"weight 0.25 on a half-speed tile", {}, {0.4f, 2.3f}, 1.5f},
      {"weight 1", {.weight = 1.0f}, {10.0f, 20.0f}, 0.0f},
      {"two-handed", {.hand = HandType::twohanded}, {10.0f, 20.0f}, 0.0f},
  };
  auto loaded = tiled::load_tiled_map("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(loaded) << loaded.error();
  loaded->tile_properties.clear();
  loaded->tile_properties[3] = tiled::TileProperties{.speed = 0.5f};  // second tile of cell (1, 7)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThrowWorld w;
    w.world.insert_resource(*loaded);
    const inventory::ItemInfo knife = throwable(c.throwable);
    const ecs::Entity thrower = w.player(
        knives_in_hand(knife, 2), acting_state(NormalAction::Throwing, phase::kPre, 0.12, knife, 1), c.position);
    for (int tick = 0; w.action(thrower) == NormalAction::Throwing && tick < 20; ++tick) {
      w.tick();
      EXPECT_FLOAT_EQ(w.velocity(thrower).x, c.speed);
    }
  }
}

// Throwing needs no client, but every other selected component.
TEST(Throwing, OnlyCharactersWithEverySelectedComponentThrow) {
  ThrowWorld w;
  const inventory::ItemInfo knife = throwable({});
  const ecs::Entity without_client = w.releasing(knife, knives_in_hand(knife, 2));
  w.world.remove<network::NetworkComponent>(without_client);
  const ecs::Entity without_skills = w.releasing(knife, knives_in_hand(knife, 2));
  w.world.remove<progression::SkillTreeComponent>(without_skills);
  w.world.maintain();
  w.tick();
  EXPECT_EQ(w.state(without_client).phase, phase::kPost);
  EXPECT_EQ(w.state(without_skills).phase, phase::kFire);
  EXPECT_EQ(w.projectiles().size(), 1u);
}

}  // namespace throwing_cases
}  // namespace velmoran::modules::character
