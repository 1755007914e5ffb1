// Resource mines, contact mines and puddles built from component sets: every
// kind's components and constants from an empty section, the keys of their
// own components, kinds that differ only in their code, a mine from the
// factory filling up, a puddle without a lifetime gone at once, and the
// bundled sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/ecs/system.h"
#include "entities/factory.h"
#include "entities/mines.h"
#include "entities/puddles.h"
#include "entities/settings_check.h"
#include "modules/lifetime/systems/lifetime.h"
#include "modules/producer/systems/producers.h"
#include "prefab_world.h"

namespace velmoran::entities::mines_cases {
namespace {

using modules::collisiondamage::CollisionDamageComponent;
using modules::damage::DamageReceiverComponent;
using modules::deathoncollision::MineDeathOnCollisionComponent;
using modules::deathspawn::DeathSpawnComponent;
using modules::environment::LifetimeComponent;
using modules::environment::MonumentPoweredComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::interaction::InteractAccess;
using modules::interaction::InteractComponent;
using modules::interaction::InteractKind;
using modules::minimap::MinimapComponent;
using modules::physics::PhysicsComponent;
using modules::producer::ProducerComponent;
using modules::replication::ReplicationControllerComponent;
using modules::replication::ReplicationMode;
using modules::tags::TagsComponent;
using modules::visibility::VisibilityComponent;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;

// ---- the sets, in the order the spawners insert them -------------------------------

const Names kResourceMine = {"EntityTypeComponent",   "TransformComponent",       "IdComponent",
                             "HealthComponent",       "PhysicsComponent",         "MonumentPoweredComponent",
                             "RegenerationComponent", "ProducerComponent",        "InteractComponent",
                             "DamageReceiverComponent", "TagsComponent",          "MinimapComponent"};
const Names kContactMine = {"EntityTypeComponent",     "TransformComponent",
                            "IdComponent",             "PhysicsComponent",
                            "TagsComponent",           "HealthComponent",
                            "DamageReceiverComponent", "FlammableComponent",
                            "MineDeathOnCollisionComponent", "DeathSpawnComponent",
                            "MinimapComponent",        "ReplicationControllerComponent",
                            "VisibilityComponent"};
const Names kPuddle = {"EntityTypeComponent", "TransformComponent",       "IdComponent",  "PhysicsComponent",
                       "CollisionDamageComponent", "TagsComponent", "LifetimeComponent"};

TEST(MinePrefabs, EachSetInsertsItsComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<ResourceMineBundle>(), kResourceMine);
  EXPECT_EQ(testing::bundle_component_names<ContactMineBundle>(), kContactMine);
  EXPECT_EQ(testing::bundle_component_names<PuddleBundle>(), kPuddle);
}

// ---- every kind from an empty section ---------------------------------------------------

enum class Family { resource, contact, puddle };

struct KindCase {
  EntityType kind;
  Family family;
};

const KindCase kKinds[] = {
    {EntityType::GoldMine, Family::resource},     {EntityType::RockMine, Family::resource},
    {EntityType::WoodMine, Family::resource},     {EntityType::CopperMine, Family::resource},
    {EntityType::MineToxic, Family::contact},     {EntityType::MineFire, Family::contact},
    {EntityType::MineSmoke, Family::contact},     {EntityType::MineSticky, Family::contact},
    {EntityType::MineIce, Family::contact},       {EntityType::PuddleToxic, Family::puddle},
    {EntityType::PuddleFire, Family::puddle},     {EntityType::PuddleSmoke, Family::puddle},
    {EntityType::PuddleSticky, Family::puddle},   {EntityType::PuddleIce, Family::puddle},
};

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

const Names& names_of(Family family) {
  switch (family) {
    case Family::resource: return kResourceMine;
    case Family::contact: return kContactMine;
    case Family::puddle: return kPuddle;
  }
  return kPuddle;
}

void expect_minimap(const MinimapComponent& got, const MinimapComponent& want) {
  EXPECT_EQ(got.icon, want.icon);
  EXPECT_EQ(got.global, want.global);
  EXPECT_EQ(got.night_only, want.night_only);
  EXPECT_EQ(got.hidden_from_strangers, want.hidden_from_strangers);
  EXPECT_EQ(got.owner_only, want.owner_only);
  EXPECT_EQ(got.always_listed, want.always_listed);
}

void expect_resource_mine(const PrefabWorld& w, ecs::Entity e) {
  expect_minimap(*w.world.get<MinimapComponent>(e), MinimapComponent{.icon = 16});
  const auto& interact = *w.world.get<InteractComponent>(e);
  EXPECT_EQ(interact.enabled, 1);
  EXPECT_EQ(interact.access, InteractAccess::Anyone);
  EXPECT_EQ(interact.kind, InteractKind::Producer);
  EXPECT_EQ(interact.extra, 0);
  const auto& monument = w.world.get<MonumentPoweredComponent>(e)->monument;
  EXPECT_FALSE(monument.value.has_value());
  EXPECT_TRUE(monument.dirty && !monument.is_setted);
  const auto& producer = *w.world.get<ProducerComponent>(e);
  EXPECT_EQ(producer.time_left, 0.0);
  EXPECT_EQ(producer.produce_timeout, 0.0);
  EXPECT_EQ(producer.item_count.value, 0);
  EXPECT_EQ(producer.item_count_max.value, 0);
  EXPECT_EQ(producer.produce_speed, 0);
  EXPECT_EQ(producer.monument_speed_modifier, 0.0f);
  EXPECT_EQ(producer.item_type.value, modules::inventory::item::Sword);
  for (const bool dirty : {producer.item_count.dirty, producer.item_count_max.dirty, producer.item_type.dirty}) {
    EXPECT_TRUE(dirty);
  }
  for (const bool set : {producer.item_count.is_setted, producer.item_count_max.is_setted,
                         producer.item_type.is_setted}) {
    EXPECT_FALSE(set);
  }
}

void expect_contact_mine(const PrefabWorld& w, ecs::Entity e) {
  expect_minimap(*w.world.get<MinimapComponent>(e), MinimapComponent{.icon = 23, .hidden_from_strangers = true});
  EXPECT_EQ(w.world.get<ReplicationControllerComponent>(e)->mode, ReplicationMode::All);
  EXPECT_TRUE(w.world.get<MineDeathOnCollisionComponent>(e)->ignore_tags.empty());
  const auto& spawns = *w.world.get<DeathSpawnComponent>(e);
  EXPECT_TRUE(spawns.death_entity_set.empty()) << "goes off leaving nothing";
  EXPECT_FALSE(spawns.death_entity_set_event);
  // Hidden from strangers, and the first replication says so.
  const auto& visibility = *w.world.get<VisibilityComponent>(e);
  EXPECT_EQ(visibility.visibility.value, 0.0f);
  EXPECT_TRUE(visibility.visibility.dirty);
  EXPECT_FALSE(visibility.visibility.is_setted);
  EXPECT_EQ(visibility.last_reveal, 0.0);
  EXPECT_FALSE(visibility.hidden);
  EXPECT_FALSE(visibility.locked);
}

void expect_puddle(const PrefabWorld& w, ecs::Entity e) {
  const auto& damage = *w.world.get<CollisionDamageComponent>(e);
  EXPECT_EQ(damage.damage, 1.0f);
  EXPECT_EQ(damage.timer, 1.0);
  EXPECT_EQ(damage.timeout, 1.0);
  EXPECT_EQ(damage.fire_chance, 0.0f);
  EXPECT_EQ(damage.percent_damage, 0.0f);
  EXPECT_EQ(damage.push, 0.0f);
  EXPECT_TRUE(damage.tag_mul.empty());
  EXPECT_TRUE(damage.ignore_tags.empty());
  EXPECT_FALSE(damage.action);
  EXPECT_EQ(static_cast<int>(damage.tag), 6);
  EXPECT_TRUE(damage.enabled);
  EXPECT_EQ(w.world.get<LifetimeComponent>(e)->lifetime, 0.0);
  EXPECT_EQ(w.world.get<HealthComponent>(e), nullptr);
  EXPECT_EQ(w.world.get<DamageReceiverComponent>(e), nullptr);
}

TEST(MinePrefabs, EveryKindFromAnEmptySectionHasItsSetAndConstants) {
  PrefabWorld w;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(sorted(w.component_names(e)), sorted(names_of(c.family)));
    EXPECT_EQ(w.component_count(e), names_of(c.family).size());
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<IdComponent>(e)->id, 0u);
    const auto& transform = *w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform.position.value.x, 0.0f);
    EXPECT_EQ(transform.position.value.y, 0.0f);
    EXPECT_TRUE(transform.position_changed);
    const auto& physics = *w.world.get<PhysicsComponent>(e);
    EXPECT_EQ(physics.angular_friction, 1000.0f);
    EXPECT_FALSE(physics.is_sensor) << "the prefab sets no physics value of its own";
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());
    if (const auto* health = w.world.get<HealthComponent>(e)) {
      EXPECT_EQ(health->health.value, 0.0f);
      EXPECT_EQ(health->max_health.value, 0.0f);
      EXPECT_TRUE(health->health.dirty && !health->health.is_setted);
    }
    if (const auto* receiver = w.world.get<DamageReceiverComponent>(e)) {
      EXPECT_TRUE(receiver->takes_damage);
      EXPECT_FALSE(receiver->takes_power);
    }
    switch (c.family) {
      case Family::resource: expect_resource_mine(w, e); break;
      case Family::contact: expect_contact_mine(w, e); break;
      case Family::puddle: expect_puddle(w, e); break;
    }
  }
}

