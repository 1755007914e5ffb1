// Fire, powder and barrels: their components in order, the defaults of an
// empty section, the keys each kind reads, the deferred fire the fire system
// makes, and the names their sections must not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "core/gameworld/log_capture.h"
#include "entities/factory.h"
#include "entities/fire.h"
#include "modules/dropset/components.h"
#include "modules/minimap/components.h"
#include "modules/regeneration/components.h"
#include "prefab_world.h"

namespace velmoran::entities::fire_cases {
namespace {

using modules::breakable::BreakComponent;
using modules::damage::DamageReceiverComponent;
using modules::damage::ExplosionComponent;
using modules::environment::HeatComponent;
using modules::fire::FireComponent;
using modules::health::HealthComponent;
using modules::mirrordamage::FlammableComponent;
using modules::tags::Tag;
using modules::tags::TagsComponent;
using testing::PrefabWorld;

// Each case is checked twice: the bundle type gives the insertion order, and an entity in the
// world shows what was really stored. The value checks then narrow from what all three kinds share
// down to what the barrel alone has.
TEST(FirePrefabs, EachKindFromAnEmptySectionHasItsComponentsAndTheBuildersDefaults) {
  // components is the expected list written out by hand; in_order is taken from the bundle type,
  // so a reordered or extended bundle shows up as a difference.
  struct Case {
    EntityType kind;
    const char* prefix;
    std::vector<std::string_view> components;
    std::vector<std::string_view> in_order;
  };
  // The four components that all three kinds begin with, in this order.
  const std::vector<std::string_view> base = {"EntityTypeComponent", "TransformComponent", "IdComponent",
                                              "PhysicsComponent"};
  // Works on a copy, so base stays at four names for the next case. Fire becomes 4 + 3 = 7 names,
  // powder 4 + 4 = 8 and the barrel 4 + 6 = 10.
  const auto with = [&](std::vector<std::string_view> more) {
    std::vector<std::string_view> all = base;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {EntityType::Fire, "entities.fire", with({"FireComponent", "HeatComponent", "TagsComponent"}),
       testing::bundle_component_names<FireBundle>()},
      {EntityType::Powder, "entities.powder",
       with({"TagsComponent", "HealthComponent", "DamageReceiverComponent", "FlammableComponent"}),
       testing::bundle_component_names<PowderBundle>()},
      {EntityType::Barrel, "entities.barrel",
       with({"TagsComponent", "HealthComponent", "DamageReceiverComponent", "FlammableComponent",
             "ExplosionComponent", "BreakComponent"}),
       testing::bundle_component_names<BarrelBundle>()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    // Vector equality covers order as well as content, so the same names in another sequence fail
    // here.
    EXPECT_EQ(c.in_order, c.components);
    // A fresh world per case keeps entities and settings of one kind away from the next.
    PrefabWorld w;
    const ecs::Entity e = create_entity_of_type(c.kind, w.world, c.prefix);
    // The count catches a component that reached the entity without being in the list; the message
    // prints the names actually present.
    EXPECT_EQ(w.component_count(e), c.components.size()) << ::testing::PrintToString(w.component_names(e));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(e)->id, 0u);
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());
    const TransformComponent* at = w.world.get<TransformComponent>(e);
    EXPECT_EQ(at->position.value, (Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(at->position.dirty);
    // dirty and is_setted are separate states: a built position is marked as changed but not as
    // set, and the health values below follow the same pattern.
    EXPECT_FALSE(at->position.is_setted);
    // None of the three regenerates, drops a set or shows on the minimap.
    EXPECT_FALSE(w.world.has<modules::regeneration::RegenerationComponent>(e));
    EXPECT_FALSE(w.world.has<modules::dropset::DropSetComponent>(e));
    EXPECT_FALSE(w.world.has<modules::minimap::MinimapComponent>(e));

    // The fire branch must leave through continue, because a fire has no HealthComponent and the
    // code below dereferences that pointer unchecked.
    if (c.kind == EntityType::Fire) {
      const FireComponent* fire = w.world.get<FireComponent>(e);
      EXPECT_TRUE(fire->touching.empty());
      EXPECT_TRUE(fire->entered.empty());
      EXPECT_EQ(fire->timer, 0.0);
      EXPECT_EQ(fire->timeout, 0.0);
      EXPECT_EQ(fire->death_timeout, 0.0);
      EXPECT_EQ(fire->damage, 0.0f);
      EXPECT_EQ(fire->percent_damage, 0.0f);
      EXPECT_EQ(w.world.get<HeatComponent>(e)->affect_distance, 0.0f);
      EXPECT_FALSE(w.world.has<HealthComponent>(e));
      EXPECT_FALSE(w.world.has<DamageReceiverComponent>(e));
      continue;
    }
    const HealthComponent* health = w.world.get<HealthComponent>(e);
    EXPECT_EQ(health->health.value, 0.0f);
    EXPECT_EQ(health->max_health.value, 0.0f);
    EXPECT_TRUE(health->health.dirty && health->max_health.dirty);
    EXPECT_FALSE(health->health.is_setted || health->max_health.is_setted);
    const DamageReceiverComponent* receiver = w.world.get<DamageReceiverComponent>(e);
    // With no list of types the receiver takes damage but not power. The powder in a later test
    // turns power on by naming it.
    EXPECT_TRUE(receiver->takes_damage);
    EXPECT_FALSE(receiver->takes_power);
    EXPECT_TRUE(w.world.has<FlammableComponent>(e));
    EXPECT_FALSE(w.world.has<FireComponent>(e));
    // Powder ends here for the same reason: it can burn and take damage, but has no explosion or
    // break component to read.
    if (c.kind == EntityType::Powder) {
      EXPECT_FALSE(w.world.has<ExplosionComponent>(e));
      EXPECT_FALSE(w.world.has<BreakComponent>(e));
      continue;
    }
    const ExplosionComponent* explosion = w.world.get<ExplosionComponent>(e);
    EXPECT_TRUE(explosion->tag_mul.empty());
    EXPECT_EQ(explosion->damage, 0.0f);
    EXPECT_EQ(explosion->radius, 0.0f);
    EXPECT_EQ(explosion->push, 0.0f);
    EXPECT_EQ(explosion->ignore_shield_chance, 0.0f);
    const BreakComponent* broken = w.world.get<BreakComponent>(e);
    EXPECT_TRUE(broken->drop.empty());
    EXPECT_EQ(broken->damage, 0.0f);
  }
}

// build_fire returns the bundle without putting an entity in a world, so the values are read
// straight from it by component type. That works because each type occurs once in the bundle.
TEST(FirePrefabs, AFireReadsItsPeriodIntoBothCountdownAndTimeoutAndItsHeatAndTags) {
  // The health section is there to be ignored: a fire's bundle has no health component to receive
  // it.
  PrefabWorld w(R"({"entities": {"fire": {
      "collision_damage": {"timeout": 0.5, "damage": 4, "percent_damage": 0.02},
      "fire_death_timeout": 3, "temperature": {"affect_distance": 2.5}, "tags": ["fireablesource"],
      "physics": {"is_sensor": true}, "health": {"start_health": 50}}}})");
  const FireBundle fire = build_fire(kFireSettingsPrefix, w.config());
  const auto& f = std::get<FireComponent>(fire);
  // The single timeout key of 0.5 fills both fields, so a new fire starts with a whole period left
  // on its countdown and not with 0.
  EXPECT_EQ(f.timer, 0.5);
  EXPECT_EQ(f.timeout, 0.5);
  EXPECT_EQ(f.damage, 4.0f);
  // 0.02 has no exact binary form, so this one is compared with a tolerance; 0.5, 4, 3 and 2.5 are
  // exact and can use plain equality.
  EXPECT_FLOAT_EQ(f.percent_damage, 0.02f);
  EXPECT_EQ(f.death_timeout, 3.0);
  EXPECT_EQ(std::get<HeatComponent>(fire).affect_distance, 2.5f);
  EXPECT_EQ(std::get<TagsComponent>(fire).tags, std::vector<Tag>{Tag::FireableSource});
  EXPECT_TRUE(std::get<modules::physics::PhysicsComponent>(fire).is_sensor);
  // Fires come by the hundred: each still gets its own id.
  EXPECT_NE(std::get<modules::id::IdComponent>(build_fire(kFireSettingsPrefix, w.config())).id,
            std::get<modules::id::IdComponent>(fire).id);
}

