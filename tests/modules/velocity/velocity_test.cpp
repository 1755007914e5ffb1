// The velocity step: the speed factor of players (buffs, skills, hats), the
// bodies it drives, the decay of pushes and the settings it reads.
#include "modules/velocity/systems/velocity.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::velocity {
namespace velocity_cases {

constexpr inventory::ItemType kSpeedHat = 34;
constexpr inventory::ItemType kSonicHat = 87;
constexpr inventory::ItemType kRocketHat = 88;
constexpr inventory::ItemType kMagicHat = 98;
constexpr inventory::ItemType kCowHat = 136;
constexpr inventory::ItemType kBuffaloHat = 328;
constexpr inventory::ItemType kEagleHat = 150;

const VelocitySettings kSettings{.speed_hat = 0.2f,
                                 .sonic_hat_max = 0.6f,
                                 .rocket_hat = 0.15f,
                                 .buffalo_hat = 0.3f,
                                 .buffalo_start_timeout = 2.0,
                                 .slowdown = 0.3f,
                                 .strong_slowdown = 0.5f,
                                 .speed_buff = 0.25f,
                                 .speed5 = 0.05f,
                                 .speed10 = 0.1f,
                                 .cow_hat = 0.12f,
                                 .magic_hat = 0.11f};

inventory::InventoryComponent wearing(std::optional<inventory::ItemType> hat) {
  inventory::InventoryComponent inventory;
  if (hat) {
    inventory::ItemInfo info;
    info.item_type = *hat;
    info.item_action = inventory::ItemAction(inventory::ItemActionKind::hat, {});
    inventory.hat_slot.value.stack = inventory::make_item_stack(info, 1);
  }
  return inventory;
}

TEST(SpeedFactor, BuffsSkillsAndHatsAddUp) {
  struct Case {
    const char* name;
    std::vector<buff::BuffKind> buffs;
    std::vector<progression::Skill> skills;
    std::optional<inventory::ItemType> hat;
    float health = 100.0f;
    double steady = 0.0;
    float expected;
  };
  const Case cases[] = {
      {"nothing", {}, {}, std::nullopt, 100, 0, 1.0f},
      {"slowdown and strong slowdown", {buff::BuffKind::Slowdown, buff::BuffKind::StrongSlowdown}, {}, std::nullopt, 100, 0, 0.2f},
      {"strong slowdown alone", {buff::BuffKind::StrongSlowdown}, {}, std::nullopt, 100, 0, 0.5f},
      {"speed buff", {buff::BuffKind::Speed}, {}, std::nullopt, 100, 0, 1.25f},
      {"both speed skills, one listed twice", {}, {1, 2, 1}, std::nullopt, 100, 0, 1.15f},
      {"speed hat", {}, {}, kSpeedHat, 100, 0, 1.2f},
      {"rocket hat", {}, {}, kRocketHat, 100, 0, 1.15f},
      {"magic hat", {}, {}, kMagicHat, 100, 0, 1.11f},
      {"cow hat", {}, {}, kCowHat, 100, 0, 1.12f},
      {"another hat", {}, {}, kEagleHat, 100, 0, 1.0f},
      {"sonic hat at full health", {}, {}, kSonicHat, 100, 0, 1.0f},
      {"sonic hat at half health", {}, {}, kSonicHat, 50, 0, 1.3f},
      {"buffalo hat at the start timeout", {}, {}, kBuffaloHat, 100, 2.0, 1.0f},
      {"buffalo hat past it", {}, {}, kBuffaloHat, 100, 2.05, 1.3f},
      {"all together", {buff::BuffKind::Slowdown, buff::BuffKind::Speed}, {2}, kSpeedHat, 100, 0, 1.25f},
  };
  for (const Case& c : cases) {
    buff::BuffComponent buffs;
    for (buff::BuffKind kind : c.buffs) buff::add_buff(buffs, kind, 10.0);
    progression::SkillTreeComponent skills;
    skills.selected_skills = c.skills;
    health::HealthComponent health;
    health.health.value = c.health;
    health.max_health.value = 100.0f;
    character::InputComponent input;
    input.steady_move_time = c.steady;
    EXPECT_NEAR(speed_factor(kSettings, wearing(c.hat), &buffs, &skills, &health, &input), c.expected, 1e-5f)
        << c.name;
  }
  // A sonic or buffalo hat without the record it needs adds nothing.
  EXPECT_FLOAT_EQ(speed_factor(kSettings, wearing(kSonicHat), nullptr, nullptr, nullptr, nullptr), 1.0f);
  EXPECT_FLOAT_EQ(speed_factor(kSettings, wearing(kBuffaloHat), nullptr, nullptr, nullptr, nullptr), 1.0f);
}

TEST(VelocitySettings, TwelveKeysEachZeroWhenAbsentOrNoNumber) {
  const VelocitySettings none = read_velocity_settings(Config::from_json_text("{}").value());
  EXPECT_EQ(none.speed_hat, 0.0f);
  EXPECT_EQ(none.buffalo_start_timeout, 0.0);
  EXPECT_EQ(none.magic_hat, 0.0f);
  const VelocitySettings read = read_velocity_settings(Config::from_json_text(R"({
    "hats": {"speedhat": {"increase_speed": 0.2}, "sonichat": {"max_speed_increase": 0.5},
             "rockethat": {"increase_speed": "0.15"}, "buffalo": {"increase_speed": 0.3, "start_timeout": 2},
             "cowhat": {"increase_speed": "fast"}, "magichat": {"increase_speed": 0.1}},
    "buffs": {"slowdown": {"speed_decrease": 0.3}, "strong_slowdown": {"speed_decrease": 0.5},
              "speed": {"speed_increase": 0.25}},
    "skills": {"speed5": {"speed_increase": 0.05}, "speed10": {"speed_increase": 0.1}}})").value());
  EXPECT_FLOAT_EQ(read.speed_hat, 0.2f);
  EXPECT_FLOAT_EQ(read.sonic_hat_max, 0.5f);
  EXPECT_FLOAT_EQ(read.rocket_hat, 0.15f);
  EXPECT_FLOAT_EQ(read.buffalo_hat, 0.3f);
  EXPECT_DOUBLE_EQ(read.buffalo_start_timeout, 2.0);
  EXPECT_FLOAT_EQ(read.slowdown, 0.3f);
  EXPECT_FLOAT_EQ(read.strong_slowdown, 0.5f);
  EXPECT_FLOAT_EQ(read.speed_buff, 0.25f);
  EXPECT_FLOAT_EQ(read.speed5, 0.05f);
  EXPECT_FLOAT_EQ(read.speed10, 0.1f);
  EXPECT_FLOAT_EQ(read.cow_hat, 0.0f);
  EXPECT_FLOAT_EQ(read.magic_hat, 0.1f);
}

TEST(VelocitySettings, TheBundledSettingsGiveEveryKeyAValue) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  for (const char* key : {"hats.speedhat.increase_speed", "hats.sonichat.max_speed_increase",
                          "hats.rockethat.increase_speed", "hats.buffalo.increase_speed", "hats.buffalo.start_timeout",
                          "buffs.slowdown.speed_decrease", "buffs.strong_slowdown.speed_decrease",
                          "buffs.speed.speed_increase", "skills.speed5.speed_increase",
                          "skills.speed10.speed_increase", "hats.cowhat.increase_speed", "hats.magichat.increase_speed",
                          "hats.rockethat.speed_while_punching", "skills.stamina.decrease_stamina_multiplier",
                          "buffs.stamina.decrease_stamina_multiplier", "hats.magichat.decrease_stamina_multiplier",
                          "hats.eaglehat.decrease_stamina_multiplier"}) {
    EXPECT_TRUE(bundled->get_f64(key)) << key;
  }
}

