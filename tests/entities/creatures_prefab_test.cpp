// Farm animals, the first monsters and the spawner markers: their components
// in order, what an empty section gives them, the settings they read, their
// behaviour trees, and the kinds that are one procedure with another code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/behavior_tree/update.h"
#include "core/gameworld/log_capture.h"
#include "entities/animals.h"
#include "entities/factory.h"
#include "entities/markers.h"
#include "entities/monsters.h"
#include "entities/settings_check.h"
#include "modules/id/id_counter.h"
#include "modules/dropset/settings.h"
#include "modules/inventory/items_database.h"
#include "prefab_world.h"
#include "tree_shape.h"

namespace velmoran::entities::creatures_prefab_cases {
namespace {

namespace bt = core::behavior_tree;
using modules::ai::BehaviorComponent;
using modules::ai::BehaviorDataComponent;
using modules::ai::TargetSearchComponent;
using modules::spawner::SpawnerComponent;
using modules::spawner::SpawnMode;
using modules::spawner::SpawnPositionMode;
using testing::PrefabWorld;
using testing::Names;
using testing::names_with;

// The expected lists are built from one another: the golden cow and the spider extend the shared
// creature list, and the gnomes extend the spider's. A component added to the shared list
// therefore changes several expectations at once. The comparison covers order as well as
// membership, so moving a component within a bundle fails here too.
TEST(CreaturePrefabs, BundlesInsertTheirComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<FarmAnimalBundle>(), testing::kCreatureNames);
  EXPECT_EQ(testing::bundle_component_names<GoldenCowBundle>(),
            names_with(testing::kCreatureNames, "CharacterComponent", {"PathAgent", "PathInput"}));
  // Kept in a variable because the gnome expectation starts from it: a gnome is a spider with
  // ExplosionComponent added.
  const Names spider = names_with(testing::kCreatureNames, "EntityTypeComponent", {"ExperienceComponent"});
  EXPECT_EQ(testing::bundle_component_names<SpiderBundle>(), spider);
  EXPECT_EQ(testing::bundle_component_names<ChristmasGnomeBundle>(),
            names_with(spider, "BehaviorComponent", {"ExplosionComponent"}));
  // Written out in full because this kind is not just the shared list with additions. It has the
  // shield, day damage, light damage and minimap components and has no culling component, which
  // gives 23 names, the count the next test expects for it.
  EXPECT_EQ(testing::bundle_component_names<NightmareBundle>(),
            (Names{"BuiltInShieldComponent", "EntityTypeComponent", "BuffComponent", "VelocityComponent",
                   "IdComponent", "InitialPositionComponent", "TransformComponent", "PhysicsComponent",
                   "DayDamageComponent", "LightDamageComponent", "InputComponent", "CharacterComponent",
                   "SpeedComponent", "MinimapComponent", "HealthComponent", "BehaviorComponent",
                   "BehaviorDataComponent", "TargetSearchComponent", "DamageReceiverComponent", "DropSetComponent",
                   "RegenerationComponent", "TagsComponent", "PhysicsSyncTransformMarker"}));
  // A marker has no id, body or tags. The marker test further down checks the same three
  // components on a created entity.
  EXPECT_EQ(testing::bundle_component_names<SpawnerMarkerBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "SpawnerComponent"}));
}

