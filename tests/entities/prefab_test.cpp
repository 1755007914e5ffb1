// The generic prefab builder, spawner and deferred spawner, over a test row
// that carries the shared sets.
#include <gtest/gtest.h>

#include <string>

#include "entities/prefab/steps.h"
#include "entities/prefab_world.h"
#include "modules/physics/collision_groups.h"
#include "core/gameworld/log_capture.h"

namespace velmoran::entities::prefab_cases {
namespace {

using modules::damage::DamageReceiverComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::physics::PhysicsComponent;
using modules::tags::TagsComponent;
using testing::PrefabWorld;

using TestSet = prefab::SetOf<prefab::B, prefab::DR, prefab::HP, prefab::DS, prefab::RG, prefab::MM>;
// check_settings takes this object as a template argument further down, so it has to remain a
// compile-time constant.
constexpr prefab::Kind<TestSet> kTestKind{.code = EntityType::Tree};
using TestBundle = TestSet::Bundle;

TestBundle build(const char* json, const char* prefix = "entities.tree") {
  // value() throws on text that does not parse, which fails the test. This config is gone once the
  // function returns, so the tests read the bundle without it.
  const Config config = Config::from_json_text(json).value();
  return prefab::build_kind(kTestKind, prefix, config);
}

TEST(PrefabBuilder, AnEmptySectionGivesTheSharedDefaults) {
  // The empty object lacks even the entities level, so the whole path entities.tree leads nowhere
  // and the readers fall back to their defaults.
  const TestBundle b = build(R"({})");
  EXPECT_EQ(std::get<EntityTypeComponent>(b).kind, EntityType::Tree);
  const auto& transform = std::get<TransformComponent>(b);
  EXPECT_EQ(transform.position.value.x, 0.0f);
  EXPECT_EQ(transform.rotation.value, 0.0f);
  EXPECT_TRUE(transform.position_changed) << "filed into the spatial hash on its first run";
  const auto& physics = std::get<PhysicsComponent>(b);
  EXPECT_EQ(physics.angular_friction, 1000.0f);
  EXPECT_EQ(physics.inertia, 1.0f);
  EXPECT_TRUE(std::get<TagsComponent>(b).tags.empty());
  const auto& health = std::get<HealthComponent>(b);
  EXPECT_EQ(health.health.value, 0.0f);
  EXPECT_TRUE(health.health.dirty && !health.health.is_setted) << "fresh";
  const auto& receiver = std::get<DamageReceiverComponent>(b);
  // Damage is accepted by default and power is not. The empty types list in the next test turns
  // both off, so an absent key and an empty list mean different things.
  EXPECT_TRUE(receiver.takes_damage);
  EXPECT_FALSE(receiver.takes_power);
  EXPECT_EQ(std::get<modules::minimap::MinimapComponent>(b).icon, 16);
  EXPECT_TRUE(std::get<modules::dropset::DropSetComponent>(b).sets.empty());
  EXPECT_EQ(std::get<modules::regeneration::RegenerationComponent>(b).timeout, 0.0);
}

// Each key is read on its own: a value of the wrong type changes only its
// own field, and the shared sets' snippets give what they say.
TEST(PrefabBuilder, EachKeyChangesOnlyItsOwnField) {
  const TestBundle b = build(R"({"entities": {"tree": {
      "health": {"start_health": 250},
      "regeneration": {"timeout": "soon", "speed": 0.5},
      "physics": {"shape": {"shape": "cuboid", "width": 4, "height": 2}, "collision_group": "STATICGROUP"},
      "damage_receiver": {"types": []}}}})");
  EXPECT_EQ(std::get<HealthComponent>(b).health.value, 250.0f);
  EXPECT_EQ(std::get<HealthComponent>(b).max_health.value, 250.0f);
  const auto& regeneration = std::get<modules::regeneration::RegenerationComponent>(b);
  EXPECT_EQ(regeneration.timeout, 0.0) << "a text where a number belongs keeps the default";
  // speed sits beside the unreadable timeout and is still taken, so one bad key does not discard
  // its section.
  EXPECT_EQ(regeneration.speed, 0.5f);
  const auto& physics = std::get<PhysicsComponent>(b);
  // The settings word cuboid becomes a Rectangle, which is described by half extents: width 4
  // gives x = 2 and height 2 gives y = 1.
  ASSERT_EQ(physics.shape.kind(), modules::physics::ShapeKind::Rectangle);
  EXPECT_EQ(physics.shape.half_extents().x, 2.0f);
  EXPECT_EQ(physics.shape.half_extents().y, 1.0f);
  EXPECT_EQ(physics.collision_groups,
            modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::StaticGroup));
  const auto& receiver = std::get<DamageReceiverComponent>(b);
  EXPECT_FALSE(receiver.takes_damage) << "an empty list accepts neither kind";
  EXPECT_FALSE(receiver.takes_power);

  const TestBundle unknown = build(R"({"entities": {"tree": {"damage_receiver": {"types": ["damage", "fire"]}}}})");
  EXPECT_TRUE(std::get<DamageReceiverComponent>(unknown).takes_damage) << "an unknown entry leaves the default";
  EXPECT_FALSE(std::get<DamageReceiverComponent>(unknown).takes_power);
}