struct VelocityWorld {
  ecs::World world;
  VelocityApplySystem system{kSettings};

  VelocityWorld() {
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<buff::BuffComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<character::InputComponent>();
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(core::gameworld::PerfStatistics{});
  }
  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  ecs::Entity mover(Vec2 linear, bool with_body = true) {
    const ecs::Entity e = world.create_entity();
    physics::PhysicsComponent physics = physics::new_physics_component();
    if (with_body) {
      physics.body = bodies().insert_body({});
      bodies().attach_collider(*physics.body, {physics::CollisionShape::circle(0.4f)});
    }
    world.insert(e, physics);
    world.insert(e, physics::VelocityComponent{.linear = linear});
    world.maintain();
    return e;
  }
  Vec2 body_velocity(ecs::Entity e) {
    return bodies().body(*world.get<physics::PhysicsComponent>(e)->body)->linear_velocity;
  }
};

TEST(VelocityApply, PlayersGetTheFactorCreaturesIgnoreIt) {
  VelocityWorld w;
  buff::BuffComponent slowed;
  buff::add_buff(slowed, buff::BuffKind::Slowdown, 10.0);
  buff::add_buff(slowed, buff::BuffKind::StrongSlowdown, 10.0);
  const ecs::Entity player = w.mover({10.0f, 0.0f});
  w.world.insert(player, wearing(std::nullopt));
  w.world.insert(player, slowed);
  const ecs::Entity creature = w.mover({10.0f, 0.0f});
  w.world.insert(creature, slowed);
  w.system.run(w.world);
  EXPECT_NEAR(w.body_velocity(player).x, 2.0f, 1e-5f);
  EXPECT_NEAR(w.body_velocity(creature).x, 10.0f, 1e-5f);
}