// Every creature from an empty section: the builder's values everywhere, the
// kind's own tree and extra components, and the defaults no setting gave.
TEST(CreaturePrefabs, EveryCreatureFromAnEmptySectionHoldsTheBuildersValues) {
  // The component total and the flags describe the same bundle, so they must be changed together.
  // From the farm animals' 20, the golden cow's two path components make 22, the spider's
  // experience makes 21, and a gnome's experience and explosion make 22. The nightmare loses
  // culling and gains four others: 20 - 1 + 4 = 23.
  struct Case {
    EntityType kind;
    std::size_t components;
    bool experience, explosion, culling, path;
  } cases[] = {
      {EntityType::Pig, 20, false, false, true, false},
      {EntityType::Chicken, 20, false, false, true, false},
      {EntityType::Rabbit, 20, false, false, true, false},
      {EntityType::Cow, 20, false, false, true, false},
      {EntityType::GoldenCow, 22, false, false, true, true},
      {EntityType::Spider, 21, true, false, true, false},
      {EntityType::ChristmasGnome1, 22, true, true, true, false},
      {EntityType::ChristmasGnome2, 22, true, true, true, false},
      {EntityType::ChristmasGnome3, 22, true, true, true, false},
      {EntityType::Nightmare, 23, false, false, false, false},
  };
  // One world with no entity settings serves all the cases, so a value found below can only come
  // from the builders.
  PrefabWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    // The prefix is derived from the kind, the same lookup as for a configured creature. The
    // section is simply absent, and creation must still succeed.
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.component_count(e), c.components);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(e)->id, 0u);

    const auto* speed = w.world.get<modules::character::SpeedComponent>(e);
    EXPECT_EQ(speed->speed, 0.0f);
    EXPECT_EQ(speed->multiplier, 1.0f);
    const auto* health = w.world.get<modules::health::HealthComponent>(e);
    EXPECT_EQ(health->health.value, 0.0f);
    EXPECT_EQ(health->max_health.value, 0.0f);
    // A fresh replicated value must already be marked dirty while is_setted is still false. The
    // level of ExperienceComponent is held to the same pair below.
    EXPECT_TRUE(health->health.dirty && !health->health.is_setted);
    const auto* regeneration = w.world.get<modules::regeneration::RegenerationComponent>(e);
    EXPECT_EQ(regeneration->timeout, 0.0);
    EXPECT_EQ(regeneration->speed, 0.0f);
    const auto* receiver = w.world.get<modules::damage::DamageReceiverComponent>(e);
    EXPECT_TRUE(receiver->takes_damage);
    EXPECT_FALSE(receiver->takes_power);
    EXPECT_TRUE(w.world.get<modules::dropset::DropSetComponent>(e)->sets.empty());
    EXPECT_TRUE(w.world.get<modules::tags::TagsComponent>(e)->tags.empty());
    const auto* buffs = w.world.get<modules::buff::BuffComponent>(e);
    EXPECT_TRUE(buffs->replicated_buffs.value.empty());
    EXPECT_TRUE(buffs->replicated_buffs.dirty);
    EXPECT_EQ(w.world.get<InitialPositionComponent>(e)->position.x, 0.0f);
    EXPECT_EQ(w.world.get<TransformComponent>(e)->position.value.y, 0.0f);
    // Half extents are measured from the centre, so a body 2 wide gives 1.0 here.
    EXPECT_EQ(w.world.get<modules::physics::PhysicsComponent>(e)->shape.half_extents().x, 1.0f)
        << "the default 2 x 2 body";

    const auto* behavior = w.world.get<BehaviorComponent>(e);
    // This assertion ends the whole test, not just this round, so after a failure here the
    // remaining kinds in the table go unchecked.
    ASSERT_NE(behavior->tree, nullptr);
    EXPECT_FALSE(behavior->state.active()) << "no running state";
    const auto* data = w.world.get<BehaviorDataComponent>(e);
    // With no weapon configured the field holds the explicit kNoItem value rather than some real
    // item.
    EXPECT_EQ(data->weapon, modules::inventory::kNoItem);
    EXPECT_EQ(data->free_state_point_choose_distance, 0.0f);
    EXPECT_EQ(data->break_attack_timeout_max, 0.0);
    EXPECT_FALSE(data->move_point.has_value());
    const auto* search = w.world.get<TargetSearchComponent>(e);
    // All seven lists must be empty: a creature without settings has nobody to hunt, flee, prefer
    // or ignore.
    EXPECT_TRUE(search->priorities.empty() && search->agressive.empty() && search->scary.empty() &&
                search->agressive_tags.empty() && search->scary_tags.empty() && search->ignore_tags.empty() &&
                search->ignore.empty());
    EXPECT_EQ(search->vision_radius_low, 0.0f);
    EXPECT_EQ(search->vision_radius_high, 0.0f);
    EXPECT_FALSE(search->target.has_value());

    // Presence is checked against the table first, and the fields are read only where the
    // component is expected. For a kind without it, get has no component to point to.
    EXPECT_EQ(w.world.has<modules::replication::CullingComponent>(e), c.culling);
    if (c.culling) {
      EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(e)->timeout, 0.0);
      EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(e)->remaining, 0.0);
    }
    EXPECT_EQ(w.world.has<modules::experience::ExperienceComponent>(e), c.experience);
    if (c.experience) {
      const auto* experience = w.world.get<modules::experience::ExperienceComponent>(e);
      EXPECT_EQ(experience->level.value, 1);
      EXPECT_EQ(experience->current_exp.value, 0);
      // These are the component's own defaults, not zeros. With no start_health in the section,
      // conf_start_health stays at 50 while HealthComponent holds 0. Once the key is given both
      // take its value, as the spider test shows with 120.
      EXPECT_EQ(experience->next_level_exp, 50);
      EXPECT_EQ(experience->conf_start_health, 50.0f);
      EXPECT_TRUE(experience->level.dirty && !experience->level.is_setted);
    }
    EXPECT_EQ(w.world.has<modules::damage::ExplosionComponent>(e), c.explosion);
    if (c.explosion) {
      const auto* explosion = w.world.get<modules::damage::ExplosionComponent>(e);
      EXPECT_EQ(explosion->damage, 0.0f);
      EXPECT_EQ(explosion->radius, 0.0f);
      EXPECT_TRUE(explosion->tag_mul.empty());
    }
    EXPECT_EQ(w.world.has<modules::pathfinding::PathAgent>(e), c.path);
    EXPECT_EQ(w.world.has<modules::pathfinding::PathInput>(e), c.path);
    if (c.path) {
      const auto* agent = w.world.get<modules::pathfinding::PathAgent>(e);
      // A new agent has no path and no target, and its repath timer is at 0 although the interval
      // is 1. The two numbers are separate fields, and the timer does not start at the interval.
      EXPECT_FALSE(agent->path.has_value());
      EXPECT_EQ(agent->repath_timer, 0.0);
      EXPECT_EQ(agent->repath_interval, 1.0);
      EXPECT_TRUE(std::holds_alternative<modules::pathfinding::NoTarget>(agent->target));
    }
    // Minimap and shield are tied to the kind here instead of having table columns, because one
    // kind in the table has them. The same flag also proves that the other nine lack both.
    const bool nightmare = c.kind == EntityType::Nightmare;
    EXPECT_EQ(w.world.has<modules::minimap::MinimapComponent>(e), nightmare);
    EXPECT_EQ(w.world.has<modules::damage::BuiltInShieldComponent>(e), nightmare);
    if (nightmare) {
      const auto* minimap = w.world.get<modules::minimap::MinimapComponent>(e);
      EXPECT_EQ(minimap->icon, 58);
      EXPECT_TRUE(minimap->global);
      EXPECT_FALSE(minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                   minimap->always_listed);
      // Sword is the builder's choice when no shield item is configured. The nightmare test below
      // relies on the same fallback for an unknown item name.
      EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(e)->item, modules::inventory::item::Sword);
      const auto* day = w.world.get<modules::environment::DayDamageComponent>(e);
      EXPECT_EQ(day->timeout, 0.0);
      EXPECT_EQ(day->time_left, 0.0);
      EXPECT_EQ(w.world.get<modules::environment::LightDamageComponent>(e)->timer, 0.0);
    }
  }
}

