// Grappling on foot: the hook's launch, the rope tied by the hook's hit,
// the rope's end (release, break distance, lost target, removed hook, no
// stamina), the stamina pulses, switching away, and walking on the rope.
#include "modules/character/systems/character_normal_grappling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "modules/character/rules.h"
#include "modules/character/systems/grappling_system.h"
#include "ranged_fixtures.h"

namespace velmoran::modules::character {
namespace grappling_cases {

using namespace testing;
using entities::EntityType;
using inventory::HandType;
using inventory::InventoryComponent;
namespace item = inventory::item;

constexpr StaminaCostMultipliers kDiscounts{.skill = 0.8f, .buff = 0.4f, .magic_hat = 0.25f, .eagle_hat = 0.5f};

struct Hook {
  HandType hand = HandType::onehanded;
  float weight = 0.25f;
  double pre = 0.12;
  double post = 0.12;
  float pulse_value = 5.0f;
  float pulse_timeout = 1.0f;
  std::int32_t durability = 30;
  float max_acceleration = 7.0f;
};

inventory::ItemInfo hook_item(const Hook& h) {
  inventory::GrapplingAction a;
  a.hand_type = h.hand;
  a.distance = 40.0f, a.stamina = 10.0f;
  a.pre_timeout = h.pre, a.post_timeout = h.post;
  a.bullet_entity_type = EntityType::Hook;
  a.bullet_offset = 1.5f, a.bullet_speed = 25.0f, a.weight = h.weight, a.damage = 5.0f, a.allow_redirect = true;
  a.min_joint_distance = 2.0f, a.break_joint_distance = 20.0f, a.max_joint_acceleration = h.max_acceleration;
  a.stamina_pulse_timeout = h.pulse_timeout, a.stamina_pulse_value = h.pulse_value, a.joint_power = 9.0f;
  return record(item::GrapplingHook, inventory::ItemActionKind::grappling, a, h.durability);
}

InventoryComponent hook_in_hand(const inventory::ItemInfo& hook) {
  InventoryComponent inventory;
  put(inventory, 0, hook);
  return inventory;
}

inventory::ItemsDatabase database_with_hand() {
  inventory::ItemsDatabase database;
  database.records[kHandItem] = melee(kHandItem, 0.25, 0.5);
  return database;
}

constexpr std::uint64_t kTargetId = 500;

struct GrappleWorld : RangedWorld {
  inventory::ItemsDatabase database = database_with_hand();
  CharacterNormalGrapplingSystem system{kDiscounts, database, &make_fixture_projectile};

  GrappleWorld() {
    add_kind(EntityType::Hook);
    add_kind(EntityType::Arrow);
    system.setup(world);
  }
  ~GrappleWorld() { system.dispose(world); }

  ecs::Entity grappler(const inventory::ItemInfo& hook, std::uint8_t phase, double timer = 0.0) {
    return player(hook_in_hand(hook), acting_state(NormalAction::Grappling, phase, timer));
  }
  // Something to hook at `position`, with an id unless `id` is 0.
  ecs::Entity target(Vec2 position, std::uint64_t id = kTargetId) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(position, 0.0f));
    if (id != 0) id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    world.maintain();
    return e;
  }
  void hit(ecs::Entity target, ecs::Entity owner, EntityType kind = EntityType::Hook) {
    world.fetch_mut<ecs::EventChannel<bullet::BulletHitEntityEvent>>().write(
        bullet::BulletHitEntityEvent{target, owner, std::nullopt, {0.25f, -0.5f}, kind});
  }
  void removed(ecs::Entity owner, EntityType kind = EntityType::Hook) {
    world.fetch_mut<ecs::EventChannel<bullet::BulletRemovedEvent>>().write(
        bullet::BulletRemovedEvent{owner, std::nullopt, kind});
  }
  // A grappler hanging on a rope tied to `target`.
  ecs::Entity attached(const inventory::ItemInfo& hook, ecs::Entity target) {
    const ecs::Entity e = grappler(hook, phase::kGrappleFlying);
    hit(target, e);
    tick();
    EXPECT_EQ(state(e).phase, phase::kGrappleAttached);
    return e;
  }
  GrapplingComponent& rope(ecs::Entity e) { return *world.get_mut<GrapplingComponent>(e); }
  void tick() { RangedWorld::tick(system); }
};