TEST(FirePrefabs, PowderAndBarrelsReadHealthReceiverExplosionAndBreak) {
  // The kind picks the builder and the prefix picks the section, so barrelnotable can be a second
  // set of barrel settings without being a kind of its own. The explosion under powder is a decoy.
  PrefabWorld w(R"({"entities": {
      "powder": {"health": {"start_health": 20}, "damage_receiver": {"types": ["damage", "power"]},
                 "explosion": {"damage": 9}},
      "barrel": {"health": {"start_health": 40},
                 "explosion": {"damage": 30, "radius": 3, "push": 5, "ignore_shield_chance": 0.25,
                               "tag_mul": {"Buildings": 2}},
                 "break": {"damage": 15, "drop": {"powder": 2, "log": 1}}},
      "barrelnotable": {"explosion": {"tag_mul": 2, "damage": "big", "radius": 3}}}})");
  const auto powder = create_entity_of_type(EntityType::Powder, w.world, "entities.powder");
  EXPECT_EQ(w.world.get<HealthComponent>(powder)->health.value, 20.0f);
  // start_health is the one key given, and it sets both the current and the maximum health.
  EXPECT_EQ(w.world.get<HealthComponent>(powder)->max_health.value, 20.0f);
  EXPECT_TRUE(w.world.get<DamageReceiverComponent>(powder)->takes_power);
  EXPECT_FALSE(w.world.has<ExplosionComponent>(powder)) << "powder reads no explosion";

  const auto barrel = create_entity_of_type(EntityType::Barrel, w.world, "entities.barrel");
  EXPECT_EQ(w.world.get<HealthComponent>(barrel)->max_health.value, 40.0f);
  const ExplosionComponent* explosion = w.world.get<ExplosionComponent>(barrel);
  EXPECT_EQ(explosion->damage, 30.0f);
  EXPECT_EQ(explosion->radius, 3.0f);
  EXPECT_EQ(explosion->push, 5.0f);
  EXPECT_EQ(explosion->ignore_shield_chance, 0.25f);
  // The size is asserted first because at() throws when the key is absent; it also rules out extra
  // entries.
  ASSERT_EQ(explosion->tag_mul.size(), 1u);
  EXPECT_EQ(explosion->tag_mul.at(Tag::Buildings), 2.0f);
  const BreakComponent* broken = w.world.get<BreakComponent>(barrel);
  EXPECT_EQ(broken->damage, 15.0f);
  // The test settings carry no item records, so the list of known kinds
  // stays empty here (the break reader's own tests fill it).
  EXPECT_TRUE(broken->drop.empty());

  // A tag table that is no table, and a damage that is no number, keep the
  // builder's values; the radius beside them still reads.
  const auto plain = create_entity_of_type(EntityType::Barrel, w.world, "entities.barrelnotable");
  EXPECT_TRUE(w.world.get<ExplosionComponent>(plain)->tag_mul.empty());
  EXPECT_EQ(w.world.get<ExplosionComponent>(plain)->damage, 0.0f);
  EXPECT_EQ(w.world.get<ExplosionComponent>(plain)->radius, 3.0f);
}