TEST(VelocityApply, PushesAddOnTopAndDecayEvenWithoutABody) {
  VelocityWorld w;
  const ecs::Entity pushed = w.mover({1.0f, 0.0f});
  w.world.get_mut<physics::VelocityComponent>(pushed)->impulse = {0.0f, 10.0f};
  w.world.get_mut<physics::VelocityComponent>(pushed)->angular = 3.0f;
  w.world.insert(pushed, wearing(kSpeedHat));
  const ecs::Entity bodiless = w.mover({1.0f, 0.0f}, false);
  w.world.get_mut<physics::VelocityComponent>(bodiless)->impulse = {5.0f, 0.0f};
  w.system.run(w.world);
  EXPECT_NEAR(w.body_velocity(pushed).x, 1.2f, 1e-5f);
  EXPECT_NEAR(w.body_velocity(pushed).y, 12.0f, 1e-4f);
  // The angular velocity is not scaled.
  EXPECT_FLOAT_EQ(w.bodies().body(*w.world.get<physics::PhysicsComponent>(pushed)->body)->angular_velocity, 3.0f);
  EXPECT_NEAR(w.world.get<physics::VelocityComponent>(pushed)->impulse.y, 8.0f, 1e-5f);
  EXPECT_NEAR(w.world.get<physics::VelocityComponent>(bodiless)->impulse.x, 4.0f, 1e-5f);
  w.system.run(w.world);
  EXPECT_NEAR(w.body_velocity(pushed).y, 1.2f * 8.0f, 1e-4f);
  EXPECT_NEAR(w.world.get<physics::VelocityComponent>(bodiless)->impulse.x, 3.2f, 1e-5f);
}

TEST(VelocityApply, AVelocityThatIsNoNumberNeverReachesTheBody) {
  VelocityWorld w;
  const ecs::Entity e = w.mover({1.0f, 0.0f});
  w.system.run(w.world);
  w.world.get_mut<physics::VelocityComponent>(e)->linear = {std::numeric_limits<float>::quiet_NaN(), 0.0f};
  w.system.run(w.world);
  EXPECT_FLOAT_EQ(w.body_velocity(e).x, 1.0f);
}

TEST(VelocityApply, ARestingBodyThatFellAsleepMovesAgain) {
  VelocityWorld w;
  const ecs::Entity e = w.mover({});
  for (int i = 0; i < 40; ++i) {  // two seconds at rest: the body sleeps
    w.system.run(w.world);
    w.bodies().step(0.05f);
  }
  const Vec2 before = w.bodies().body(*w.world.get<physics::PhysicsComponent>(e)->body)->position;
  w.world.get_mut<physics::VelocityComponent>(e)->linear = {2.0f, 0.0f};
  w.system.run(w.world);
  w.bodies().step(0.05f);
  const Vec2 after = w.bodies().body(*w.world.get<physics::PhysicsComponent>(e)->body)->position;
  EXPECT_NEAR(after.x - before.x, 0.1f, 1e-4f);
}

}  // namespace velocity_cases
}  // namespace velmoran::modules::velocity