// ---- the keys of each family's own components ----------------------------------------

struct ProducerCase {
  const char* section;
  std::int32_t count_max;
  std::int32_t speed;
  double period;
  float modifier;
  modules::inventory::ItemType item;
};

TEST(MinePrefabs, AResourceMineTakesItsProducerFromItsSection) {
  using modules::inventory::item::GoldOre;
  using modules::inventory::item::Sword;
  const ProducerCase cases[] = {
      {R"({"item_count_max": 10, "produce_speed": 2, "produce_timeout": 5})", 10, 2, 5.0, 0.0f, Sword},
      {R"({"produce_speed": 3000000000})", 0, 0, 0.0, 0.0f, Sword},
      {R"({"monument_speed_modifier": 1.5})", 0, 0, 0.0, 1.5f, Sword},
      {R"({"item_type": "goldore"})", 0, 0, 0.0, 0.0f, GoldOre},
      {R"({"item_type": "goldbars"})", 0, 0, 0.0, 0.0f, Sword},
      {R"({"item_type": 4, "item_count_max": "ten", "produce_timeout": "soon"})", 0, 0, 0.0, 0.0f, Sword},
  };
  for (const ProducerCase& c : cases) {
    SCOPED_TRACE(c.section);
    PrefabWorld w(std::string(R"({"entities": {"goldmine": {"producer": )") + c.section + "}}}");
    const auto e = create_entity_of_type(EntityType::GoldMine, w.world, "entities.goldmine");
    const auto& producer = *w.world.get<ProducerComponent>(e);
    EXPECT_EQ(producer.item_count.value, 0) << "a new mine holds nothing";
    EXPECT_EQ(producer.item_count_max.value, c.count_max);
    EXPECT_EQ(producer.produce_speed, c.speed);
    EXPECT_EQ(producer.time_left, c.period) << "a new mine waits one full period";
    EXPECT_EQ(producer.produce_timeout, c.period);
    EXPECT_EQ(producer.monument_speed_modifier, c.modifier);
    EXPECT_EQ(producer.item_type.value, c.item);
    EXPECT_TRUE(producer.item_count.dirty && producer.item_count_max.dirty && producer.item_type.dirty);
  }
}

