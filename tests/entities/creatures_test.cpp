// The hostile and wild creatures: their components in order, what an empty
// section gives each kind, their tree shapes, the keys of their own
// components, and the bundled sections they ship with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/gameworld/log_capture.h"
#include "entities/creature_trees.h"
#include "entities/creatures.h"
#include "entities/factory.h"
#include "entities/settings_check.h"
#include "modules/dropset/settings.h"
#include "modules/id/id_counter.h"
#include "modules/inventory/items_database.h"
#include "prefab_world.h"

namespace velmoran::entities::creatures_cases {
namespace {

namespace bt = core::behavior_tree;
using modules::ai::BehaviorComponent;
using modules::ai::BehaviorDataComponent;
using modules::ai::TargetSearchComponent;
using testing::PrefabWorld;
using testing::Names;
using testing::names_with;
using testing::names_without;

// The expected lists are all derived from the shared creature list, so a component added there
// shifts every expectation with it. Hunters add experience to it, and the skeleton and the bear
// build on the hunter list. The two shadows start from the list without culling and differ only in
// where their damage pair goes. The comparison is between ordered lists, so moving an insertion in
// a bundle fails here even if the set of components stays the same.
TEST(Creatures, BundlesInsertTheirComponentsInOrder) {
  const Names hunter = names_with(testing::kCreatureNames, "EntityTypeComponent", {"ExperienceComponent"});
  const Names unculled = names_without(testing::kCreatureNames, "CullingComponent");
  EXPECT_EQ(testing::bundle_component_names<HunterBundle>(), hunter);
  EXPECT_EQ(testing::bundle_component_names<SkeletonBundle>(),
            names_with(hunter, "RegenerationComponent", {"DeathSpawnComponent"}));
  EXPECT_EQ(testing::bundle_component_names<BearBundle>(), names_with(hunter, "BuffComponent", {"BuiltInShieldComponent"}));
  EXPECT_EQ(testing::bundle_component_names<Shadow1Bundle>(),
            names_with(unculled, "HealthComponent", {"DayDamageComponent", "LightDamageComponent"}));
  EXPECT_EQ(testing::bundle_component_names<Shadow2Bundle>(),
            names_with(unculled, "BehaviorComponent", {"DayDamageComponent", "LightDamageComponent"}));
  EXPECT_EQ(testing::bundle_component_names<WildCreatureBundle>(), testing::kCreatureNames);
  EXPECT_EQ(testing::bundle_component_names<HedgehogBundle>(),
            names_with(testing::kCreatureNames, "BehaviorComponent", {"MirrorDamageComponent"}));
}

using TreeOf = std::shared_ptr<const bt::BehaviorTree> (*)();

// Every kind from an empty section: its component count, its tree, its own
// components at their builder's values and the creature defaults.
TEST(Creatures, EveryKindFromAnEmptySectionHoldsTheBuildersValues) {
  // A row names at most one special component group. The loop compares each has() with extra ==
  // that group, so a row also proves that the kind lacks the other groups.
  enum Extra { none, shield, death_spawn, day_and_light, mirror };
  const struct {
    EntityType kind;
    // The counts follow from the flags: a plain creature such as the zombie has 20. The bat adds
    // experience for 21, and the skeleton adds experience and the death spawn for 22. A shadow
    // loses culling and gains two damage components, 20 - 1 + 2 = 21. Change a flag and this
    // number must change with it.
    std::size_t components;
    // Kept as a function, not a tree, so that the loop can ask for the tree again after the entity
    // is built and compare the two.
    TreeOf tree;
    bool experience, culling;
    Extra extra;
  } cases[] = {
      {EntityType::Bat, 21, &hunter_tree, true, true, none},
      {EntityType::Skeleton, 22, &guarded_hunter_tree, true, true, death_spawn},
      {EntityType::Werewolf, 21, &double_striker_tree, true, true, none},
      {EntityType::Bear, 22, &area_striker_tree, true, true, shield},
      {EntityType::RedSpider, 21, &hunter_tree, true, true, none},
      {EntityType::Shadow1, 21, &hunter_tree, false, false, day_and_light},
      {EntityType::Shadow2, 21, &hunter_tree, false, false, day_and_light},
      {EntityType::Wolf, 21, &guarded_hunter_tree, true, true, none},
      {EntityType::WhiteBear, 22, &white_area_striker_tree, true, true, shield},
      {EntityType::Penguin, 20, &fleer_tree, false, true, none},
      {EntityType::Zombie, 20, &hunter_tree, false, true, none},
      {EntityType::Hedgehog, 21, &fleer_tree, false, true, mirror},
      {EntityType::ChristmasDeer, 21, &hunter_tree, true, true, none},
  };
  // All rows share one world, so the entities of earlier rows are still there when a later kind is
  // built. Component pointers are fetched again for each new entity.
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    // Putting the counter back to 500 makes 501 the expected id in every row, whatever ran before.
    // Entities of different rows in this world therefore carry the same id, which nothing in this
    // test depends on.
    modules::id::set_entity_id_counter_for_test(500);
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.component_count(e), c.components);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_EQ(w.world.get<modules::id::IdComponent>(e)->id, 501u) << "one id, drawn while building";
    EXPECT_FALSE(w.world.has<modules::minimap::MinimapComponent>(e));
    EXPECT_FALSE(w.world.has<modules::interaction::InteractComponent>(e));