TEST(Grappling, FiringLaunchesTheHookAndTiesTheRopeToIt) {
  GrappleWorld w;
  const inventory::ItemInfo hook = hook_item({});
  const ecs::Entity e = w.grappler(hook, phase::kPre, 0.12);
  for (int tick = 0; tick < 4; ++tick) w.tick();
  EXPECT_EQ(w.state(e).phase, phase::kFire);
  EXPECT_TRUE(w.projectiles().empty());
  w.tick();

  EXPECT_EQ(w.state(e).phase, phase::kGrappleFlying);
  const auto made = w.projectiles();
  ASSERT_EQ(made.size(), 1u);
  const bullet::BulletComponent& b = w.bullet(made[0]);
  EXPECT_EQ(b.slot, 0u);
  EXPECT_EQ(b.item, item::GrapplingHook);
  EXPECT_EQ(b.second_item, inventory::kNoItem);
  EXPECT_FLOAT_EQ(b.damage, 5.0f);
  EXPECT_FLOAT_EQ(b.distance, 40.0f);
  EXPECT_EQ(b.durability, 30);
  EXPECT_TRUE(b.allow_redirect);
  EXPECT_TRUE(b.ignore_tags.empty());
  EXPECT_EQ(w.position(made[0]), (Vec2{11.5f, 20.0f}));
  EXPECT_EQ(w.launch_velocity(made[0]), (Vec2{25.0f, 0.0f}));
  EXPECT_EQ(w.world.fetch<FixtureKinds>().prefixes, std::vector<std::string>{"entities.hook"});
  // The hook's spawn ties the rope to it.
  EXPECT_EQ(w.rope(e).target.value, w.world.get<id::IdComponent>(made[0])->id);
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 90.0f);
  EXPECT_EQ(w.inventory(e).grid.slots[0].stack->item.durability, 29);
}

TEST(Grappling, AHookOnAPlatformSparesTheTargetsTaggedForIt) {
  GrappleWorld w;
  const ecs::Entity e = w.grappler(hook_item({}), phase::kFire);
  w.world.insert(e, environment::PlatformInstigatorComponent{{w.world.create_entity()}});
  w.tick();
  ASSERT_EQ(w.projectiles().size(), 1u);
  EXPECT_EQ(w.bullet(w.projectiles()[0]).ignore_tags, std::vector<tags::Tag>{tags::Tag::IgnoreWhenShootFromPlatform});
}

// The shot's cost takes the hat, buff and skill discounts; a pulse only the hat's.
TEST(Grappling, TheShotTakesEveryDiscountAPulseOnlyTheHats) {
  GrappleWorld w;
  const inventory::ItemInfo hook = hook_item({.pulse_timeout = 0.01f});
  InventoryComponent inventory = hook_in_hand(hook);
  wear_hat(inventory, kEagleHat);
  const ecs::Entity e = w.player(std::move(inventory), acting_state(NormalAction::Grappling, phase::kFire, 0.0));
  buff::add_buff(*w.world.get_mut<buff::BuffComponent>(e), buff::BuffKind::Stamina, 10.0);
  w.world.get_mut<progression::SkillTreeComponent>(e)->selected_skills = {kSkillStamina};
  w.tick();
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 100.0f - 10.0f * 0.5f * 0.4f * 0.8f);
  const ecs::Entity target = w.target({15.0f, 20.0f});
  w.hit(target, e);
  w.tick();
  ASSERT_EQ(w.state(e).phase, phase::kGrappleAttached);
  const float before = w.stamina(e).stamina.value;
  w.tick();  // the pulse timer of 0.01 s runs out in one tick
  EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, before - 5.0f * 0.5f);
}