// The same section text is placed once under entities.barrel and once under root, so the two
// barrels can differ only if the prefix changes how a section is read.
TEST(FirePrefabs, ABarrelUnderRootIsTheBarrelOfItsSection) {
  constexpr std::string_view kSection = R"({"health": {"start_health": 40}, "tags": ["fireable"],
      "explosion": {"damage": 30, "tag_mul": {"units": 2}}, "break": {"damage": 15}})";
  // The raw strings supply the opening and closing braces around the shared text, giving a
  // complete object with the section nested under entities and barrel.
  PrefabWorld w(R"({"entities": {"barrel": )" + std::string(kSection) + "}}");
  const Config root = Config::from_json_text(R"({"root": )" + std::string(kSection) + "}").value();
  const auto from_section = create_entity_of_type(EntityType::Barrel, w.world, "entities.barrel");
  // The world's own settings hold no root section. If the factory read them and not the config
  // passed in, this barrel would keep the defaults, with a maximum health of 0 in place of 40.
  const auto from_root = create_entity_of_type_with_config(EntityType::Barrel, w.world, "root", root);
  EXPECT_EQ(w.component_names(from_root), w.component_names(from_section));
  EXPECT_EQ(w.world.get<HealthComponent>(from_root)->max_health.value, 40.0f);
  EXPECT_EQ(w.world.get<TagsComponent>(from_root)->tags, w.world.get<TagsComponent>(from_section)->tags);
  EXPECT_EQ(w.world.get<ExplosionComponent>(from_root)->tag_mul,
            w.world.get<ExplosionComponent>(from_section)->tag_mul);
  // Fixed numbers follow the comparisons because two barrels that both fell back to defaults would
  // also be equal to each other.
  EXPECT_EQ(w.world.get<ExplosionComponent>(from_root)->damage, 30.0f);
  EXPECT_EQ(w.world.get<BreakComponent>(from_root)->damage, 15.0f);
}