TEST(MinePrefabs, AContactMineTakesItsModeTriggerAndDeathSetFromItsSection) {
  PrefabWorld w(R"({"entities": {
      "minetoxic": {"replication": {"mode": "NoOne"}, "mine": {"ignore_tags": ["spider", "monster"]},
                    "deathspawn": {"death_entity_set": [{"chance": 100, "entities": [{"entity": "puddletoxic", "count": 2}]}],
                                   "death_entity_set_event": "halloween"},
                    "health": {"start_health": 20}},
      "minefire": {"replication": {"mode": "sometimes"}, "mine": {"ignore_tags": "spider"}}}})");
  const auto toxic = create_entity_of_type(EntityType::MineToxic, w.world, "entities.minetoxic");
  EXPECT_EQ(w.world.get<ReplicationControllerComponent>(toxic)->mode, ReplicationMode::Noone);
  EXPECT_EQ(w.world.get<MineDeathOnCollisionComponent>(toxic)->ignore_tags,
            (std::vector{modules::tags::Tag::Spider, modules::tags::Tag::Monster}));
  const auto& spawns = *w.world.get<DeathSpawnComponent>(toxic);
  ASSERT_EQ(spawns.death_entity_set.size(), 1u);
  EXPECT_EQ(spawns.death_entity_set[0].chance, 100);
  ASSERT_EQ(spawns.death_entity_set[0].entities.size(), 1u);
  EXPECT_EQ(spawns.death_entity_set[0].entities[0].entity, EntityType::PuddleToxic);
  EXPECT_EQ(spawns.death_entity_set[0].entities[0].count, 2u);
  EXPECT_EQ(spawns.death_entity_set_event, "halloween");
  EXPECT_EQ(w.world.get<HealthComponent>(toxic)->max_health.value, 20.0f);
  EXPECT_EQ(w.world.get<VisibilityComponent>(toxic)->visibility.value, 0.0f) << "hidden whatever the section says";

  // A word that names no mode, and ignore tags that are no list, keep the defaults.
  const auto fire = create_entity_of_type(EntityType::MineFire, w.world, "entities.minefire");
  EXPECT_EQ(w.world.get<ReplicationControllerComponent>(fire)->mode, ReplicationMode::All);
  EXPECT_TRUE(w.world.get<MineDeathOnCollisionComponent>(fire)->ignore_tags.empty());
}