TEST(Grappling, TheHooksHitTiesTheRopeToTheHitEntity) {
  GrappleWorld w;
  const ecs::Entity e = w.grappler(hook_item({}), phase::kGrappleFlying);
  const ecs::Entity target = w.target({15.0f, 20.0f});
  // Releasing the button while the hook flies does not end the grapple.
  w.world.get_mut<InputComponent>(e)->primary_action = false;
  w.tick();
  EXPECT_EQ(w.state(e).phase, phase::kGrappleFlying);

  w.hit(target, e);
  w.tick();
  EXPECT_EQ(w.state(e).phase, phase::kGrappleAttached);
  EXPECT_EQ(w.state(e).target, target);
  EXPECT_FLOAT_EQ(w.state(e).pulse_timer, 1.0f);
  const GrapplingComponent& rope = w.rope(e);
  EXPECT_EQ(rope.target.value, std::optional<std::uint64_t>(kTargetId));
  EXPECT_TRUE(rope.target.is_setted && rope.target.dirty);
  EXPECT_EQ(rope.local_position.value, (std::optional<Vec2>(Vec2{0.25f, -0.5f})));
  EXPECT_TRUE(rope.local_position.is_setted && rope.local_position.dirty);
  EXPECT_FLOAT_EQ(rope.min_distance, 2.0f);
  EXPECT_FLOAT_EQ(rope.distance, 40.0f);
  EXPECT_FLOAT_EQ(rope.power, 9.0f);
  EXPECT_FLOAT_EQ(rope.max_acceleration, 7.0f);

  // Attached with the button up: the rope ends on the next run.
  w.tick();
  EXPECT_EQ(w.state(e).phase, phase::kGrapplePost);
  EXPECT_DOUBLE_EQ(w.state(e).timer, 0.12);
}

TEST(Grappling, AHitOnAnEntityWithoutAnIdLeavesTheRopeOnTheHook) {
  GrappleWorld w;
  const ecs::Entity e = w.grappler(hook_item({}), phase::kGrappleFlying);
  w.rope(e).target = {std::uint64_t{1000}, true, false};
  const ecs::Entity target = w.target({15.0f, 20.0f}, 0);
  w.hit(target, e);
  w.tick();
  EXPECT_EQ(w.state(e).phase, phase::kGrappleAttached);
  EXPECT_EQ(w.state(e).target, target);
  EXPECT_EQ(w.rope(e).target.value, std::optional<std::uint64_t>(1000));
  EXPECT_FALSE(w.rope(e).target.dirty);
  EXPECT_EQ(w.rope(e).local_position.value, std::nullopt);
}

// Only the character's own hook ties or cuts its rope: hits and removals of
// other owners' projectiles, or of its own arrows, leave the hook flying.
TEST(Grappling, OnlyTheCharactersOwnHookCounts) {
  struct Case {
    const char* name;
    bool other_owner;
    EntityType kind;
    bool hit;  // else a removal
    double post;
    std::optional<std::uint8_t> phase;  // none: standing
  };
  const Case cases[] = {
      {"own hook hits", false, EntityType::Hook, true, 0.12, phase::kGrappleAttached},
      {"another's hook hits", true, EntityType::Hook, true, 0.12, phase::kGrappleFlying},
      {"own arrow hits", false, EntityType::Arrow, true, 0.12, phase::kGrappleFlying},
      {"own hook removed: recovery", false, EntityType::Hook, false, 0.12, phase::kGrapplePost},
      {"own hook removed, no recovery: standing", false, EntityType::Hook, false, 0.0, std::nullopt},
      {"another's hook removed", true, EntityType::Hook, false, 0.12, phase::kGrappleFlying},
      {"own arrow removed", false, EntityType::Arrow, false, 0.12, phase::kGrappleFlying},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrappleWorld w;
    const ecs::Entity e = w.grappler(hook_item({.post = c.post}), phase::kGrappleFlying);
    const ecs::Entity other = w.grappler(hook_item({}), phase::kPost, 10.0);
    const ecs::Entity target = w.target({15.0f, 20.0f});
    const ecs::Entity owner = c.other_owner ? other : e;
    if (c.hit) {
      w.hit(target, owner, c.kind);
    } else {
      w.removed(owner, c.kind);
    }
    w.tick();
    if (c.phase) {
      ASSERT_EQ(w.action(e), NormalAction::Grappling);
      EXPECT_EQ(w.state(e).phase, *c.phase);
      if (*c.phase == phase::kGrapplePost) { EXPECT_DOUBLE_EQ(w.state(e).timer, c.post); }
    } else {
      EXPECT_EQ(w.action(e), NormalAction::Stay);
    }
  }
}