using testing::shape_of;

// shape_of turns a tree into text, so a changed, missing or reordered node shows up as a plain
// string difference. The numbers are the action codes that the leaf callbacks in the next test
// receive.
TEST(CreaturePrefabs, EachKindRunsItsTreeShape) {
  const std::string wanderer = "S W 14 Q 16 17 18 W 15 Q 0 1 2 ";
  // This shape and the guarded one below differ by the single action 6 after 5. That one leaf is
  // enough to make them separate trees, which the sharing test checks with Bat and Wolf.
  const std::string steady = "S W 3 Q 5 7 9 10 11 12 W 4 Q 0 1 2 ";
  const std::string guarded = "S W 3 Q 5 6 7 9 10 11 12 W 4 Q 0 1 2 ";
  // This is a prefix, not a complete shape: the two bears append the rest. The trailing space
  // matters, since without it the last number would run into the next letter when the strings are
  // joined.
  const std::string area = "S W 3 S Q R 19 5 6 20 10 21 12 ";
  const struct {
    EntityType kind;
    std::string shape;
  } cases[] = {
      {EntityType::Pig, wanderer},
      {EntityType::Chicken, wanderer},
      {EntityType::Rabbit, wanderer},
      {EntityType::Cow, wanderer},
      {EntityType::GoldenCow, "S Q 27 28 29 "},
      {EntityType::Spider, "S W 3 Q 5 6 7 9 10 11 12 W 4 Q 0 1 2 "},
      {EntityType::ChristmasGnome1, steady},
      {EntityType::ChristmasGnome2, steady},
      {EntityType::ChristmasGnome3, steady},
      {EntityType::Nightmare, steady},
      {EntityType::Bat, steady},
      {EntityType::RedSpider, steady},
      {EntityType::ChristmasDeer, steady},
      {EntityType::Shadow1, steady},
      {EntityType::Shadow2, steady},
      {EntityType::Zombie, steady},
      {EntityType::Wolf, guarded},
      {EntityType::Skeleton, guarded},
      {EntityType::Werewolf, "S W 3 Q 5 6 7 9 10 11 10 11 12 W 4 Q 0 1 2 "},
      {EntityType::Bear, area + "Q 5 6 7 9 10 11 12 W 4 Q 0 1 2 "},
      {EntityType::WhiteBear, area + "Q 5 7 9 10 11 12 W 4 Q 0 1 2 "},
      {EntityType::Penguin, wanderer},
      {EntityType::Hedgehog, wanderer},
  };
  // The table lists more kinds than the component test above, because a kind from another family
  // may use the same shape. The Penguin, for example, has the farm animals' tree.
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    // An empty section is enough, as the tree is chosen by the kind and needs no settings.
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(shape_of(*w.world.get<BehaviorComponent>(e)->tree), c.shape);
  }
}