// The two values no default may stand in for: the start-up check names the
// key; a build while the game runs keeps the default of that component, still
// reads the others, and logs the error once per kind and message.
TEST(PrefabBuilder, AShapeOrTagOutsideItsSetStopsStartUpAndLaterKeepsTheDefault) {
  // Each case puts one bad value next to a good start_health of 30: rect is not an accepted shape
  // word, unlike cuboid in the test above, and natrue is not the tag nature.
  const char* const cases[] = {
      R"({"entities": {"tree": {"health": {"start_health": 30}, "physics": {"shape": {"shape": "rect"}}}}})",
      R"({"entities": {"tree": {"health": {"start_health": 30}, "tags": ["natrue"]}}})",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    const Config config = Config::from_json_text(json).value();
    velmoran::testing::LogCapture log;
    const TestBundle first = prefab::try_build_kind(kTestKind, "entities.tree", config);
    // The second build meets the same error, so the count of 1 below shows that the repeat is not
    // logged. The second case has the same kind but another message, and still has to log its own
    // line.
    const TestBundle second = prefab::try_build_kind(kTestKind, "entities.tree", config);
    EXPECT_EQ(std::get<PhysicsComponent>(first).shape.kind(), modules::physics::ShapeKind::Rectangle);
    // Half extent 1 is expected in both cases: in the first the given shape is rejected, in the
    // second no shape is given.
    EXPECT_EQ(std::get<PhysicsComponent>(first).shape.half_extents().x, 1.0f) << "the default box";
    EXPECT_TRUE(std::get<TagsComponent>(first).tags.empty());
    EXPECT_EQ(std::get<HealthComponent>(first).health.value, 30.0f) << "the other readers still run";
    EXPECT_NE(std::get<modules::id::IdComponent>(first).id, std::get<modules::id::IdComponent>(second).id);
    EXPECT_EQ(testing::count_of(log.text(), "the builder's value is kept"), 1u) << log.text();
    // The same tree that the tolerant builder accepted makes the start-up check throw, so the two
    // paths must keep their different answers.
    EXPECT_THROW(prefab::check_settings<kTestKind>("entities.tree", config), settings::SettingsError);
  }
}

TEST(PrefabBuilder, RootPrefixGivesWhatTheKindsOwnSectionGives) {
  const TestBundle own = build(R"({"entities": {"tree": {"health": {"start_health": 40}, "tags": ["nature"]}}})");
  const TestBundle root = build(R"({"root": {"health": {"start_health": 40}, "tags": ["nature"]}})", "root");
  EXPECT_EQ(std::get<HealthComponent>(own).health.value, std::get<HealthComponent>(root).health.value);
  EXPECT_EQ(std::get<TagsComponent>(own).tags, std::get<TagsComponent>(root).tags);
  // Without this line the comparison above would also pass if both prefixes read no tags at all.
  EXPECT_FALSE(std::get<TagsComponent>(own).tags.empty());
}

// Copies of the cached build differ only in their ids; a changed settings
// tree is read anew.
TEST(PrefabBuilder, CachedBuildsDrawFreshIdsAndFollowTheSettings) {
  const Config first = Config::from_json_text(R"({"entities": {"tree": {"health": {"start_health": 10}}}})").value();
  const TestBundle a = prefab::build_kind_cached(kTestKind, "entities.tree", first);
  const TestBundle b = prefab::build_kind_cached(kTestKind, "entities.tree", first);
  // A kept build must not hand its id on: the two calls differ in the id while both read the same
  // settings.
  EXPECT_NE(std::get<IdComponent>(a).id, std::get<IdComponent>(b).id);
  EXPECT_EQ(std::get<HealthComponent>(b).health.value, 10.0f);
  const Config second = Config::from_json_text(R"({"entities": {"tree": {"health": {"start_health": 20}}}})").value();
  // Kind and prefix are the same as before, so the tree alone tells the two builds apart: 20 is
  // expected, not the 10 kept from the first.
  EXPECT_EQ(std::get<HealthComponent>(prefab::build_kind_cached(kTestKind, "entities.tree", second)).health.value,
            20.0f);
  EXPECT_EQ(std::get<IdComponent>(prefab::build_kind(kTestKind, "entities.tree", first, prefab::IdDraw::none)).id, 0u)
      << "no id drawn";
}

TEST(PrefabSpawner, ALazyEntityIsEmptyUntilTheMaintenanceAndTracesEachSpawn) {
  PrefabWorld w;
  velmoran::testing::LogCapture log;
  const ecs::Entity now = prefab::spawn_kind(w.world, EntityType::Tree, build(R"({})"));
  const ecs::Entity later = prefab::spawn_kind_lazy(w.world, EntityType::Tree, build(R"({})"));
  EXPECT_EQ(w.component_count(now), std::tuple_size_v<TestBundle>);
  EXPECT_TRUE(w.world.is_alive(later));
  // The lazy entity owns nothing before maintain(), while the one spawned at once already holds
  // the full tuple.
  EXPECT_EQ(w.component_count(later), 0u);
  w.world.maintain();
  EXPECT_EQ(w.component_count(later), std::tuple_size_v<TestBundle>);
  // One line comes from spawn_kind and one from spawn_kind_lazy. Counting after maintain() shows
  // that the lazy path neither skips its line nor writes it twice.
  EXPECT_EQ(testing::count_of(log.text(), "Entity spawned: Tree"), 2u) << log.text();
}

}  // namespace
}  // namespace velmoran::entities::prefab_cases