    const auto* behavior = w.world.get<BehaviorComponent>(e);
    // This compares shared pointers, so it asks for the same tree object and not merely an equal
    // shape. A tree function that built a new tree on each call would fail here.
    EXPECT_EQ(behavior->tree, c.tree()) << "the kind's shared tree";
    // The tree is shared between creatures while the running state sits in the component, so a new
    // creature must start with an inactive state of its own.
    EXPECT_FALSE(behavior->state.active());
    EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->multiplier, 1.0f);
    EXPECT_EQ(w.world.get<modules::health::HealthComponent>(e)->max_health.value, 0.0f);
    EXPECT_EQ(w.world.get<BehaviorDataComponent>(e)->weapon, modules::inventory::kNoItem);
    EXPECT_TRUE(w.world.get<modules::tags::TagsComponent>(e)->tags.empty());
    EXPECT_TRUE(w.world.get<TargetSearchComponent>(e)->agressive.empty());
    EXPECT_TRUE(w.world.get<modules::damage::DamageReceiverComponent>(e)->takes_damage);
    EXPECT_EQ(w.world.get<InitialPositionComponent>(e)->position, (Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(w.world.get<modules::buff::BuffComponent>(e)->replicated_timeouts.dirty);

    // Comparing has() with the flag checks both directions: a missing component fails, and so does
    // one the kind should not have.
    EXPECT_EQ(w.world.has<modules::replication::CullingComponent>(e), c.culling);
    EXPECT_EQ(w.world.has<modules::experience::ExperienceComponent>(e), c.experience);
    if (c.experience) {
      const auto* experience = w.world.get<modules::experience::ExperienceComponent>(e);
      EXPECT_EQ(experience->level.value, 1);
      // Dirty without is_setted is the state of a freshly built field. The same pair is expected
      // of the electrical and health fields of the buildings.
      EXPECT_TRUE(experience->level.dirty && !experience->level.is_setted);
      EXPECT_EQ(experience->conf_level_max, 30);
      EXPECT_EQ(experience->next_level_exp, 50);
      // The formula is compared as source text and is not evaluated. At level 1 it would give 100
      // + 1 * 130 = 230, while next_level_exp starts at 50, so the starting threshold is a value
      // of its own and not the formula's result.
      EXPECT_EQ(experience->formula_exp.source(), "100 + level * 130");
    }
    EXPECT_EQ(w.world.has<modules::damage::BuiltInShieldComponent>(e), c.extra == shield);
    if (c.extra == shield) {
      // This default matters again in the next test, where an unknown item name must leave the
      // sword in place.
      EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(e)->item, modules::inventory::item::Sword);
    }
    EXPECT_EQ(w.world.has<modules::deathspawn::DeathSpawnComponent>(e), c.extra == death_spawn);
    if (c.extra == death_spawn) {
      const auto* spawn = w.world.get<modules::deathspawn::DeathSpawnComponent>(e);
      EXPECT_TRUE(spawn->death_entity_set.empty());
      EXPECT_FALSE(spawn->death_entity_set_event.has_value());
    }
    EXPECT_EQ(w.world.has<modules::environment::DayDamageComponent>(e), c.extra == day_and_light);
    EXPECT_EQ(w.world.has<modules::environment::LightDamageComponent>(e), c.extra == day_and_light);
    if (c.extra == day_and_light) {
      const auto* day = w.world.get<modules::environment::DayDamageComponent>(e);
      EXPECT_EQ(day->damage, 0.0f);
      EXPECT_EQ(day->timeout, 0.0);
      EXPECT_EQ(day->time_left, 0.0);
      const auto* light = w.world.get<modules::environment::LightDamageComponent>(e);
      EXPECT_EQ(light->damage, 0.0f);
      EXPECT_EQ(light->timer, 0.0);
    }
    EXPECT_EQ(w.world.has<modules::damage::MirrorDamageComponent>(e), c.extra == mirror);
    if (c.extra == mirror) {
      EXPECT_EQ(w.world.get<modules::damage::MirrorDamageComponent>(e)->value, 0.0f);
    }
  }
}