TEST(MinePrefabs, APuddleTakesItsDamageAndLifetimeFromItsSection) {
  PrefabWorld w(R"({"entities": {"puddlefire": {
      "collision_damage": {"timeout": 3, "damage": 8, "fire_chance": 0.3, "push": 1.5, "tag": "fire",
                           "ignore_tags": ["nature"], "tag_mul": {"buildings": 0.5}},
      "lifetime": 12.5, "tags": ["fireable"]}}})");
  const auto e = create_entity_of_type(EntityType::PuddleFire, w.world, "entities.puddlefire");
  const auto& damage = *w.world.get<CollisionDamageComponent>(e);
  EXPECT_EQ(damage.timer, 3.0) << "the first period is as long as the others";
  EXPECT_EQ(damage.timeout, 3.0);
  EXPECT_EQ(damage.damage, 8.0f);
  EXPECT_FLOAT_EQ(damage.fire_chance, 0.3f);
  EXPECT_EQ(damage.push, 1.5f);
  EXPECT_EQ(damage.tag, modules::damage::DamageKind::fire);
  EXPECT_EQ(damage.ignore_tags, std::vector{modules::tags::Tag::Nature});
  EXPECT_EQ(damage.tag_mul.at(modules::tags::Tag::Buildings), 0.5f);
  EXPECT_EQ(w.world.get<LifetimeComponent>(e)->lifetime, 12.5);
  EXPECT_EQ(w.world.get<TagsComponent>(e)->tags, std::vector{modules::tags::Tag::Fireable});
}

// A tag name that names no tag stops start-up, naming the key.
TEST(MinePrefabs, UnknownTagNamesStopStartUp) {
  struct Case {
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {R"({"mineice": {"mine": {"ignore_tags": ["spider", "ghosts"]}}})", "entities.mineice.mine.ignore_tags"},
      {R"({"minesmoke": {"tags": ["mines"]}})", "entities.minesmoke.tags"},
      {R"({"puddleice": {"collision_damage": {"ignore_tags": ["ghosts"]}}})",
       "entities.puddleice.collision_damage.ignore_tags"},
      {R"({"rockmine": {"physics": {"shape": {"shape": "triangle"}}}})", "entities.rockmine.physics.shape.shape"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const auto fault =
        check_entity_settings(Config::from_json_text(std::string(R"({"entities": )") + c.section + "}").value());
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find(c.key), std::string::npos) << *fault;
  }
}