// One tree per shape for all creatures of it; a running state of its own for
// each: a pass of one pig never moves another's.
TEST(CreaturePrefabs, CreaturesShareTheirTreeButNeverARunningState) {
  // The creatures are made before the component pointers are taken, and a and b are not used again
  // once the pairs further down add entities. The test therefore does not depend on component
  // addresses staying put when the world grows.
  PrefabWorld w;
  const auto first = create_entity_of_type(EntityType::Pig, w.world, "entities.pig");
  const auto second = create_entity_of_type(EntityType::Pig, w.world, "entities.pig");
  const auto cow = create_entity_of_type(EntityType::Cow, w.world, "entities.cow");
  const auto gnome = create_entity_of_type(EntityType::ChristmasGnome1, w.world, "entities.christmasgnome1");
  const auto nightmare = create_entity_of_type(EntityType::Nightmare, w.world, "entities.nightmare");
  const auto spider = create_entity_of_type(EntityType::Spider, w.world, "entities.spider");
  auto* a = w.world.get_mut<BehaviorComponent>(first);
  auto* b = w.world.get_mut<BehaviorComponent>(second);
  // These compare pointers, not shapes: the creatures must hold the very same tree object. Two
  // equal trees built separately would fail.
  EXPECT_EQ(a->tree, b->tree);
  EXPECT_EQ(a->tree, w.world.get<BehaviorComponent>(cow)->tree);
  // Sharing crosses bundles: a gnome and a nightmare have different components but one shape, so
  // they hold one tree.
  EXPECT_EQ(w.world.get<BehaviorComponent>(gnome)->tree, w.world.get<BehaviorComponent>(nightmare)->tree);
  EXPECT_NE(w.world.get<BehaviorComponent>(gnome)->tree, w.world.get<BehaviorComponent>(spider)->tree);
  EXPECT_NE(a->tree, w.world.get<BehaviorComponent>(spider)->tree);

  // The first pig's pass reaches its wander walk (the scared branch fails,
  // the wander point is chosen) and stays there.
  const auto leaf = [](std::uint8_t action, double dt) {
    // Traced through the wanderer shape: 14 fails, so the first branch is left; 15 answers
    // Running, which keeps the second branch open; 0 succeeds; 1 answers Running and the pass
    // stops there. An action that ends hands back its dt, and a running one hands back 0.
    if (action == 14) return bt::Answer{bt::Status::Failure, dt};
    if (action == 0) return bt::Answer{bt::Status::Success, dt};
    return bt::Answer{bt::Status::Running, 0.0};
  };
  EXPECT_EQ(bt::advance(a->tree, a->state, 0.05, leaf), bt::Status::Running);
  EXPECT_TRUE(a->state.active());
  EXPECT_FALSE(b->state.active()) << "the second pig has not started";
  // The cursors are copied, because the state itself stays live. A view into it would be compared
  // with itself later and could never differ.
  const std::vector<bt::Index> walking(a->state.cursors().begin(), a->state.cursors().end());

  // Here even 14 answers Running, so the second pig enters the first branch and stops there, away
  // from where the first pig is held.
  EXPECT_EQ(bt::advance(b->tree, b->state, 0.05,
                        [](std::uint8_t, double) { return bt::Answer{bt::Status::Running, 0.0}; }),
            bt::Status::Running);
  // The form of std::equal with four iterators also compares lengths, so cursor lists of different
  // depth count as unequal instead of being read past their end.
  EXPECT_TRUE(std::equal(walking.begin(), walking.end(), a->state.cursors().begin(), a->state.cursors().end()))
      << "the second pig's pass leaves the first one where it was";
  // Without this the check above would prove little: if both pigs had stopped at the same place, a
  // shared state would look the same as two separate ones.
  EXPECT_FALSE(std::equal(walking.begin(), walking.end(), b->state.cursors().begin(), b->state.cursors().end()));

  // Kinds of one shape hold the one tree, kinds of another shape never.
  const struct {
    // The pairs marked false include near misses. Bear and WhiteBear share the long opening part
    // and differ only in action 6 later on, and Werewolf differs from Wolf by a repeated 10 11.
    EntityType a, b;
    bool shared;
  } pairs[] = {
      {EntityType::Pig, EntityType::Penguin, true},        {EntityType::Penguin, EntityType::Hedgehog, true},
      {EntityType::Spider, EntityType::Wolf, true},        {EntityType::Wolf, EntityType::Skeleton, true},
      {EntityType::Nightmare, EntityType::Bat, true},      {EntityType::Bat, EntityType::Zombie, true},
      {EntityType::Shadow1, EntityType::ChristmasDeer, true},
      {EntityType::Wolf, EntityType::Werewolf, false},     {EntityType::Bear, EntityType::WhiteBear, false},
      {EntityType::Bat, EntityType::Wolf, false},          {EntityType::Bear, EntityType::Wolf, false},
      {EntityType::Penguin, EntityType::Zombie, false},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::string(entity_type_name(p.a)) + " and " + std::string(entity_type_name(p.b)));
    const auto x = create_entity_of_type(p.a, w.world, entity_config_prefix(p.a));
    const auto y = create_entity_of_type(p.b, w.world, entity_config_prefix(p.b));
    // Comparing the equality with the flag lets one loop check both the pairs that must share and
    // those that must not.
    EXPECT_EQ(w.world.get<BehaviorComponent>(x)->tree == w.world.get<BehaviorComponent>(y)->tree, p.shared);
  }

  // Two wolves: one chasing its target (holding at the wind-up), the other
  // wandering; neither pass moves the other's cursors.
  const auto wolf = create_entity_of_type(EntityType::Wolf, w.world, "entities.wolf");
  const auto other = create_entity_of_type(EntityType::Wolf, w.world, "entities.wolf");
  // Both pointers are taken after the second wolf exists, so no creation comes between taking them
  // and using them.
  auto* chasing = w.world.get_mut<BehaviorComponent>(wolf);
  auto* wandering = w.world.get_mut<BehaviorComponent>(other);
  EXPECT_EQ(bt::advance(chasing->tree, chasing->state, 0.05,
                        [](std::uint8_t action, double dt) {
                          // In the guarded shape 3 answers Running and so keeps the chase open, 5,
                          // 6, 7 and 9 succeed in turn, and 10 holds the pass. The cursors end
                          // deep in the first branch.
                          if (action == 10) return bt::Answer{bt::Status::Running, 0.0};
                          return action == 3 ? bt::Answer{bt::Status::Running, 0.0}
                                             : bt::Answer{bt::Status::Success, dt};
                        }),
            bt::Status::Running);
  // A snapshot of the chasing wolf's place, taken before the other wolf moves, so that the
  // comparison below has something fixed to hold it against.
  const std::vector<bt::Index> winding(chasing->state.cursors().begin(), chasing->state.cursors().end());
  EXPECT_EQ(bt::advance(wandering->tree, wandering->state, 0.05,
                        [](std::uint8_t action, double dt) {
                          // The failing 3 closes the chase branch. The second branch then opens
                          // with 4 running and stops at its first action, 0.
                          if (action == 3) return bt::Answer{bt::Status::Failure, dt};
                          return bt::Answer{bt::Status::Running, 0.0};
                        }),
            bt::Status::Running);
  EXPECT_TRUE(std::equal(winding.begin(), winding.end(), chasing->state.cursors().begin(),
                         chasing->state.cursors().end()));
  // As with the pigs, the two wolves must be held at different places, or the unchanged cursors of
  // the first would say nothing about separate states.
  EXPECT_FALSE(std::equal(winding.begin(), winding.end(), wandering->state.cursors().begin(),
                          wandering->state.cursors().end()));
}