// The keys of the kinds' own components; a value of the wrong type keeps
// its field, and the shared keys read as for every creature.
TEST(Creatures, TheirOwnComponentsReadTheirKeys) {
  // The capture is opened before the world and read at the very end, so it covers the building of
  // every creature in this test.
  velmoran::testing::LogCapture log;
  // Two values are wrong on purpose: the item name of the white bear and the text given as the
  // light damage timeout of shadow2. The other values are valid and differ from the builder's, so
  // a key that was not read shows up as a default.
  PrefabWorld w(R"({"entities": {
      "skeleton": {"deathspawn": {"death_entity_set": [{"chance": 40, "entities": [{"entity": "bat", "count": 2}]}],
                                  "death_entity_set_event": "halloween"},
                   "culling": {"timeout": 45}, "exp": {"level_max": 12}},
      "bear": {"shield": {"item": "bow"}, "behavior": {"aoe_radius": 3.5, "aoe_push": 2, "weapon": "bearweapon"}},
      "whitebear": {"shield": {"item": "nosuchitem"}},
      "shadow2": {"day_damage": {"damage": 0.25, "timeout": 3}, "light_damage": {"damage": 0.5, "timeout": "soon"}},
      "hedgehog": {"mirror_damage": {"value": 0.4}, "behavior": {"scary": ["player"], "scary_distance": 7}}}})");
  // Each call builds a new entity from the world's settings. Component pointers taken from one
  // creature are not used after the next call, so the test does not rely on component storage
  // staying where it is.
  const auto make = [&](EntityType kind) {
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    return e;
  };
  const ecs::Entity skeleton = make(EntityType::Skeleton);
  const auto* spawn = w.world.get<modules::deathspawn::DeathSpawnComponent>(skeleton);
  // An ASSERT because the next lines index element 0, which must not be reached on an empty list.
  // The same holds for the inner entities list below.
  ASSERT_EQ(spawn->death_entity_set.size(), 1u);
  EXPECT_EQ(spawn->death_entity_set[0].chance, 40);
  ASSERT_EQ(spawn->death_entity_set[0].entities.size(), 1u);
  EXPECT_EQ(spawn->death_entity_set[0].entities[0].entity, EntityType::Bat);
  EXPECT_EQ(spawn->death_entity_set[0].entities[0].count, 2u);
  EXPECT_EQ(spawn->death_entity_set_event, "halloween");
  EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(skeleton)->timeout, 45.0);
  // The key is level_max but the field is conf_level_max; 12 replaces the default of 30.
  EXPECT_EQ(w.world.get<modules::experience::ExperienceComponent>(skeleton)->conf_level_max, 12);

  const ecs::Entity bear = make(EntityType::Bear);
  EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(bear)->item, modules::inventory::item::Bow);
  const auto* data = w.world.get<BehaviorDataComponent>(bear);
  EXPECT_EQ(data->aoe_radius, 3.5f);
  EXPECT_EQ(data->aoe_push, 2.0f);
  EXPECT_EQ(data->weapon, modules::inventory::item::BearWeapon);
  // The bear above shows that a known name replaces the sword with the bow, so the sword found
  // here comes from the rejected name and not from a key that is ignored for all bears.
  EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(make(EntityType::WhiteBear))->item,
            modules::inventory::item::Sword)
      << "an item name that names no item keeps the builder's shield";

  const ecs::Entity shadow = make(EntityType::Shadow2);
  const auto* day = w.world.get<modules::environment::DayDamageComponent>(shadow);
  EXPECT_EQ(day->damage, 0.25f);
  EXPECT_EQ(day->timeout, 3.0);
  EXPECT_EQ(day->time_left, 3.0) << "the period and its countdown from one key";
  const auto* light = w.world.get<modules::environment::LightDamageComponent>(shadow);
  EXPECT_EQ(light->damage, 0.5f);
  // The damage beside it was still read as 0.5, so one bad key costs its own field and not the
  // whole component.
  EXPECT_EQ(light->timeout, 0.0) << "text where a number belongs";

  const ecs::Entity hedgehog = make(EntityType::Hedgehog);
  EXPECT_EQ(w.world.get<modules::damage::MirrorDamageComponent>(hedgehog)->value, 0.4f);
  // The behavior section feeds two components: the distance lands in BehaviorDataComponent, while
  // the list of scary kinds lands in TargetSearchComponent.
  EXPECT_EQ(w.world.get<BehaviorDataComponent>(hedgehog)->scary_distance, 7.0f);
  EXPECT_EQ(w.world.get<TargetSearchComponent>(hedgehog)->scary, std::vector<EntityType>{EntityType::Player});
  // Neither the unknown item nor the text timeout may log an error, unlike the tables of the next
  // test, which do report.
  EXPECT_EQ(log.text().find("error|"), std::string::npos) << log.text();
}