// ---- kinds that differ only in their code ------------------------------------------------

TEST(MinePrefabs, KindsOfOneFamilyBuiltFromOneSectionDifferOnlyInCodeAndId) {
  const char* section = R"({
      "health": {"start_health": 40}, "tags": ["buildings"],
      "physics": {"shape": {"shape": "circle", "radius": 0.5}, "is_sensor": true},
      "producer": {"item_type": "rock", "item_count_max": 7, "produce_speed": 1, "produce_timeout": 2},
      "mine": {"ignore_tags": ["spider"]}, "replication": {"mode": "team"},
      "collision_damage": {"damage": 4, "timeout": 2}, "lifetime": 9})";
  const auto config = Config::from_json_text(std::string(R"({"root": )") + section + "}").value();
  const auto same_except_code_and_id = [&](EntityType a, EntityType b) {
    SCOPED_TRACE(std::string(entity_type_name(a)) + " and " + std::string(entity_type_name(b)));
    PrefabWorld w;
    const auto first = create_entity_of_type_with_config(a, w.world, "root", config);
    const auto second = create_entity_of_type_with_config(b, w.world, "root", config);
    EXPECT_EQ(w.component_names(first), w.component_names(second));
    EXPECT_NE(w.world.get<EntityTypeComponent>(first)->kind, w.world.get<EntityTypeComponent>(second)->kind);
    EXPECT_NE(w.world.get<IdComponent>(first)->id, w.world.get<IdComponent>(second)->id);
    EXPECT_EQ(w.world.get<TagsComponent>(first)->tags, w.world.get<TagsComponent>(second)->tags);
    EXPECT_EQ(w.world.get<PhysicsComponent>(first)->is_sensor, w.world.get<PhysicsComponent>(second)->is_sensor);
    if (const auto* producer = w.world.get<ProducerComponent>(first)) {
      const auto& other = *w.world.get<ProducerComponent>(second);
      EXPECT_EQ(producer->item_type.value, other.item_type.value);
      EXPECT_EQ(producer->item_count_max.value, other.item_count_max.value);
      EXPECT_EQ(producer->produce_timeout, other.produce_timeout);
    }
    if (const auto* mine = w.world.get<MineDeathOnCollisionComponent>(first)) {
      EXPECT_EQ(mine->ignore_tags, w.world.get<MineDeathOnCollisionComponent>(second)->ignore_tags);
      EXPECT_EQ(w.world.get<ReplicationControllerComponent>(first)->mode,
                w.world.get<ReplicationControllerComponent>(second)->mode);
    }
    if (const auto* damage = w.world.get<CollisionDamageComponent>(first)) {
      EXPECT_EQ(damage->damage, w.world.get<CollisionDamageComponent>(second)->damage);
      EXPECT_EQ(w.world.get<LifetimeComponent>(first)->lifetime, w.world.get<LifetimeComponent>(second)->lifetime);
    }
  };
  same_except_code_and_id(EntityType::GoldMine, EntityType::CopperMine);
  same_except_code_and_id(EntityType::MineToxic, EntityType::MineIce);
  same_except_code_and_id(EntityType::PuddleSmoke, EntityType::PuddleSticky);
}

// ---- in the world -----------------------------------------------------------------------------

