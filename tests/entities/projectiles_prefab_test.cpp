// Projectiles: the 36 kinds from an empty section, the settings they read
// (flight mode, damage kind, speed), the values that stop the start-up check,
// the trace line and fresh id of each one, and the bundled sections.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/gameworld/log_capture.h"
#include "entities/factory.h"
#include "entities/projectiles.h"
#include "entities/settings_check.h"
#include "prefab_world.h"

namespace velmoran::entities::projectiles_prefab_cases {
namespace {

using modules::bullet::BulletComponent;
using modules::bullet::MovementMode;
using modules::character::SpeedComponent;
using modules::damage::DamageKind;
using modules::physics::PhysicsComponent;
using modules::physics::VelocityComponent;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;

constexpr EntityType kProjectiles[] = {
    EntityType::Arrow,           EntityType::Fireball,         EntityType::ThrowingKnife,
    EntityType::Boomerang,       EntityType::DarkBoomerang,    EntityType::DarkThrowingKnife,
    EntityType::Snowball,        EntityType::MagicBall,        EntityType::Suriken,
    EntityType::WebBall,         EntityType::Hook,             EntityType::Lollipop,
    EntityType::IceBall,         EntityType::CopperThrowingKnife, EntityType::BronzeThrowingKnife,
    EntityType::GeistedRock,     EntityType::StickyPotion,     EntityType::NightmareSuriken,
    EntityType::TimeriteArrow,   EntityType::PlagueBall,       EntityType::PhantomArrow,
    EntityType::SpiderEgg,       EntityType::ImprovedStickyPotion, EntityType::AcidBall,
    EntityType::Kunai,           EntityType::Harpoon,          EntityType::CactusHook,
    EntityType::ChristmasPotion, EntityType::DaemonKnife,      EntityType::PolarBombPotion,
    EntityType::GrenadeToxic,    EntityType::GrenadeFire,      EntityType::GrenadeSmoke,
    EntityType::GrenadeSticky,   EntityType::GrenadeIce,       EntityType::LightBall,
};

bool is_boomerang(EntityType kind) { return kind == EntityType::Boomerang || kind == EntityType::DarkBoomerang; }

std::string section_of(EntityType kind, std::string_view section) {
  return std::string(R"({"entities": {")") + std::string(entity_type_name(kind)) + R"(": )" + std::string(section) +
         "}}";
}

TEST(ProjectilePrefabs, BundlesInsertTheirComponentsInOrder) {
  const Names projectile = {"EntityTypeComponent",      "TransformComponent", "IdComponent",
                            "BulletComponent",          "SpeedComponent",     "PhysicsComponent",
                            "InitialPositionComponent", "TagsComponent",      "PhysicsSyncTransformMarker"};
  EXPECT_EQ(testing::bundle_component_names<ProjectileBundle>(), projectile);
  Names boomerang = projectile;
  boomerang.push_back("VelocityComponent");
  EXPECT_EQ(testing::bundle_component_names<BoomerangBundle>(), boomerang);
}

// Every kind from an empty section: nine components (ten for the two
// boomerangs), the builder's values everywhere and an id of its own.
TEST(ProjectilePrefabs, EveryKindFromAnEmptySectionHoldsTheBuildersValues) {
  PrefabWorld w;
  std::set<std::uint64_t> ids;
  for (const EntityType kind : kProjectiles) {
    SCOPED_TRACE(entity_type_name(kind));
    EXPECT_FALSE(prefab_carries_health(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_EQ(w.component_count(e), is_boomerang(kind) ? 10u : 9u) << ::testing::PrintToString(w.component_names(e));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, kind);
    ids.insert(w.world.get<modules::id::IdComponent>(e)->id);

    const auto* transform = w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform->position.value, (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(transform->rotation.value, 0.0f);
    EXPECT_TRUE(transform->position.dirty && !transform->position.is_setted);
    EXPECT_TRUE(transform->rotation.dirty && !transform->rotation.is_setted);
    EXPECT_TRUE(transform->position_changed);

    const auto* bullet = w.world.get<BulletComponent>(e);
    EXPECT_EQ(bullet->critical_chance, 0.0f);
    EXPECT_EQ(bullet->angular_speed, 0.0f);
    EXPECT_EQ(bullet->movement_mode, MovementMode::Normal);
    EXPECT_EQ(bullet->return_type, modules::inventory::item::Sword);
    EXPECT_EQ(bullet->tag, DamageKind::melee);
    EXPECT_FALSE(bullet->collider || bullet->death || bullet->tag_mul);
    EXPECT_EQ(bullet->item, modules::inventory::kNoItem);
    EXPECT_EQ(bullet->second_item, modules::inventory::kNoItem);
    EXPECT_EQ(bullet->damage, 0.0f);
    EXPECT_EQ(bullet->distance, 0.0f);
    EXPECT_FALSE(bullet->returning || bullet->caught || bullet->allow_redirect || bullet->make_fire);

    const auto* speed = w.world.get<SpeedComponent>(e);
    EXPECT_EQ(speed->speed, 0.0f);
    EXPECT_EQ(speed->multiplier, 1.0f);
    const auto* body = w.world.get<PhysicsComponent>(e);
    EXPECT_FALSE(body->body.has_value());
    EXPECT_EQ(body->shape.kind(), modules::physics::ShapeKind::Rectangle);
    EXPECT_EQ(body->shape.half_extents(), (Vec2{1.0f, 1.0f}));
    EXPECT_EQ(body->collision_groups,
              modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::DefaultGroup));
    EXPECT_EQ(body->angular_friction, 1000.0f);
    EXPECT_EQ(body->inertia, 1.0f);
    EXPECT_EQ(body->initial_velocity, (Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(body->enabled);
    EXPECT_FALSE(body->is_sensor || body->is_static || body->ccd || body->fixed_angle);
    EXPECT_EQ(w.world.get<InitialPositionComponent>(e)->position, (Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(w.world.get<modules::tags::TagsComponent>(e)->tags.empty());
    EXPECT_TRUE(w.world.has<modules::physics::PhysicsSyncTransformMarker>(e));
    if (is_boomerang(kind)) {
      const auto* velocity = w.world.get<VelocityComponent>(e);
      ASSERT_NE(velocity, nullptr);
      EXPECT_EQ(velocity->linear, (Vec2{0.0f, 0.0f}));
      EXPECT_EQ(velocity->angular, 0.0f);
    } else {
      EXPECT_FALSE(w.world.has<VelocityComponent>(e));
    }
  }
  EXPECT_EQ(ids.size(), std::size(kProjectiles)) << "every projectile its own id";
  EXPECT_EQ(ids.count(0), 0u);
}

// What one key does, on a kind that does not set it itself.
TEST(ProjectilePrefabs, TheSettingsGiveFlightDamageKindAndSpeed) {
  struct Case {
    EntityType kind;
    const char* section;
    MovementMode mode;
    DamageKind tag;
    float speed;
  };
  const Case cases[] = {
      {EntityType::Boomerang, R"({"bullet": {"movement_mode": "boomerang"}})", MovementMode::Boomerang,
       DamageKind::melee, 0.0f},
      {EntityType::Arrow, R"({"bullet": {"tag": "range"}})", MovementMode::Normal, DamageKind::range, 0.0f},
      {EntityType::Arrow, R"({"bullet": {"tag": "ranged"}})", MovementMode::Normal, DamageKind::melee, 0.0f},
      {EntityType::GrenadeSticky, R"({"bullet": {"tag": "Explosion", "movement_mode": "spiral"}})",
       MovementMode::Normal, DamageKind::explosion, 0.0f},
      {EntityType::Kunai, R"({"speed": {"speed": 12.5}})", MovementMode::Normal, DamageKind::melee, 12.5f},
      {EntityType::Kunai, R"({"speed": {"speed": "fast"}, "bullet": {"tag": 2}})", MovementMode::Normal,
       DamageKind::melee, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    PrefabWorld w(section_of(c.kind, c.section));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    const auto* bullet = w.world.get<BulletComponent>(e);
    EXPECT_EQ(bullet->movement_mode, c.mode);
    EXPECT_EQ(bullet->tag, c.tag);
    const auto* speed = w.world.get<SpeedComponent>(e);
    EXPECT_EQ(speed->speed, c.speed);
    EXPECT_EQ(speed->multiplier, 1.0f) << "no setting reaches the multiplier";
  }
}

// A full section, as map objects and scripts hand it under "root": every
// reader of the set takes its keys.
TEST(ProjectilePrefabs, AWholeSectionUnderRootFillsEveryComponent) {
  PrefabWorld w;
  auto config = Config::from_json_text(R"({"root": {
      "bullet": {"critical_chance": 0.25, "angular_speed": 12, "movement_mode": "boomerang",
                 "return_type": "darkboomerang", "tag": "range",
                 "collider": {"action": "buff", "args": {"buff": "slowdown"}}, "death": {"action": "drop"}},
      "speed": {"speed": 22},
      "physics": {"material": {"restitution": 0.5, "friction": 0.1}, "earth_friction": 0.5,
                  "angular_friction": 0, "fixed_angle": true, "shape": {"shape": "circle", "radius": 0.3},
                  "collision_group": "BulletGroup", "is_static": false, "is_sensor": true, "ccd": true,
                  "inertia": 2},
      "tags": ["bullets"]}})");
  ASSERT_TRUE(config);
  const auto e = create_entity_of_type_with_config(EntityType::DarkBoomerang, w.world, "root", *config);
  const auto* bullet = w.world.get<BulletComponent>(e);
  EXPECT_EQ(bullet->critical_chance, 0.25f);
  EXPECT_EQ(bullet->angular_speed, 12.0f);
  EXPECT_EQ(bullet->movement_mode, MovementMode::Boomerang);
  EXPECT_EQ(bullet->return_type, modules::inventory::item::DarkBoomerang);
  EXPECT_EQ(bullet->tag, DamageKind::range);
  ASSERT_TRUE(bullet->collider && bullet->death);
  EXPECT_EQ(bullet->collider->action, "buff");
  EXPECT_EQ(bullet->death->action, "drop");
  EXPECT_EQ(w.world.get<SpeedComponent>(e)->speed, 22.0f);
  const auto* body = w.world.get<PhysicsComponent>(e);
  EXPECT_EQ(body->material.restitution, 0.5f);
  EXPECT_EQ(body->earth_friction, 0.5f);
  EXPECT_EQ(body->angular_friction, 0.0f);
  EXPECT_TRUE(body->fixed_angle && body->is_sensor && body->ccd && !body->is_static);
  EXPECT_EQ(body->shape.kind(), modules::physics::ShapeKind::Circle);
  EXPECT_EQ(body->shape.radius(), 0.3f);
  EXPECT_EQ(body->collision_groups,
            modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::BulletGroup));
  EXPECT_EQ(body->inertia, 2.0f);
  EXPECT_EQ(w.world.get<modules::tags::TagsComponent>(e)->tags,
            std::vector<modules::tags::Tag>{modules::tags::Tag::Bullets});
}

// A tag that names no tag and a shape that is neither circle nor cuboid stop
// the start-up check, naming the key; a wrong type does not.
TEST(ProjectilePrefabs, NamesThatNameNothingStopTheStartUpCheck) {
  struct Case {
    EntityType kind;
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {EntityType::Arrow, R"({"tags": ["bullets", "bulets"]})", "entities.arrow.tags"},
      {EntityType::GrenadeFire, R"({"physics": {"shape": {"shape": "rect", "width": 1}}})",
       "entities.grenadefire.physics.shape.shape"},
      {EntityType::Boomerang, R"({"tags": "bullets", "bullet": {"return_type": "dragon", "tag": "ranged"}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    PrefabWorld w(section_of(c.kind, c.section));
    std::string key;
    try {
      check_prefab_settings(c.kind, entity_config_prefix(c.kind), w.config());
    } catch (const settings::SettingsError& error) {
      key = error.key();
    }
    EXPECT_EQ(key, c.key);
  }
}

// One trace line per projectile, under its display name; three made in one
// go (a triple shot) draw three ids.
TEST(ProjectilePrefabs, EachSpawnLogsOneLineAndDrawsItsOwnId) {
  PrefabWorld w;
  velmoran::testing::LogCapture log;
  std::set<std::uint64_t> ids;
  for (int i = 0; i < 3; ++i) {
    const auto e = create_entity_of_type(EntityType::GrenadeSticky, w.world, "entities.grenadesticky");
    ids.insert(w.world.get<modules::id::IdComponent>(e)->id);
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(testing::count_of(log.text(), "trace|velmoran::entities|Entity spawned: GrenadeSticky\n"), 3u)
      << log.text();
}

// The bundled sections pass the start-up check and make projectiles that fly:
// a sensor in the bullets' group with a speed of their own, too wide to step
// over a player; the boomerangs come back, and each returns its own item.
TEST(ProjectilePrefabs, TheBundledProjectilesFlyAsSensorsAndTheBoomerangsReturn) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  PrefabWorld w;
  w.world.insert_resource(*bundled);
  const double player_radius = bundled->f64_or("entities.player.physics.shape.radius", 0.0);
  ASSERT_GT(player_radius, 0.0);
  for (const EntityType kind : kProjectiles) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_GT(w.world.get<SpeedComponent>(e)->speed, 0.0f);
    const auto* body = w.world.get<PhysicsComponent>(e);
    EXPECT_TRUE(body->is_sensor);
    EXPECT_EQ(body->earth_friction, 0.0f) << "it does not slow down";
    EXPECT_EQ(body->collision_groups,
              modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::BulletGroup));
    EXPECT_EQ(body->shape.kind(), modules::physics::ShapeKind::Circle);
    // Overlaps are tested once a physics step: in one step the projectile
    // moves less than the width in which it overlaps a player.
    const double step = w.world.get<SpeedComponent>(e)->speed / bundled->f64_or("server.fps", 20.0);
    EXPECT_GT(2.0 * (body->shape.radius() + player_radius), step);
    const auto* bullet = w.world.get<BulletComponent>(e);
    EXPECT_EQ(bullet->movement_mode, is_boomerang(kind) ? MovementMode::Boomerang : MovementMode::Normal);
    EXPECT_NE(bullet->tag, DamageKind::melee);
    EXPECT_EQ(w.world.get<modules::tags::TagsComponent>(e)->tags,
              std::vector<modules::tags::Tag>{modules::tags::Tag::Bullets});
  }
  const auto boomerang = create_entity_of_type(EntityType::Boomerang, w.world, "entities.boomerang");
  EXPECT_EQ(w.world.get<BulletComponent>(boomerang)->return_type, modules::inventory::item::Boomerang);
}

}  // namespace
}  // namespace velmoran::entities::projectiles_prefab_cases
