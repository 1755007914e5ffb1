// The shot forms of the deferred projectile launch: which fields each form
// writes into the projectile, the owner link, the queue at maintenance, and
// kinds that are no projectile.
#include "modules/character/deferred_projectiles.h"

#include <gtest/gtest.h>

#include <tuple>
#include <type_traits>

#include "core/argconfig/config.h"
#include "entities/projectiles.h"
#include "modules/character/deferred_throws.h"
#include "modules/character/launch_fixtures.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::character {
namespace deferred_projectiles_cases {

using entities::EntityType;
using testing::expect_bullet_fields;
using testing::expect_placed;
using testing::FixtureKind;
using testing::full_launch;
using testing::LaunchWorld;
using testing::make_fixture_projectile;

struct ShotCase {
  ShotForm form;
  const char* name;
  // Letters as in expect_bullet_fields.
  std::string_view fields;
};

// A seat shot's own tags are dropped even though the launch carries some: a
// shot from a seat never has ignore tags. A triple shot keeps the kind's
// critical chance and item kinds and its pass-through tags.
constexpr ShotCase kShotCases[] = {
    //                                           tags hit pass uuid src slot push dmg dist crit shld dur item item2 fire redir
    {ShotForm::single_on_foot, "single on foot", "LKLKKKLLLLLKLLLL"},
    {ShotForm::single_from_seat, "single from a seat", "ELLKKKLLLLLKLLLL"},
    {ShotForm::triple_on_foot, "triple on foot", "LKKKKKLLLKLKKKLL"},
    {ShotForm::triple_from_seat, "triple from a seat", "ELKKKKLLLKLKKKLL"},
};

TEST(DeferredShot, EachFormWritesItsFields) {
  for (const ShotCase& c : kShotCases) {
    SCOPED_TRACE(c.name);
    LaunchWorld w;
    w.add_kind(EntityType::Arrow);
    const ecs::Entity shooter = w.character(7);
    const ecs::Entity vehicle = w.world.create_entity();
    const ProjectileLaunch launch = full_launch(shooter, 7, vehicle, EntityType::Arrow);

    spawn_shot(w.world, c.form, launch, &make_fixture_projectile);

    const auto made = w.projectiles();
    ASSERT_EQ(made.size(), 1u);
    expect_bullet_fields(*w.world.get<bullet::BulletComponent>(made[0]), c.fields, launch);
    expect_placed(w.world, made[0], launch);
    // A shot leaves the wanted velocity of its kind alone.
    EXPECT_EQ(w.world.get<physics::VelocityComponent>(made[0])->linear, (Vec2{5.0f, 5.0f}));
    EXPECT_EQ(w.world.fetch<testing::FixtureKinds>().prefixes, std::vector<std::string>{"entities.fixture"});
  }
}

// A kind whose prefab brings its own parent keeps it; a shooter that left the
// world before the maintenance still becomes the parent of its projectile.
TEST(DeferredShot, OwnerLink) {
  LaunchWorld w;
  const ecs::Entity prefab_parent = w.world.create_entity();
  w.add_kind(EntityType::Arrow);
  w.add_kind(EntityType::PhantomArrow, FixtureKind{.prefab_parent = prefab_parent});
  const ecs::Entity shooter = w.character(7);
  w.world.delete_entity(shooter);
  w.world.maintain();
  ASSERT_FALSE(w.world.is_alive(shooter));

  spawn_shot(w.world, ShotForm::single_on_foot, full_launch(shooter, 7, {}, EntityType::Arrow),
             &make_fixture_projectile);
  spawn_shot(w.world, ShotForm::single_on_foot, full_launch(shooter, 7, {}, EntityType::PhantomArrow),
             &make_fixture_projectile);

  const auto made = w.projectiles();
  ASSERT_EQ(made.size(), 2u);
  const auto& orphan_link = *w.world.get<hierarchy::ChildComponent>(made[0]);
  EXPECT_EQ(orphan_link.parent, shooter);
  EXPECT_EQ(orphan_link.parent_id.value, 7u);
  const auto& prefab_link = *w.world.get<hierarchy::ChildComponent>(made[1]);
  EXPECT_EQ(prefab_link.parent, prefab_parent);
  EXPECT_EQ(prefab_link.parent_id.value, 4242u);
}

// The three projectiles of a triple shot are made at the maintenance after
// the tick, each with its own direction; a kind without a start position or
// wanted velocity gets none.
TEST(DeferredShot, TripleShotQueuedForMaintenance) {
  LaunchWorld w;
  w.add_kind(EntityType::Arrow, FixtureKind{.velocity = false, .initial_position = false});
  const ecs::Entity shooter = w.character(7);
  const Vec2 directions[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};
  for (const Vec2 d : directions) {
    ProjectileLaunch launch = full_launch(shooter, 7, {}, EntityType::Arrow);
    launch.direction = d;
    queue_shot(w.world, ShotForm::triple_on_foot, std::move(launch), &make_fixture_projectile);
  }
  EXPECT_TRUE(w.projectiles().empty());

  w.world.maintain();

  const auto made = w.projectiles();
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w.world.get<physics::PhysicsComponent>(made[i])->initial_velocity, directions[i] * 8.0f);
    EXPECT_FLOAT_EQ(w.world.get<TransformComponent>(made[i])->rotation.value,
                    std::atan2(directions[i].y, directions[i].x));
    EXPECT_FALSE(w.world.has<InitialPositionComponent>(made[i]));
  }
}