// The settings every creature reads, key by key; a value of the wrong type
// keeps only its own field at the builder's value.
TEST(CreaturePrefabs, ASpiderReadsItsSectionKeyByKey) {
  // The capture is created before the world, so anything logged while the settings are loaded or
  // the spider is built is included in the checks at the end.
  velmoran::testing::LogCapture log;
  // The bad values sit beside good ones on purpose: timeout next to speed, level_max next to kill,
  // scary_distance next to the other behavior keys. A reader that dropped a whole section over one
  // bad value would lose the good neighbours and fail below.
  PrefabWorld w(R"({"entities": {"spider": {
      "speed": {"speed": 3.5},
      "health": {"start_health": 120},
      "culling": {"timeout": 30},
      "tags": ["monster", "spider"],
      "regeneration": {"timeout": "soon", "speed": 0.05},
      "exp": {"kill": 25, "level_max": "many"},
      "behavior": {"weapon": "hand", "break_attack_timeout_max": 8, "free_state_home_radius": 12,
                   "scary_distance": "far", "agressive": ["player"], "agressive_tags": ["buildings"],
                   "priorities": ["characters:10"], "vision_radius_low": 6, "vision_radius_high": 14}}}})");
  const auto e = create_entity_of_type(EntityType::Spider, w.world, "entities.spider");
  EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->speed, 3.5f);
  EXPECT_EQ(w.world.get<modules::health::HealthComponent>(e)->max_health.value, 120.0f);
  EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(e)->timeout, 30.0);
  // The lower-case names in the list become tag values in the order they were written.
  EXPECT_EQ(w.world.get<modules::tags::TagsComponent>(e)->tags,
            (std::vector<modules::tags::Tag>{modules::tags::Tag::Monster, modules::tags::Tag::Spider}));
  const auto* regeneration = w.world.get<modules::regeneration::RegenerationComponent>(e);
  EXPECT_EQ(regeneration->timeout, 0.0) << "text where a number belongs";
  EXPECT_EQ(regeneration->speed, 0.05f);
  const auto* experience = w.world.get<modules::experience::ExperienceComponent>(e);
  EXPECT_EQ(experience->exp_kill, 25u);
  // 30 is the component's own default. Its neighbour kill was still read as 25, so the bad key
  // cost nothing but itself.
  EXPECT_EQ(experience->conf_level_max, 30) << "text where a number belongs";
  EXPECT_EQ(experience->conf_start_health, 120.0f) << "the start health feeds the levels too";
  const auto* data = w.world.get<BehaviorDataComponent>(e);
  EXPECT_EQ(data->weapon, modules::inventory::item::Hand);
  EXPECT_EQ(data->break_attack_timeout_max, 8.0);
  EXPECT_EQ(data->break_attack_timer, 8.0) << "the limit and its countdown";
  EXPECT_EQ(data->free_state_home_radius, 12.0f);
  // The text value leaves the builder's 0, the same as if the key were absent.
  EXPECT_EQ(data->scary_distance, 0.0f);
  const auto* search = w.world.get<TargetSearchComponent>(e);
  EXPECT_EQ(search->agressive, std::vector<EntityType>{EntityType::Player});
  EXPECT_EQ(search->agressive_tags, std::vector<modules::tags::Tag>{modules::tags::Tag::Buildings});
  // The size is asserted before indexing, because element 0 of an empty list must not be read. The
  // entry "characters:10" is split at the colon, and the 10 becomes the second half of the pair.
  ASSERT_EQ(search->priorities.size(), 1u);
  EXPECT_EQ(search->priorities[0].second, 10);
  EXPECT_EQ(search->vision_radius_low, 6.0f);
  EXPECT_EQ(search->vision_radius_high, 14.0f);
  // A wrong type is a silent fallback. That differs from an unknown name in a list, which is
  // logged, as a later test checks.
  EXPECT_EQ(log.text().find("warning|"), std::string::npos) << "values of the wrong type go unmentioned";
  EXPECT_EQ(log.text().find("error|"), std::string::npos) << log.text();
}

TEST(CreaturePrefabs, TheNightmareReadsItsShieldAndItsDayAndLightDamage) {
  // The culling section is there to be ignored: this kind has no culling component, and settings
  // must not add one.
  PrefabWorld w(R"({"entities": {"nightmare": {"shield": {"item": "bow"},
      "day_damage": {"damage": 0.1, "timeout": 4.0}, "light_damage": {"damage": 0.2, "timeout": 2.5},
      "culling": {"timeout": 30}}}})");
  const auto e = create_entity_of_type(EntityType::Nightmare, w.world, "entities.nightmare");
  EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(e)->item, modules::inventory::item::Bow);
  const auto* day = w.world.get<modules::environment::DayDamageComponent>(e);
  EXPECT_EQ(day->timeout, 4.0);
  // The countdown starts full: a timeout of 4.0 gives time_left 4.0, and the light damage timer
  // likewise starts at its own 2.5.
  EXPECT_EQ(day->time_left, 4.0);
  EXPECT_EQ(day->damage, 0.1f);
  const auto* light = w.world.get<modules::environment::LightDamageComponent>(e);
  EXPECT_EQ(light->timeout, 2.5);
  EXPECT_EQ(light->timer, 2.5);
  EXPECT_FALSE(w.world.has<modules::replication::CullingComponent>(e)) << "never culled, whatever the section";

  // A second world, because each section is fixed when its world is made. An item name that is not
  // known must leave the default shield in place and still produce the creature.
  PrefabWorld unknown(R"({"entities": {"nightmare": {"shield": {"item": "nosuchitem"}}}})");
  const auto kept = create_entity_of_type(EntityType::Nightmare, unknown.world, "entities.nightmare");
  EXPECT_EQ(unknown.world.get<modules::damage::BuiltInShieldComponent>(kept)->item, modules::inventory::item::Sword);
}