// A death-spawn table the server cannot run with stops start-up naming the
// key, like an unknown name in any creature's lists; mid-game the creature
// keeps the builder's value and the reason is logged once.
TEST(Creatures, ADeathSpawnTableWithoutItsFieldsIsAConfigurationError) {
  // The three rows are an entry without its count, an entry naming an unknown entity, and an
  // unknown name in a behavior list. The key is what the start-up message has to contain.
  const struct {
    const char* section;
    const char* key;
  } cases[] = {
      {R"({"entities": {"skeleton": {"deathspawn": {"death_entity_set": [{"chance": 5, "entities": [{"entity": "bat"}]}]}}}})",
       "entities.skeleton.deathspawn.death_entity_set"},
      {R"({"entities": {"skeleton": {"deathspawn": {"death_entity_set": [{"chance": 5, "entities": [{"entity": "dragon", "count": 1}]}]}}}})",
       "entities.skeleton.deathspawn.death_entity_set"},
      {R"({"entities": {"skeleton": {"behavior": {"ignore": ["dragon"]}}}})", "entities.skeleton.behavior.ignore"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    PrefabWorld w(c.section);
    const auto stop = check_entity_settings(w.config());
    ASSERT_TRUE(stop.has_value());
    EXPECT_NE(stop->find(c.key), std::string::npos) << *stop;

    // Opened after the start-up check, so it holds the messages of the two creations below and not
    // those of the check.
    velmoran::testing::LogCapture log;
    const auto first = create_entity_of_type(EntityType::Skeleton, w.world, "entities.skeleton");
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type(EntityType::Skeleton, w.world, "entities.skeleton")));
    w.world.maintain();
    // The third row breaks the behavior list and gives no death-spawn table, so there is no
    // rejected table to look at.
    if (std::string_view(c.key).ends_with("death_entity_set")) {
      EXPECT_TRUE(w.world.get<modules::deathspawn::DeathSpawnComponent>(first)->death_entity_set.empty())
          << "the builder's value is kept";
    }
    // Two skeletons were built from the same broken section. A message for each creation would
    // count 2, and a silent fallback would count 0; both fail.
    EXPECT_EQ(testing::count_of(log.text(), "Skeleton: "), 1u) << log.text();
  }
}