// A weapon naming a kind that is no projectile: what was made is deleted by
// the end of the maintenance, nothing else changes, and each kind is logged
// once however often it is shot. Each case uses a kind of its own because
// the report is kept for the whole process.
TEST(DeferredShot, KindThatIsNoProjectileLaunchesNothing) {
  struct Case {
    const char* name;
    EntityType kind;
    FixtureKind shape;
    const char* logged;
  };
  const Case cases[] = {
      {"no transform", EntityType::Fireball, FixtureKind{.transform = false}, "has no TransformComponent"},
      {"no projectile record", EntityType::Snowball, FixtureKind{.bullet = false}, "has no BulletComponent"},
      {"no body", EntityType::MagicBall, FixtureKind{.physics = false}, "has no PhysicsComponent"},
      {"none of the three", EntityType::WebBall,
       FixtureKind{.transform = false, .bullet = false, .physics = false},
       "has no TransformComponent, BulletComponent, PhysicsComponent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    velmoran::testing::MemoryLogCapture log;
    LaunchWorld w;
    w.add_kind(c.kind, c.shape);
    const ecs::Entity shooter = w.character(7);
    w.world.maintain();
    w.world.maintain();
  const std::size_t before = w.alive_count();

    for (int shot = 0; shot < 2; ++shot) {
      queue_shot(w.world, ShotForm::single_on_foot, full_launch(shooter, 7, {}, c.kind), &make_fixture_projectile);
    }
    w.world.maintain();

    EXPECT_EQ(w.alive_count(), before);
    EXPECT_EQ(testing::count_lines(log.text(), c.logged), 1) << log.text();
    EXPECT_EQ(testing::count_lines(log.text(), fmt::format("{}", c.kind)), 1) << log.text();
  }
}

// Through the real factory: a shot queued from a system becomes, at the
// maintenance, the kind's own projectile built from its settings section
// (its id drawn, its tags and speed read), with the launch written over it.
// A triple shot keeps the critical chance the settings gave; a thrown
// boomerang also flies by its wanted velocity.
TEST(DeferredShot, ThroughTheFactoryTheKindsOwnProjectileTakesTheLaunch) {
  LaunchWorld w;
  std::apply([&](const auto&... c) { (w.world.register_component<std::remove_cvref_t<decltype(c)>>(), ...); },
             entities::BoomerangBundle{});
  auto settings = Config::from_json_text(R"({"entities": {
      "kunai": {"speed": {"speed": 9}, "bullet": {"critical_chance": 0.4, "tag": "range"}, "tags": ["bullets"]},
      "boomerang": {"bullet": {"movement_mode": "boomerang"}}}})");
  ASSERT_TRUE(settings);
  w.world.insert_resource(std::move(settings).value());
  const ecs::Entity shooter = w.character(7);
  w.world.maintain();

  struct Case {
    ShotForm form;
    float critical_chance;
  };
  for (const Case& c : {Case{ShotForm::single_on_foot, 0.75f}, Case{ShotForm::triple_on_foot, 0.4f}}) {
    SCOPED_TRACE(static_cast<int>(c.form));
    ProjectileLaunch launch = full_launch(shooter, 7, {}, EntityType::Kunai);
    launch.prefix = entities::entity_config_prefix(EntityType::Kunai);
    const ProjectileLaunch sent = launch;
    queue_shot(w.world, c.form, std::move(launch));
    EXPECT_TRUE(w.projectiles().empty()) << "nothing before the maintenance";
    w.world.maintain();
    const auto made = w.projectiles();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(w.world.get<entities::EntityTypeComponent>(made[0])->kind, EntityType::Kunai);
    EXPECT_NE(w.world.get<id::IdComponent>(made[0])->id, 0u);
    EXPECT_EQ(w.world.get<SpeedComponent>(made[0])->speed, 9.0f);
    EXPECT_EQ(w.world.get<tags::TagsComponent>(made[0])->tags, std::vector<tags::Tag>{tags::Tag::Bullets});
    expect_placed(w.world, made[0], sent);
    const auto* bullet = w.world.get<bullet::BulletComponent>(made[0]);
    EXPECT_EQ(bullet->damage, sent.damage);
    EXPECT_EQ(bullet->distance, sent.distance);
    EXPECT_EQ(bullet->critical_chance, c.critical_chance);
    EXPECT_EQ(bullet->tag, damage::DamageKind::range);
    w.world.delete_entity(made[0]);
    w.world.maintain();
  }

  ProjectileLaunch thrown = full_launch(shooter, 7, {}, EntityType::Boomerang);
  thrown.prefix = entities::entity_config_prefix(EntityType::Boomerang);
  queue_throw(w.world, ThrowForm::throw_on_foot, thrown);
  w.world.maintain();
  const auto made = w.projectiles();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(w.world.get<bullet::BulletComponent>(made[0])->movement_mode, bullet::MovementMode::Boomerang);
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(made[0])->linear, thrown.direction * thrown.speed);
  EXPECT_EQ(w.world.get<bullet::BulletComponent>(made[0])->uuid, thrown.uuid);
}

}  // namespace deferred_projectiles_cases
}  // namespace velmoran::modules::character