// Follows a fire through the deferred path: build the bundle, change it, hand it over, then let
// maintain() insert it.
TEST(FirePrefabs, ADeferredFireIsEmptyBeforeTheMaintenanceAndWholeAfter) {
  PrefabWorld w(R"({"entities": {"fire": {"collision_damage": {"timeout": 2}}}})");
  FireBundle bundle = build_fire(kFireSettingsPrefix, w.config());
  // Just the value is written; the flags stay as the builder left them, which is why the position
  // still reads as dirty after maintenance.
  std::get<TransformComponent>(bundle).position.value = {12.0f, -3.5f};
  velmoran::testing::LogCapture log;
  // The bundle is moved into the call and must not be read afterwards. The handle that comes back
  // is alive but has no components yet.
  const ecs::Entity fire = spawn_fire_lazy(w.world, std::move(bundle));
  EXPECT_TRUE(w.world.is_alive(fire));
  EXPECT_EQ(w.component_count(fire), 0u);
  EXPECT_FALSE(w.world.has<EntityTypeComponent>(fire));

  w.world.maintain();
  // All seven arrive in one maintenance: type, transform, id, physics, fire, heat and tags.
  EXPECT_EQ(w.component_count(fire), 7u) << ::testing::PrintToString(w.component_names(fire));
  EXPECT_EQ(w.world.get<EntityTypeComponent>(fire)->kind, EntityType::Fire);
  const TransformComponent* at = w.world.get<TransformComponent>(fire);
  EXPECT_EQ(at->position.value, (Vec2{12.0f, -3.5f}));
  EXPECT_TRUE(at->position.dirty);
  EXPECT_TRUE(at->position_changed) << "the spatial hash takes the new fire in";
  EXPECT_EQ(w.world.get<FireComponent>(fire)->timer, 2.0);
  // The capture covers both the spawn call and the maintenance, so exactly one trace line means
  // the two steps do not each report the fire.
  EXPECT_EQ(testing::count_of(log.text(), "trace|velmoran::entities|Entity spawned: Fire"), 1u) << log.text();
}

// The same bad setting is handled in two ways: building an entity logs the key and carries on,
// while check_prefab_settings throws. Both must name the same key.
TEST(FirePrefabs, NamesThatNameNothingStopTheStartUpCheckAndLaterKeepTheDefault) {
  struct Case {
    EntityType kind;
    const char* section;
    const char* key;
  };
  // The key is the dotted path to the setting at fault. For a list or table it stops at the
  // container: the misspelled buildngs is reported as entities.barrel.explosion.tag_mul, without
  // the entry's own name.
  const Case cases[] = {
      {EntityType::Fire, R"({"tags": ["fireable", "flames"]})", "entities.fire.tags"},
      {EntityType::Powder, R"({"physics": {"shape": {"shape": "rect"}}})", "entities.powder.physics.shape.shape"},
      {EntityType::Barrel, R"({"explosion": {"tag_mul": {"buildngs": 2}}})", "entities.barrel.explosion.tag_mul"},
      {EntityType::Barrel, R"({"break": {"drop": {"log": 1, "gunpowder": 2}}})", "entities.barrel.break.drop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string name(entity_type_name(c.kind));
    // Wraps the section under the kind's settings name. The first case becomes {"entities":
    // {"fire": {"tags": ["fireable", "flames"]}}}.
    const std::string settings = R"({"entities": {")" + name + R"(": )" + c.section + "}}";
    PrefabWorld w(settings);
    velmoran::testing::LogCapture log;
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type(c.kind, w.world, "entities." + name)));
    w.world.maintain();
    // The bad name must not cost the entity or leave an extra one behind, even after deferred work
    // has run.
    EXPECT_EQ(w.world.entities().alive_count(), 1u);
    EXPECT_NE(log.text().find(c.key), std::string::npos) << log.text();
    try {
      check_prefab_settings(c.kind, "entities." + name, w.config());
      // Reached just when the check returns normally. A SettingsError jumps past it to the
      // handler, and an exception of another type is not caught here and fails the test.
      ADD_FAILURE() << "the start-up check passed";
    } catch (const settings::SettingsError& error) {
      // The error must carry exactly this key, whereas the log above only has to contain it
      // somewhere in its text.
      EXPECT_EQ(error.key(), c.key);
    }
  }
}

}  // namespace
}  // namespace velmoran::entities::fire_cases