// The bundled sections make playable creatures: a body, health, speed and a
// drop; hunters that go for players with a weapon of the bundled items,
// fleers that run from them; bears that strike all around.
TEST(Creatures, TheBundledCreaturesHuntOrFlee) {
  // The path is relative, so the test has to run from a directory that has the settings directory
  // beside it.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  const auto items = modules::inventory::load_items_database(*bundled);
  ASSERT_TRUE(items) << items.error();
  PrefabWorld w;
  // create_entity_of_type is given no configuration here and takes it from the world, so the
  // bundled one must be in place before the first creature is built.
  w.world.insert_resource(*bundled);
  // Together with the fleers these are the same 13 kinds as in the empty-section table: 11 that
  // hunt and 2 that flee. A new kind has to be put in one of the lists to have its bundled section
  // checked.
  const EntityType hunters[] = {EntityType::Bat,     EntityType::Skeleton,  EntityType::Werewolf,
                                EntityType::Bear,    EntityType::RedSpider, EntityType::Shadow1,
                                EntityType::Shadow2, EntityType::Wolf,      EntityType::WhiteBear,
                                EntityType::Zombie,  EntityType::ChristmasDeer};
  const EntityType fleers[] = {EntityType::Penguin, EntityType::Hedgehog};
  // A failed ASSERT inside this lambda leaves the lambda and not the test, so the remaining kinds
  // are still checked.
  const auto check = [&](EntityType kind, bool hunts) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_GT(w.world.get<modules::health::HealthComponent>(e)->health.value, 0.0f);
    EXPECT_GT(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    EXPECT_EQ(w.world.get<modules::physics::PhysicsComponent>(e)->shape.kind(), modules::physics::ShapeKind::Circle);
    // The drops are looked up in the bundled items.
    const auto drops = modules::dropset::read_drop_set_list(
        *bundled, entity_config_prefix(kind) + ".dropset.sets",
        [&](modules::inventory::ItemType item) { return modules::inventory::find_item_record_in(*items, item); });
    // The error text is read only when the read failed; a list that was read but is empty prints
    // "no drop" instead.
    EXPECT_TRUE(drops && !drops->empty()) << (drops ? "no drop" : drops.error());
    EXPECT_FALSE(w.world.get<modules::tags::TagsComponent>(e)->tags.empty());
    const auto* data = w.world.get<BehaviorDataComponent>(e);
    EXPECT_GT(data->free_state_point_choose_distance, 0.0f) << "it wanders";
    const auto* search = w.world.get<TargetSearchComponent>(e);
    EXPECT_GT(search->vision_radius_low, 0.0f);
    if (hunts) {
      const auto weapon = modules::inventory::find_item_record_in(*items, data->weapon);
      ASSERT_TRUE(weapon.has_value()) << "a weapon of the items";
      EXPECT_EQ(weapon->item_action.kind, modules::inventory::ItemActionKind::meleeweapon);
      // Equality with a one-element list: a hunter that also went for another kind would fail,
      // just as one without the player would.
      EXPECT_EQ(search->agressive, std::vector<EntityType>{EntityType::Player});
    } else {
      EXPECT_EQ(search->scary, std::vector<EntityType>{EntityType::Player});
      EXPECT_GT(data->scary_distance, 0.0f);
    }
    if (kind == EntityType::Bear || kind == EntityType::WhiteBear) {
      EXPECT_GT(data->aoe_radius, 0.0f);
    }
    // The two shadows are built without culling, so the timeout can be checked only where the
    // component exists.
    if (w.world.has<modules::replication::CullingComponent>(e)) {
      EXPECT_GT(w.world.get<modules::replication::CullingComponent>(e)->timeout, 0.0);
    }
  };
  for (const EntityType kind : hunters) check(kind, true);
  for (const EntityType kind : fleers) check(kind, false);
}

}  // namespace
}  // namespace velmoran::entities::creatures_cases