// The rope holds while the button is held, the target is within 20 and the
// rope record has a target; a lost target counts as infinitely far.
TEST(Grappling, TheRopeEnds) {
  struct Case {
    const char* name;
    void (*change)(GrappleWorld&, ecs::Entity grappler, ecs::Entity target);
    double post;
    std::optional<std::uint8_t> phase;  // none: standing
  };
  const Case cases[] = {
      {"held within reach", [](GrappleWorld&, ecs::Entity, ecs::Entity) {}, 0.12, phase::kGrappleAttached},
      {"target at exactly the break distance",
       [](GrappleWorld& w, ecs::Entity, ecs::Entity t) {
         w.world.get_mut<TransformComponent>(t)->position.value = {30.0f, 20.0f};
       },
       0.12, phase::kGrappleAttached},
      {"target beyond the break distance",
       [](GrappleWorld& w, ecs::Entity, ecs::Entity t) {
         w.world.get_mut<TransformComponent>(t)->position.value = {30.5f, 20.0f};
       },
       0.12, phase::kGrapplePost},
      {"target gone",
       [](GrappleWorld& w, ecs::Entity, ecs::Entity t) {
         w.world.delete_entity(t);
         w.world.maintain();
       },
       0.12, phase::kGrapplePost},
      {"target without a position",
       [](GrappleWorld& w, ecs::Entity, ecs::Entity t) { w.world.remove<TransformComponent>(t); }, 0.12,
       phase::kGrapplePost},
      {"rope record emptied", [](GrappleWorld& w, ecs::Entity g, ecs::Entity) { w.rope(g).target.value.reset(); },
       0.12, phase::kGrapplePost},
      {"button released",
       [](GrappleWorld& w, ecs::Entity g, ecs::Entity) { w.world.get_mut<InputComponent>(g)->primary_action = false; },
       0.12, phase::kGrapplePost},
      {"button released, no recovery: standing",
       [](GrappleWorld& w, ecs::Entity g, ecs::Entity) { w.world.get_mut<InputComponent>(g)->primary_action = false; },
       0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrappleWorld w;
    const ecs::Entity target = w.target({15.0f, 20.0f});
    const ecs::Entity e = w.attached(hook_item({.post = c.post}), target);
    c.change(w, e, target);
    w.tick();
    if (c.phase) {
      ASSERT_EQ(w.action(e), NormalAction::Grappling);
      EXPECT_EQ(w.state(e).phase, *c.phase);
      if (*c.phase == phase::kGrapplePost) { EXPECT_DOUBLE_EQ(w.state(e).timer, c.post); }
    } else {
      EXPECT_EQ(w.action(e), NormalAction::Stay);
    }
  }
}

// The rope tied by an on-foot hook pulls: the rope step after the hit
// shares the pull between both ends (no bodies: equal masses) and caps each
// end's push at the hook's `max_joint_acceleration`. A knock-back the
// grappler already has stays on top of the pull; a cap that is not positive
// cuts neither. The rope record starts with a stale cap from a rope fired
// from a seat before.
TEST(Grappling, AnOnFootRopePullsAndKeepsTheKnockBack) {
  // Target 18 away: stretch (18 - 2) / (40 - 2), strength 9, half to each end.
  const float half_pull = 0.5f * 9.0f * (16.0f / 38.0f) * (16.0f / 38.0f);
  const Vec2 knock_back{0.0f, 5.0f};
  const float kept = std::hypot(half_pull, knock_back.y);
  struct Case {
    const char* name;
    float cap;
    Vec2 grappler_push;
  };
  const Case cases[] = {
      {"a cap above the push", 40.0f, {half_pull, knock_back.y}},
      {"no cap", 0.0f, {half_pull, knock_back.y}},
      {"a cap below the push shortens it", 2.0f, Vec2{half_pull, knock_back.y} * (2.0f / kept)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrappleWorld w;
    const ecs::Entity target = w.target({28.0f, 20.0f});
    w.world.insert(target, physics::VelocityComponent{});
    const ecs::Entity e = w.grappler(hook_item({.max_acceleration = c.cap}), phase::kGrappleFlying);
    w.rope(e).max_acceleration = 0.5f;
    w.hit(target, e);
    w.tick();
    ASSERT_EQ(w.state(e).phase, phase::kGrappleAttached);
    EXPECT_FLOAT_EQ(w.rope(e).max_acceleration, c.cap);

    w.world.get_mut<physics::VelocityComponent>(e)->impulse = knock_back;
    GrapplingSystem().run(w.world);
    const Vec2 pushed = w.world.get<physics::VelocityComponent>(e)->impulse;
    EXPECT_NEAR(pushed.x, c.grappler_push.x, 1e-5f);
    EXPECT_NEAR(pushed.y, c.grappler_push.y, 1e-5f);
    const Vec2 pulled = w.world.get<physics::VelocityComponent>(target)->impulse;
    EXPECT_NEAR(pulled.x, -half_pull, 1e-5f);
    EXPECT_EQ(pulled.y, 0.0f);
  }
}

// 12 stamina, pulses of 5 every second: 7, 2 and then 0 in low mode, and the
// rope ends at the third pulse, through a recovery even of 0 seconds.
TEST(Grappling, StaminaPulsesEndTheRopeWhenTheyRunItDry) {
  GrappleWorld w;
  const ecs::Entity target = w.target({15.0f, 20.0f});
  const ecs::Entity e = w.attached(hook_item({.post = 0.0}), target);
  w.stamina(e).stamina.value = 12.0f;
  std::vector<float> after_pulses;
  std::vector<int> pulse_ticks;
  int tick = 0;
  while (w.action(e) == NormalAction::Grappling && w.state(e).phase == phase::kGrappleAttached && tick < 100) {
    const float before = w.stamina(e).stamina.value;
    w.tick();
    ++tick;
    if (w.stamina(e).stamina.value != before) {
      after_pulses.push_back(w.stamina(e).stamina.value);
      pulse_ticks.push_back(tick);
    }
  }
  EXPECT_EQ(after_pulses, (std::vector<float>{7.0f, 2.0f, 0.0f}));
  ASSERT_EQ(pulse_ticks.size(), 3u);
  // About one second (20 ticks) apart, the first about a second in.
  EXPECT_NEAR(pulse_ticks[0], 21, 1);
  EXPECT_NEAR(pulse_ticks[1] - pulse_ticks[0], 21, 1);
  EXPECT_NEAR(pulse_ticks[2] - pulse_ticks[1], 21, 1);
  EXPECT_TRUE(w.stamina(e).low_mode);
  ASSERT_EQ(w.action(e), NormalAction::Grappling);
  EXPECT_EQ(w.state(e).phase, phase::kGrapplePost);
  EXPECT_EQ(w.state(e).timer, 0.0);
  w.tick();
  EXPECT_EQ(w.action(e), NormalAction::Grappling);
  w.tick();
  EXPECT_EQ(w.action(e), NormalAction::Stay);
}

// A pulse timeout that is no finite number counts as 0: the rope is charged
// on every tick instead of hanging for free.
TEST(Grappling, APulseTimeoutThatIsNoNumberPulsesEveryTick) {
  for (const float timeout : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(timeout);
    GrappleWorld w;
    const ecs::Entity target = w.target({15.0f, 20.0f});
    const ecs::Entity e = w.attached(hook_item({.post = 0.0, .pulse_timeout = timeout}), target);
    w.stamina(e).stamina.value = 12.0f;
    std::vector<float> after_ticks;
    for (int tick = 0; tick < 3; ++tick) {
      w.tick();
      after_ticks.push_back(w.stamina(e).stamina.value);
    }
    EXPECT_EQ(after_ticks, (std::vector<float>{7.0f, 2.0f, 0.0f}));
    EXPECT_TRUE(w.stamina(e).low_mode);
    ASSERT_EQ(w.action(e), NormalAction::Grappling);
    EXPECT_EQ(w.state(e).phase, phase::kGrapplePost);
  }
}

// Every phase after the wind-up drops to a recovery of 0 when the hand holds
// no grappling item any more; the wind-up itself runs on.
TEST(Grappling, SwitchingAwayEndsTheGrapple) {
  struct Case {
    const char* name;
    std::uint8_t phase;
    double timer;
    std::uint8_t phase_after;
  };
  const Case cases[] = {
      {"wind-up runs on", phase::kPre, 0.12, phase::kPre},
      {"fire", phase::kFire, 0.0, phase::kGrapplePost},
      {"flying", phase::kGrappleFlying, 0.0, phase::kGrapplePost},
      {"attached", phase::kGrappleAttached, 0.0, phase::kGrapplePost},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrappleWorld w;
    const ecs::Entity target = w.target({15.0f, 20.0f});
    const ecs::Entity e = w.grappler(hook_item({}), c.phase, c.timer);
    if (c.phase == phase::kGrappleAttached) w.state(e).target = target;
    w.rope(e).target = {kTargetId, true, false};
    w.inventory(e).active_index.value = 3;  // an empty slot: the bare hand
    w.tick();
    EXPECT_EQ(w.state(e).phase, c.phase_after);
    if (c.phase_after == phase::kGrapplePost) { EXPECT_EQ(w.state(e).timer, 0.0); }
    EXPECT_TRUE(w.projectiles().empty());
    EXPECT_FLOAT_EQ(w.stamina(e).stamina.value, 100.0f);
  }
}

TEST(Grappling, AHookThatWearsOutBreaksWhenFiredAndTheGrappleEnds) {
  GrappleWorld w;
  const ecs::Entity e = w.grappler(hook_item({.durability = 1}), phase::kFire);
  w.tick();
  EXPECT_EQ(w.projectiles().size(), 1u);
  EXPECT_FALSE(w.inventory(e).grid.slots[0].stack);
  EXPECT_EQ(w.broken_notices(e), std::vector<inventory::ItemType>{item::GrapplingHook});
  const auto broken = w.broken_items();
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_EQ(broken[0].entity, e);
  EXPECT_EQ(broken[0].broken_slot.grid_index, 0u);
  EXPECT_EQ(broken[0].item_type, item::GrapplingHook);
  EXPECT_EQ(w.state(e).phase, phase::kGrappleFlying);
  w.tick();
  EXPECT_EQ(w.state(e).phase, phase::kGrapplePost);
}

// Speed 4 along +x: a one-handed hook of weight 0.25 walks at 75 % in every
// phase, on any tile; a two-handed one stands.
TEST(Grappling, WalkingWhileGrappling) {
  struct Case {
    const char* name;
    Hook hook;
    Vec2 position;
    float speed;
  };
  const Case cases[] = {
      {"weight 0.25", {}, {10.0f, 20.0f}, 3.0f},
      {"a half-speed tile changes nothing", {}, {0.4f, 2.3f}, 3.0f},
      {"weight 0.5", {.weight = 0.5f}, {10.0f, 20.0f}, 2.0f},
      {"two-handed", {.hand = HandType::twohanded}, {10.0f, 20.0f}, 0.0f},
  };
  auto loaded = tiled::load_tiled_map("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(loaded) << loaded.error();
  loaded->tile_properties.clear();
  loaded->tile_properties[3] = tiled::TileProperties{.speed = 0.5f};  // second tile of cell (1, 7)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrappleWorld w;
    w.world.insert_resource(*loaded);
    const ecs::Entity target = w.target({15.0f, 20.0f});
    const ecs::Entity e = w.player(hook_in_hand(hook_item(c.hook)),
                                   acting_state(NormalAction::Grappling, phase::kPre, 0.12), c.position);
    for (int tick = 0; tick < 30 && w.action(e) == NormalAction::Grappling; ++tick) {
      const std::uint8_t now = w.state(e).phase;
      if (now == phase::kGrappleFlying) w.hit(target, e);
      // Let go once attached, so every phase is walked through.
      if (now == phase::kGrappleAttached) w.world.get_mut<InputComponent>(e)->primary_action = false;
      w.tick();
      SCOPED_TRACE(now);
      EXPECT_FLOAT_EQ(w.velocity(e).x, c.speed);
    }
    EXPECT_EQ(w.action(e), NormalAction::Stay);
  }
}

}  // namespace grappling_cases
}  // namespace velmoran::modules::character