TEST(MinePrefabs, AMineFromTheFactoryFillsUpOnePeriodAfterItIsMade) {
  PrefabWorld w(R"({"entities": {"woodmine": {"producer":
      {"item_type": "log", "item_count_max": 5, "produce_speed": 2, "produce_timeout": 1}}}})");
  modules::producer::ProducerSystem producers;
  ecs::ensure_access<modules::producer::ProducerSystem>(w.world);
  const auto mine = create_entity_of_type(EntityType::WoodMine, w.world, "entities.woodmine");
  w.world.maintain();
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.25;
  std::vector<std::int32_t> stock;
  for (int tick = 0; tick < 16; ++tick) {
    producers.run(w.world);
    stock.push_back(w.world.get<ProducerComponent>(mine)->item_count.value);
  }
  // A step once the countdown has gone below 0 (the fifth tick), two logs a
  // step, up to the limit of five.
  EXPECT_EQ(stock, (std::vector<std::int32_t>{0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 5, 5, 5, 5}));
}

TEST(MinePrefabs, APuddleWithoutALifetimeIsGoneAtTheFirstPass) {
  PrefabWorld w(R"({"entities": {"puddletoxic": {"lifetime": 0.5}}})");
  modules::lifetime::LifetimeSystem lifetime;
  ecs::ensure_access<modules::lifetime::LifetimeSystem>(w.world);
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.05;
  const auto bare = create_entity_of_type(EntityType::PuddleIce, w.world, "entities.puddleice");
  const auto lasting = create_entity_of_type(EntityType::PuddleToxic, w.world, "entities.puddletoxic");
  w.world.maintain();
  lifetime.run(w.world);
  w.world.maintain();
  EXPECT_FALSE(w.world.is_alive(bare));
  EXPECT_TRUE(w.world.is_alive(lasting));
}

// The bundled sections pass the start-up check and make mines that fill up,
// contact mines that burst into their own kind of puddle, and puddles that
// hurt for a while.
TEST(MinePrefabs, TheBundledSectionsArePlayable) {
  const auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled.has_value()) << bundled.error();
  const auto fault = check_entity_settings(*bundled);
  EXPECT_FALSE(fault) << *fault;
  PrefabWorld w;
  const auto puddle_of = [](EntityType mine) {
    switch (mine) {
      case EntityType::MineToxic: return EntityType::PuddleToxic;
      case EntityType::MineFire: return EntityType::PuddleFire;
      case EntityType::MineSmoke: return EntityType::PuddleSmoke;
      case EntityType::MineSticky: return EntityType::PuddleSticky;
      default: return EntityType::PuddleIce;
    }
  };
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const std::string prefix = entity_config_prefix(c.kind);
    ASSERT_NE(bundled->node(prefix), nullptr);
    const auto e = create_entity_of_type_with_config(c.kind, w.world, prefix, *bundled);
    if (const auto* health = w.world.get<HealthComponent>(e)) { EXPECT_GT(health->health.value, 0.0f); }
    if (const auto* producer = w.world.get<ProducerComponent>(e)) {
      EXPECT_NE(producer->item_type.value, modules::inventory::item::Sword);
      EXPECT_GT(producer->item_count_max.value, 0);
      EXPECT_GT(producer->produce_speed, 0);
      EXPECT_GT(producer->produce_timeout, 0.0);
      const std::string item(modules::inventory::item_type_name(producer->item_type.value));
      EXPECT_NE(bundled->node("items." + item), nullptr) << item;
    }
    if (const auto* spawns = w.world.get<DeathSpawnComponent>(e)) {
      ASSERT_EQ(spawns->death_entity_set.size(), 1u);
      EXPECT_GE(spawns->death_entity_set[0].chance, 100);
      ASSERT_EQ(spawns->death_entity_set[0].entities.size(), 1u);
      EXPECT_EQ(spawns->death_entity_set[0].entities[0].entity, puddle_of(c.kind));
      // Set off by touch: a sensor.
      EXPECT_TRUE(w.world.get<PhysicsComponent>(e)->is_sensor);
    }
    if (const auto* damage = w.world.get<CollisionDamageComponent>(e)) {
      EXPECT_GT(damage->damage, 0.0f);
      EXPECT_GT(w.world.get<LifetimeComponent>(e)->lifetime, 0.0);
      EXPECT_TRUE(w.world.get<PhysicsComponent>(e)->is_sensor) << "walked over, not into";
    }
  }
}

}  // namespace
}  // namespace velmoran::entities::mines_cases