// Kinds built by one procedure: from the same section they differ only in
// their code and their id.
TEST(CreaturePrefabs, SameShapeKindsDifferOnlyInCodeAndId) {
  // One section carries the keys of both families. The farm animals have no ExplosionComponent, so
  // the explosion part has no effect on them, while the gnomes read it. None of the values equals
  // a builder's default, so a key that is not read shows up.
  const std::string section = R"({"root": {
      "speed": {"speed": 2.5}, "health": {"start_health": 40}, "culling": {"timeout": 20},
      "tags": ["pig"], "physics": {"shape": {"shape": "circle", "radius": 0.45}},
      "dropset": {"experience": 7},
      "explosion": {"damage": 30, "radius": 3},
      "behavior": {"scary": ["player"], "scary_distance": 6, "free_state_point_choose_distance": 5,
                   "weapon": "hand", "vision_radius_low": 4}}})";
  PrefabWorld w(section);
  for (const std::vector<EntityType>& family :
       {std::vector<EntityType>{EntityType::Pig, EntityType::Chicken, EntityType::Rabbit, EntityType::Cow},
        std::vector<EntityType>{EntityType::ChristmasGnome1, EntityType::ChristmasGnome2,
                                EntityType::ChristmasGnome3}}) {
    std::vector<ecs::Entity> made;
    for (const EntityType kind : family) {
      // The prefix and the configuration are passed in explicitly, so every kind reads "root" and
      // not a section of its own. That is what makes the members of a family comparable.
      const auto e = create_entity_of_type_with_config(kind, w.world, "root", w.config());
      made.push_back(e);
    }
    const ecs::Entity first = made.front();
    // The first member is the reference and the loop starts at 1, so the four farm animals give
    // three comparisons and the three gnomes give two.
    for (std::size_t i = 1; i < made.size(); ++i) {
      const ecs::Entity e = made[i];
      SCOPED_TRACE(entity_type_name(family[i]));
      EXPECT_EQ(w.component_names(e), w.component_names(first));
      EXPECT_NE(w.world.get<EntityTypeComponent>(e)->kind, w.world.get<EntityTypeComponent>(first)->kind);
      EXPECT_NE(w.world.get<modules::id::IdComponent>(e)->id, w.world.get<modules::id::IdComponent>(first)->id);
      EXPECT_EQ(w.world.get<BehaviorComponent>(e)->tree, w.world.get<BehaviorComponent>(first)->tree);
      // From here most values are compared with the numbers in the section and not with the first
      // member, so two creatures that both missed a key cannot pass by agreeing with each other.
      EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->speed, 2.5f);
      EXPECT_EQ(w.world.get<modules::health::HealthComponent>(e)->health.value, 40.0f);
      EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(e)->timeout, 20.0);
      EXPECT_EQ(w.world.get<modules::tags::TagsComponent>(e)->tags,
                w.world.get<modules::tags::TagsComponent>(first)->tags);
      EXPECT_EQ(w.world.get<modules::dropset::DropSetComponent>(e)->experience, 7);
      EXPECT_EQ(w.world.get<modules::physics::PhysicsComponent>(e)->shape.radius(), 0.45f);
      const auto* data = w.world.get<BehaviorDataComponent>(e);
      EXPECT_EQ(data->scary_distance, 6.0f);
      EXPECT_EQ(data->free_state_point_choose_distance, 5.0f);
      EXPECT_EQ(data->weapon, modules::inventory::item::Hand);
      EXPECT_EQ(w.world.get<TargetSearchComponent>(e)->scary, std::vector<EntityType>{EntityType::Player});
      EXPECT_EQ(w.world.get<TargetSearchComponent>(e)->vision_radius_low, 4.0f);
      // The pointer is null for the farm animals, which skips the block. The component list
      // comparison above already ensures that a whole family either has the component or lacks it.
      if (const auto* explosion = w.world.get<modules::damage::ExplosionComponent>(e)) {
        EXPECT_EQ(explosion->damage, 30.0f);
        EXPECT_EQ(explosion->radius, 3.0f);
      }
    }
  }
}

// A name that names no tag or kind in a map object's or script's overrides
// while the game runs: the creature is made with the builder's value of that
// component, and the reason is logged once per kind and message.
TEST(CreaturePrefabs, AnUnknownNameInACreaturesListsKeepsTheDefaultWhileTheGameRuns) {
  // Each section holds one bad entry, and key is the full path that the log must name.
  // "characters" is wrong for priorities because it lacks the number that "characters:10" has in
  // the spider test.
  const struct {
    const char* section;
    const char* key;
  } cases[] = {
      {R"({"root": {"behavior": {"scary_tags": ["wolves"]}}})", "root.behavior.scary_tags"},
      {R"({"root": {"behavior": {"agressive": ["dragon"]}}})", "root.behavior.agressive"},
      {R"({"root": {"behavior": {"priorities": ["characters"]}}})", "root.behavior.priorities"},
      {R"({"root": {"behavior": {"aoe_tag_mul": {"giants": 2.0}}}})", "root.behavior.aoe_tag_mul"},
      {R"({"root": {"explosion": {"tag_mul": {"giants": 2.0}}}})", "root.explosion.tag_mul"},
      {R"({"root": {"tags": ["monsters"]}})", "root.tags"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    // A new capture for each case starts from an empty text, so the count below covers this case's
    // messages alone.
    velmoran::testing::LogCapture log;
    PrefabWorld w(c.section);
    // Two rounds with the same kind and section give the logging a chance to repeat itself, which
    // the count of 1 below rules out.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(w.world.is_alive(
          create_entity_of_type_with_config(EntityType::ChristmasGnome2, w.world, "root", w.config())));
    }
    w.world.maintain();
    // One creature per round and nothing else: neither creation was abandoned, and no half-made
    // entity is left behind.
    EXPECT_EQ(w.world.entities().alive_count(), 2u);
    EXPECT_EQ(testing::count_of(log.text(), "ChristmasGnome2: "), 1u) << log.text();
    EXPECT_NE(log.text().find(c.key), std::string::npos) << log.text();
  }
}

// The bundled sections make playable creatures: a body, health, speed, a
// drop, animals that flee players and monsters that hunt them with a weapon
// of the items database; and markers that keep their kinds.
TEST(CreaturePrefabs, TheBundledCreaturesWanderFleeAndHunt) {
  // The path is relative to the working directory, so the test has to run from a directory that
  // has settings beside it.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  // Both this result and the items below are asserted before use, because the rest of the test
  // dereferences them.
  ASSERT_TRUE(bundled) << bundled.error();
  // An empty result means the check found nothing to complain about.
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  // The drops and weapons are looked up in the bundled items.
  const auto items = modules::inventory::load_items_database(*bundled);
  ASSERT_TRUE(items) << items.error();
  // This lookup serves two purposes: it resolves the names in the drop lists, and it tells whether
  // a hunter's weapon exists among the bundled items.
  const auto record = [&](modules::inventory::ItemType kind) {
    return modules::inventory::find_item_record_in(*items, kind);
  };
  PrefabWorld w;
  // This must come before the first creation, since create_entity_of_type is given the world and a
  // prefix but no configuration, and so finds the settings through the world.
  w.world.insert_resource(*bundled);
  const EntityType animals[] = {EntityType::Pig, EntityType::Chicken, EntityType::Rabbit, EntityType::Cow,
                                EntityType::GoldenCow};
  const EntityType monsters[] = {EntityType::Spider, EntityType::ChristmasGnome1, EntityType::ChristmasGnome2,
                                 EntityType::ChristmasGnome3, EntityType::Nightmare};
  const auto check = [&](EntityType kind, bool hunts) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_GT(w.world.get<modules::health::HealthComponent>(e)->health.value, 0.0f);
    EXPECT_GT(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    EXPECT_EQ(w.world.get<modules::physics::PhysicsComponent>(e)->shape.kind(), modules::physics::ShapeKind::Circle);
    // The drop list is read again straight from the settings with the bundled items, so a failure
    // can report the reader's own error text instead of a bare empty list.
    const auto drops = modules::dropset::read_drop_set_list(
        *bundled, entity_config_prefix(kind) + ".dropset.sets", record);
    EXPECT_TRUE(drops && !drops->empty()) << (drops ? "no drop" : drops.error());
    const auto* data = w.world.get<BehaviorDataComponent>(e);
    EXPECT_GT(data->free_state_point_choose_distance, 0.0f) << "it wanders";
    const auto* search = w.world.get<TargetSearchComponent>(e);
    // This return leaves the lambda, not the test. The golden cow still gets the health, speed,
    // body, drop and wander checks above and skips only those about other creatures.
    if (kind == EntityType::GoldenCow) return;  // it ignores everyone
    if (hunts) {
      // Asking for a record also rejects a configured weapon that exists as an item type but has
      // no entry in the bundled database.
      EXPECT_TRUE(record(data->weapon).has_value()) << "a weapon of the items";
      EXPECT_EQ(search->agressive, std::vector<EntityType>{EntityType::Player});
    } else {
      EXPECT_EQ(search->scary, std::vector<EntityType>{EntityType::Player});
      EXPECT_GT(data->scary_distance, 0.0f);
    }
    EXPECT_GT(search->vision_radius_low, 0.0f);
  };
  for (const EntityType kind : animals) check(kind, false);
  for (const EntityType kind : monsters) check(kind, true);

  const struct {
    EntityType marker, kind;
  } markers[] = {{EntityType::PigSpawner, EntityType::Pig}, {EntityType::SpiderSpawner, EntityType::Spider}};
  for (const auto& m : markers) {
    const auto e = create_entity_of_type(m.marker, w.world, entity_config_prefix(m.marker));
    const SpawnerComponent* spawner = w.world.get<SpawnerComponent>(e);
    EXPECT_EQ(spawner->ty, m.kind);
    // The bundled sections must keep the countdown at zero. A plain timeout key would also start
    // the countdown at its value, as the spider marker in the last test shows.
    EXPECT_EQ(spawner->timer, 0.0) << "the first one comes at once";
  }
}

// ---- spawner markers -----------------------------------------------------------------

TEST(SpawnerMarkers, EveryMarkerFromAnEmptySectionHoldsItsKindsPresetAndDrawsNoId) {
  // The levels flag stands for both lists together: levels 1, 2 and 3 with chances 75, 15 and 10,
  // which add up to 100. Only the two spider markers have them. The car markers alone begin with a
  // countdown of 1 and a radius of 2.
  const struct {
    EntityType kind;
    EntityType ty;
    double timeout, countdown;
    float radius;
    SpawnMode mode;
    SpawnPositionMode position;
    bool levels;
  } cases[] = {
      {EntityType::SpiderSpawner, EntityType::Spider, 300.0, 0.0, 1.0f, SpawnMode::Free,
       SpawnPositionMode::FreeNotImportant, true},
      {EntityType::FortSpiderSpawner, EntityType::Spider, 5.0, 0.0, 1.0f, SpawnMode::Free,
       SpawnPositionMode::FreeNotImportant, true},
      {EntityType::PigSpawner, EntityType::Pig, 300.0, 0.0, 1.0f, SpawnMode::Free,
       SpawnPositionMode::FreeNotImportant, false},
      {EntityType::ChickenSpawner, EntityType::Chicken, 300.0, 0.0, 1.0f, SpawnMode::Free,
       SpawnPositionMode::FreeNotImportant, false},
      {EntityType::CowSpawner, EntityType::Cow, 300.0, 0.0, 1.0f, SpawnMode::Free,
       SpawnPositionMode::FreeNotImportant, false},
      {EntityType::RabbitSpawner, EntityType::Rabbit, 300.0, 0.0, 1.0f, SpawnMode::Free,
       SpawnPositionMode::FreeNotImportant, false},
      {EntityType::CarSpawner, EntityType::Car, 900.0, 1.0, 2.0f, SpawnMode::Free, SpawnPositionMode::Free, false},
      {EntityType::PoliceCarSpawner, EntityType::PoliceCar, 2700.0, 1.0, 2.0f, SpawnMode::Free,
       SpawnPositionMode::Free, false},
      {EntityType::IceSpawner, EntityType::Ice, 900.0, 0.0, 1.0f, SpawnMode::Invisible,
       SpawnPositionMode::LockedNotImportant, false},
      {EntityType::DesertBushSpawner, EntityType::DesertBush, 1800.0, 0.0, 1.0f, SpawnMode::Invisible,
       SpawnPositionMode::LockedNotImportant, false},
  };
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    // The counter is reset in each round, because the check below draws an id itself. From 1000
    // the next id is 1001; if the marker had drawn one, the check would get 1002.
    modules::id::set_entity_id_counter_for_test(1000);
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(modules::id::next_entity_id(), 1001u) << "a marker draws no id";
    EXPECT_EQ(w.component_count(e), 3u);
    EXPECT_FALSE(w.world.has<modules::id::IdComponent>(e));
    EXPECT_FALSE(w.world.has<modules::physics::PhysicsComponent>(e));
    EXPECT_FALSE(w.world.has<modules::tags::TagsComponent>(e));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_EQ(w.world.get<TransformComponent>(e)->position.value.x, 0.0f);
    const SpawnerComponent* spawner = w.world.get<SpawnerComponent>(e);
    // Asserted because the checks below read through this pointer.
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->ty, c.ty);
    EXPECT_EQ(spawner->timeout, c.timeout);
    EXPECT_EQ(spawner->timer, c.countdown);
    EXPECT_EQ(spawner->radius, c.radius);
    EXPECT_EQ(spawner->mode, c.mode);
    EXPECT_EQ(spawner->position_mode, c.position);
    // Kinds without levels must have empty lists here and in the chances, not a list holding level
    // 1.
    EXPECT_EQ(spawner->level, c.levels ? std::vector<std::uint32_t>({1, 2, 3}) : std::vector<std::uint32_t>{});
    EXPECT_EQ(spawner->level_chances,
              c.levels ? std::vector<std::uint32_t>({75, 15, 10}) : std::vector<std::uint32_t>{});
    // No creature belongs to a marker that has just been made.
    EXPECT_FALSE(spawner->instance.has_value());
  }
}

TEST(SpawnerMarkers, AMarkerReadsItsSpawnerKeys) {
  // Each marker overrides a different part of its preset, so the checks can tell a value that was
  // read from one that was kept.
  PrefabWorld w(R"({"entities": {
      "spiderspawner": {"spawner": {"timeout": 60}},
      "icespawner": {"spawner": {"mode": "Free"}},
      "desertbushspawner": {"spawner": {"mode": "hidden", "position_mode": "LOCKED"}},
      "pigspawner": {"spawner": {"level": [2], "radius": "wide"}},
      "carspawner": {"spawner": {"ty": "policecar"}}}})");
  const auto spawner_of = [&](EntityType kind) {
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    // Returns a copy of the component, so the results stay usable while further markers are added
    // to the same world.
    return *w.world.get<SpawnerComponent>(e);
  };
  const SpawnerComponent spider = spawner_of(EntityType::SpiderSpawner);
  EXPECT_EQ(spider.timeout, 60.0) << "the timeout key is read twice";
  // A configured timeout replaces the preset countdown as well: 300 and 0 become 60 and 60. Type,
  // radius and level chances keep their preset values.
  EXPECT_EQ(spider.timer, 60.0);
  EXPECT_EQ(spider.ty, EntityType::Spider);
  EXPECT_EQ(spider.radius, 1.0f);
  EXPECT_EQ(spider.level_chances, (std::vector<std::uint32_t>{75, 15, 10}));

  EXPECT_EQ(spawner_of(EntityType::IceSpawner).mode, SpawnMode::Free) << "matched after lower-casing";
  const SpawnerComponent bush = spawner_of(EntityType::DesertBushSpawner);
  EXPECT_EQ(bush.mode, SpawnMode::Invisible) << "no mode is called hidden";
  // The two keys are handled separately: the unknown mode falls back to the preset, while "LOCKED"
  // beside it is still matched.
  EXPECT_EQ(bush.position_mode, SpawnPositionMode::Locked);

  const SpawnerComponent pig = spawner_of(EntityType::PigSpawner);
  EXPECT_EQ(pig.level, std::vector<std::uint32_t>{2});
  // A level list does not bring chances with it. The pig preset has none, so the list stays empty.
  EXPECT_TRUE(pig.level_chances.empty());
  EXPECT_EQ(pig.radius, 1.0f) << "text where a number belongs";

  const SpawnerComponent car = spawner_of(EntityType::CarSpawner);
  EXPECT_EQ(car.ty, EntityType::PoliceCar);
  // Changing the type does not switch presets: the marker makes police cars but keeps the car
  // marker's 900, not the police car marker's 2700. With no timeout key the countdown also stays
  // at its preset 1.
  EXPECT_EQ(car.timeout, 900.0);
  EXPECT_EQ(car.timer, 1.0);
  EXPECT_EQ(car.radius, 2.0f);
}

}  // namespace
}  // namespace velmoran::entities::creatures_prefab_cases
