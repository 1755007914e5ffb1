// The spider nest, the swamp's creatures and its area emitters: their
// components in order, what an empty section gives each kind, the keys of
// their own components, their trees leaf by leaf, the values that stop the
// start-up, the bundled sections, and a nest that breeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/config_loader.h"
#include "core/behavior_tree/update.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "core/gameworld/log_capture.h"
#include "core/gameworld/resources.h"
#include "entities/creature_trees.h"
#include "entities/factory.h"
#include "entities/settings_check.h"
#include "entities/swamp.h"
#include "modules/deathspawn/systems/deathspawn.h"
#include "modules/dropset/settings.h"
#include "modules/farm/systems/farm_spawner.h"
#include "modules/gameevents/components.h"
#include "modules/inventory/items_database.h"
#include "prefab_world.h"
#include "tree_shape.h"

namespace velmoran::entities::swamp_cases {
namespace {

namespace bt = core::behavior_tree;
using modules::actions::AOEEmitter;
using modules::ai::BehaviorComponent;
using modules::ai::BehaviorDataComponent;
using modules::ai::TargetSearchComponent;
using modules::farm::FarmSpawnerComponent;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;
using TreeOf = std::shared_ptr<const bt::BehaviorTree> (*)();

// The creature components in the swamp's order: buffs after the health, the
// tree not yet placed.
const Names kSwampBase = {"EntityTypeComponent",   "VelocityComponent",       "IdComponent",
                          "InitialPositionComponent", "TransformComponent",   "PhysicsComponent",
                          "InputComponent",        "CharacterComponent",      "SpeedComponent",
                          "HealthComponent",       "BuffComponent",           "BehaviorDataComponent",
                          "TargetSearchComponent", "DamageReceiverComponent", "DropSetComponent",
                          "RegenerationComponent", "TagsComponent",           "PhysicsSyncTransformMarker",
                          "CullingComponent"};

// The first list is taken by value, so kSwampBase itself stays unchanged and each expectation
// starts again from the same 19 names. The order of both lists is kept, because the bundles are
// compared name by name in insertion order.
Names then(Names names, const Names& added) {
  names.insert(names.end(), added.begin(), added.end());
  return names;
}

// The lists are compared as whole vectors, so a component that is added, dropped or merely moved
// within a bundle fails here. The mother and the cocoon are written out in full because their
// order differs from kSwampBase: the mother's shield comes first and her tree stands before the
// behavior data, while the cocoon has no movement or mind components.
TEST(SwampPrefabs, BundlesInsertTheirComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<SpiderMotherBundle>(),
            (Names{"BuiltInShieldComponent", "EntityTypeComponent", "VelocityComponent", "IdComponent",
                   "InitialPositionComponent", "TransformComponent", "PhysicsComponent", "InputComponent",
                   "CharacterComponent", "SpeedComponent", "HealthComponent", "DeathSpawnComponent",
                   "BehaviorComponent", "BehaviorDataComponent", "TargetSearchComponent", "DamageReceiverComponent",
                   "DropSetComponent", "RegenerationComponent", "TagsComponent", "PhysicsSyncTransformMarker",
                   "MinimapComponent", "CullingComponent"}));
  EXPECT_EQ(testing::bundle_component_names<SpiderCocoonBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                   "RegenerationComponent", "PhysicsComponent", "DamageReceiverComponent", "DropSetComponent",
                   "FarmSpawnerComponent", "TagsComponent"}));
  EXPECT_EQ(testing::bundle_component_names<SwampHunterBundle>(),
            then(kSwampBase, {"ExperienceComponent", "BehaviorComponent"}));
  // The shield goes in after the shared components and before the experience, unlike the mother's,
  // which opens her list.
  EXPECT_EQ(testing::bundle_component_names<ShieldedSwampHunterBundle>(),
            then(kSwampBase, {"BuiltInShieldComponent", "ExperienceComponent", "BehaviorComponent"}));
  EXPECT_EQ(testing::bundle_component_names<GeistBundle>(),
            then(kSwampBase, {"BehaviorComponent", "ReflectBulletComponent", "AOEEmitter"}));
  EXPECT_EQ(testing::bundle_component_names<SlimeBundle>(), then(kSwampBase, {"BehaviorComponent", "AOEEmitter"}));
}

// Every kind from an empty section: its code, its component count, a fresh
// id, its tree, its own components at the builder's values and the creature
// defaults (no speed, no weapon: it cannot walk and never strikes).
TEST(SwampPrefabs, EveryKindFromAnEmptySectionHoldsTheBuildersValues) {
  // The counts follow from the bundles: kSwampBase has 19 names, so a plain hunter with experience
  // and a tree has 19 + 2 = 21, a shield makes it 22, and the geist's tree, reflection and emitter
  // also make 22. Adding a component to a bundle means changing both its name list and the number
  // here.
  const struct {
    EntityType kind;
    std::size_t components;
    TreeOf tree;  // null: no mind
    bool shield, experience, buffs;
  } cases[] = {
      {EntityType::SpiderMother, 22, &hunter_tree, true, false, false},
      {EntityType::SpiderCocoon, 10, nullptr, false, false, false},
      {EntityType::Fitosaur, 21, &guarded_hunter_tree, false, true, true},
      {EntityType::SwampMonster, 21, &guarded_hunter_tree, false, true, true},
      {EntityType::SwampWorm, 22, &guarded_hunter_tree, true, true, true},
      {EntityType::Chimera, 22, &triple_striker_tree, true, true, true},
      {EntityType::HermitCrab, 21, &still_hunter_tree, false, true, true},
      {EntityType::Geist, 22, &hunter_tree, false, false, true},
      {EntityType::Slime, 21, &guarded_hunter_tree, false, false, true},
  };
  // One world serves all the kinds, so that the ids gathered in the loop can be compared across
  // kinds; a world for each would hide an id that repeats.
  PrefabWorld w;
  std::vector<std::uint64_t> ids;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.component_count(e), c.components);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    const std::uint64_t id = w.world.get<modules::id::IdComponent>(e)->id;
    EXPECT_NE(id, 0u);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << "a fresh id";
    ids.push_back(id);

    const auto* health = w.world.get<modules::health::HealthComponent>(e);
    EXPECT_EQ(health->health.value, 0.0f);
    EXPECT_EQ(health->max_health.value, 0.0f);
    // A replicated value just built is dirty without counting as set: the two flags are separate,
    // and a builder that went through the setter could change the second one. The position and the
    // level are checked for the same pair.
    EXPECT_TRUE(health->max_health.dirty && !health->max_health.is_setted);
    const auto* receiver = w.world.get<modules::damage::DamageReceiverComponent>(e);
    EXPECT_TRUE(receiver->takes_damage && !receiver->takes_power);
    EXPECT_TRUE(w.world.get<modules::dropset::DropSetComponent>(e)->sets.empty());
    EXPECT_TRUE(w.world.get<modules::tags::TagsComponent>(e)->tags.empty());
    const auto* transform = w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform->position.value, (Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(transform->position_changed) << "filed into the spatial hash on its first run";
    EXPECT_TRUE(transform->position.dirty && !transform->position.is_setted);
    EXPECT_EQ(w.world.get<modules::physics::PhysicsComponent>(e)->shape.half_extents().x, 1.0f);

    // Presence is compared with the table in both directions, so a kind that gains a shield it
    // should not have fails just as one that lost it. The experience and the buffs are checked in
    // the same way.
    EXPECT_EQ(w.world.has<modules::damage::BuiltInShieldComponent>(e), c.shield);
    if (c.shield) {
      EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(e)->item, modules::inventory::item::Sword);
    }
    EXPECT_EQ(w.world.has<modules::experience::ExperienceComponent>(e), c.experience);
    if (c.experience) {
      const auto* experience = w.world.get<modules::experience::ExperienceComponent>(e);
      EXPECT_EQ(experience->level.value, 1);
      EXPECT_EQ(experience->next_level_exp, 50);
      EXPECT_TRUE(experience->level.dirty && !experience->level.is_setted);
    }
    EXPECT_EQ(w.world.has<modules::buff::BuffComponent>(e), c.buffs);

    // Only the cocoon has no tree. The continue is needed as well as the checks: the cocoon has no
    // speed, behavior data, target search or culling component, so the lines below would have
    // nothing to read from.
    if (c.tree == nullptr) {
      EXPECT_FALSE(w.world.has<BehaviorComponent>(e));
      EXPECT_FALSE(w.world.has<modules::physics::VelocityComponent>(e));
      EXPECT_FALSE(w.world.has<modules::minimap::MinimapComponent>(e));
      continue;
    }
    const auto* behavior = w.world.get<BehaviorComponent>(e);
    // Shared pointers compare by address, so this asks for the very same tree object and not
    // merely an equal one. The tree functions therefore have to hand out one shared instance on
    // each call, while an entity's progress through the tree lives in its own state.
    EXPECT_EQ(behavior->tree, c.tree());
    EXPECT_FALSE(behavior->state.active());
    EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->multiplier, 1.0f);
    EXPECT_EQ(w.world.get<BehaviorDataComponent>(e)->weapon, modules::inventory::kNoItem);
    const auto* search = w.world.get<TargetSearchComponent>(e);
    EXPECT_TRUE(search->agressive.empty() && search->priorities.empty());
    EXPECT_EQ(search->vision_radius_high, 0.0f);
    EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(e)->timeout, 0.0);
  }

  // A second, empty world holds the checks on components that only some of the kinds carry, which
  // the table above has no columns for.
  PrefabWorld empty;
  const auto mother = create_entity_of_type(EntityType::SpiderMother, empty.world, "entities.spidermother");
  const auto* minimap = empty.world.get<modules::minimap::MinimapComponent>(mother);
  EXPECT_EQ(minimap->icon, 148);
  EXPECT_TRUE(minimap->global);
  EXPECT_FALSE(minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only || minimap->always_listed);
  const auto* spawns = empty.world.get<modules::deathspawn::DeathSpawnComponent>(mother);
  EXPECT_TRUE(spawns->death_entity_set.empty()) << "she leaves nothing behind";
  EXPECT_FALSE(spawns->death_entity_set_event.has_value());

  const auto cocoon = create_entity_of_type(EntityType::SpiderCocoon, empty.world, "entities.spidercocoon");
  const auto* farm = empty.world.get<FarmSpawnerComponent>(cocoon);
  // With no kinds to breed, a count of 0 and a capacity of 0, an unconfigured cocoon starts with
  // an empty brood and nothing to fill it from.
  EXPECT_TRUE(farm->entity_types.empty() && farm->instances.empty());
  EXPECT_EQ(farm->count, 0u);
  EXPECT_EQ(farm->timer, 0.0);
  EXPECT_EQ(farm->timeout, 0.0);
  EXPECT_EQ(farm->cooldown, 0.0);
  EXPECT_EQ(farm->capacity, 0);
  EXPECT_EQ(farm->remaining, 0);

  for (const EntityType kind : {EntityType::Geist, EntityType::Slime}) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, empty.world, entity_config_prefix(kind));
    const auto* emitter = empty.world.get<AOEEmitter>(e);
    EXPECT_EQ(emitter->radius, 0.0f);
    EXPECT_TRUE(emitter->action.empty());
    EXPECT_EQ(emitter->args, nullptr);
    EXPECT_EQ(emitter->timeout, 0.0);
    EXPECT_EQ(emitter->time_left, 0.0);
    // Both kinds carry the emitter but only the geist reflects. The lookup gives null for the
    // slime, so the comparison covers presence for one and absence for the other, and the field is
    // read only when there is a component.
    const auto* reflect = empty.world.get<modules::bullet::ReflectBulletComponent>(e);
    EXPECT_EQ(reflect != nullptr, kind == EntityType::Geist);
    if (reflect != nullptr) {
      EXPECT_TRUE(reflect->toward_parent) << "sends projectiles back at their shooter";
    }
  }
}

using testing::shape_of;

// select[while(3; [sequence[attack]]), while(4; [sequence[wander]])].
TEST(SwampPrefabs, TreesEqualTheirNotation) {
  // The notation is one token and one space for each node: S for the select, W with the number of
  // its condition, Q for a sequence, then the numbers of its leaves. The trailing space belongs to
  // the string, since the comparison is exact.
  const std::string wander = "W 4 Q 0 1 2 ";
  // The differences between kinds sit in a few leaves. The guarded trees have the give-up check 6
  // between 5 and 7, which the mother and the geist lack; the chimera repeats the pair 10 11 three
  // times before its single 12; the hermit crab's wandering goes from 0 straight to 2, without the
  // walk 1.
  const struct {
    EntityType kind;
    std::string shape;
  } cases[] = {
      {EntityType::SpiderMother, "S W 3 Q 5 7 9 10 11 12 " + wander},
      {EntityType::Fitosaur, "S W 3 Q 5 6 7 9 10 11 12 " + wander},
      {EntityType::SwampMonster, "S W 3 Q 5 6 7 9 10 11 12 " + wander},
      {EntityType::SwampWorm, "S W 3 Q 5 6 7 9 10 11 12 " + wander},
      {EntityType::Chimera, "S W 3 Q 5 6 7 9 10 11 10 11 10 11 12 " + wander},
      {EntityType::HermitCrab, "S W 3 Q 5 6 7 9 10 11 12 W 4 Q 0 2 "},
      {EntityType::Geist, "S W 3 Q 5 7 9 10 11 12 " + wander},
      {EntityType::Slime, "S W 3 Q 5 6 7 9 10 11 12 " + wander},
  };
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    // Two of each kind are made to show that the ids differ between creatures of one kind too, not
    // only between kinds.
    const auto first = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    const auto second = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(shape_of(*w.world.get<BehaviorComponent>(first)->tree), c.shape);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(first)->id, w.world.get<modules::id::IdComponent>(second)->id);
  }
}

// A creature of scripted leaves: timers as the action step keeps them (only
// the attack's preparation sets the wind-up and the recovery), a target held
// or not, and a give-up check that drops the target when told to.
struct ScriptedCreature {
  // The condition leaves 3 and 4 read this flag as opposites, so at any moment one of them holds
  // and the other fails, and the tree is either in its attack branch or in its wandering branch.
  bool target = true;
  bool gives_up = false;  // action 6 drops the target
  // All four timers start at zero, which a wait treats as already over. Leaf 5 fills the first two
  // and leaf 0 the last two; a tree that waited without passing through those leaves would not
  // wait at all.
  double wind_up = 0.0, recovery = 0.0, walk = 0.0, rest = 0.0;
  // Counts updates, not seconds, and is not reset by run, so entries logged in a later run go on
  // numbering from the earlier one.
  int tick = 0;
  struct Step {
    int tick;
    std::uint8_t action;
  };
  // Holds only the leaves 0, 1, 7, 9 and 11. The conditions, the preparation, the give-up check
  // and the waits 2, 10 and 12 leave no entry, so counting one of those always gives zero.
  std::vector<Step> log;

  // Counts a timer down; what the wait did not use goes on to the next leaf.
  static bt::Answer wait(double& timer, double dt) {
    // The comparison is strict: a timer equal to dt ends now with nothing left over. With dt 0.05,
    // a timer of 0.2 becomes 0.15 and keeps running, while a timer of 0.02 succeeds and passes on
    // 0.03. A zero timer succeeds and passes on the whole 0.05.
    if (timer > dt) {
      timer -= dt;
      return {bt::Status::Running, 0.0};
    }
    // The lower bound of zero keeps a negative timer from handing on more time than the step had.
    const double left = dt - std::max(timer, 0.0);
    // Emptying the timer is what makes a repeated wait free: the chimera's second and third leaf
    // 10 find zero here and let the next blow fall within the same update.
    timer = 0.0;
    return {bt::Status::Success, left};
  }

  bt::Answer operator()(std::uint8_t action, double dt) {
    switch (action) {
      // A condition that holds answers Running and uses up no leaf of its own. One that does not
      // hold fails and gives the whole dt back, so the select still has the full step for its
      // other branch.
      case 3: return target ? bt::Answer{bt::Status::Running, 0.0} : bt::Answer{bt::Status::Failure, dt};
      case 4: return !target ? bt::Answer{bt::Status::Running, 0.0} : bt::Answer{bt::Status::Failure, dt};
      // This is the one place that sets the wind-up and the recovery. It stands once at the head
      // of the attack sequence, so a sequence has one wind-up to spend however many blows it
      // contains.
      case 5:
        wind_up = 0.3;
        recovery = 0.6;
        return {bt::Status::Success, dt};
      case 6:
        // Dropping the target also turns condition 3 false and condition 4 true, so the failure
        // leads out of the attack and into the wandering instead of starting the same attack
        // again.
        if (gives_up) {
          target = false;
          return {bt::Status::Failure, dt};
        }
        return {bt::Status::Success, dt};
      case 10: return wait(wind_up, dt);
      case 12: return wait(recovery, dt);
      // Choosing a point starts both the walk and the rest, as the preparation does for the
      // attack. The hermit crab's tree never reaches leaf 1, so its 0.2 s of walk stay unspent and
      // only the 0.3 s rest separates its choices.
      case 0:
        log.push_back({tick, action});
        walk = 0.2;
        rest = 0.3;
        return {bt::Status::Success, dt};
      case 1:
        // Logged before the wait, on each call, so several entries can belong to one walk. The
        // count of leaf 1 says whether a creature walks, not how often it set out.
        log.push_back({tick, action});
        return wait(walk, dt);
      case 2: return wait(rest, dt);
      // These leaves succeed at once and use no time, so reach, announcement and a blow whose
      // wind-up is over can all fall in one update. A leaf number that a tree newly uses would
      // also land here, succeed and be logged.
      default:  // 7 in reach, 9 announced, 11 struck
        log.push_back({tick, action});
        return {bt::Status::Success, dt};
    }
  }

  void run(const std::shared_ptr<const bt::BehaviorTree>& tree, bt::BehaviorState& state, int ticks) {
    // One update is 0.05 s, the step that the tick counts in the tests are worked out from: 20
    // ticks make a second. The creature passes itself as the callable that answers for the leaves.
    for (int i = 0; i < ticks; ++i, ++tick) bt::advance(tree, state, 0.05, *this);
  }
  std::size_t count(std::uint8_t action) const {
    return std::count_if(log.begin(), log.end(), [&](const Step& s) { return s.action == action; });
  }
};

// The strikes of one attack part: the chimera strikes three times between
// one announcement and one recovery, waiting the wind-up only before the
// first blow; every other kind strikes once.
TEST(SwampPrefabs, TheChimeraStrikesThreeTimesPerAttackTheOthersOnce) {
  const struct {
    EntityType kind;
    std::size_t strikes;
  } cases[] = {
      {EntityType::Chimera, 3}, {EntityType::Fitosaur, 1},   {EntityType::SwampMonster, 1},
      {EntityType::SwampWorm, 1}, {EntityType::HermitCrab, 1}, {EntityType::SpiderMother, 1},
      {EntityType::Geist, 1},   {EntityType::Slime, 1},
  };
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    // Fetched for writing, because each update changes the behavior state stored in the component;
    // the tree itself is only read.
    auto* behavior = w.world.get_mut<BehaviorComponent>(e);
    ScriptedCreature creature;
    // Five attack parts of 0.9 s: a part ends with its recovery, the next
    // part's announcement follows at once.
    creature.run(behavior->tree, behavior->state, 90);
    // An assertion rather than an expectation: the search below dereferences the first
    // announcement, which has to exist.
    ASSERT_EQ(creature.count(9), 5u);
    EXPECT_EQ(creature.count(11), 5 * c.strikes);
    const auto announced = std::find_if(creature.log.begin(), creature.log.end(),
                                        [](const ScriptedCreature::Step& s) { return s.action == 9; });
    std::vector<int> blows;
    // Starts behind the first announcement and stops at the next one, so only the blows of one
    // attack are collected, each as its distance in ticks from the announcement.
    for (auto it = announced + 1; it != creature.log.end() && it->action != 9; ++it) {
      if (it->action == 11) blows.push_back(it->tick - announced->tick);
    }
    // The wind-up of 0.3 s divided by 0.05 s gives 6 ticks. The chimera is thus expected to give
    // {6, 6, 6} and the others {6}; if leaf 5 stood before each blow, the later distances would
    // grow by another wind-up.
    EXPECT_EQ(blows, std::vector<int>(c.strikes, 6)) << "the wind-up of 0.3 s once, then the blows at once";
    EXPECT_EQ(creature.count(0), 0u) << "no wandering while it holds its target";
  }
}

// Without a target the hermit crab chooses its points but never walks to
// one; the other swamp creatures walk.
TEST(SwampPrefabs, TheHermitCrabStaysWhereItIsWithoutATarget) {
  for (const EntityType kind : {EntityType::HermitCrab, EntityType::Fitosaur, EntityType::Chimera}) {
    SCOPED_TRACE(entity_type_name(kind));
    PrefabWorld w;
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    auto* behavior = w.world.get_mut<BehaviorComponent>(e);
    ScriptedCreature creature;
    // Set before the first update, so condition 3 fails from the start and the attack branch is
    // never entered, which the last check of the loop confirms.
    creature.target = false;
    // 100 ticks are 5 s. A walking kind needs 0.2 + 0.3 = 0.5 s for a round, about 10 choices, and
    // the hermit crab 0.3 s, about 16, so the limit of 5 leaves room for rounding of the steps.
    creature.run(behavior->tree, behavior->state, 100);
    EXPECT_GE(creature.count(0), 5u) << "it keeps choosing points";
    // Compares two truths, so it demands no walking from the hermit crab and at least one step of
    // walking from the fitosaur and the chimera.
    EXPECT_EQ(creature.count(1) == 0, kind == EntityType::HermitCrab);
    EXPECT_EQ(creature.count(11), 0u);
  }
}

// However long the chase, nothing in the geist's or the mother's tree drops
// the target; the slime's give-up check does, and it goes back to wandering.
TEST(SwampPrefabs, TheGeistKeepsItsTargetTheSlimeGivesUp) {
  const struct {
    EntityType kind;
    bool keeps;
  } cases[] = {{EntityType::Geist, true}, {EntityType::SpiderMother, true}, {EntityType::Slime, false},
               {EntityType::SwampMonster, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    PrefabWorld w;
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    auto* behavior = w.world.get_mut<BehaviorComponent>(e);
    ScriptedCreature creature;
    // Set for all four kinds alike. The geist and the mother have no leaf 6 in their trees, so
    // nothing ever asks the flag there, and that absence is what the test shows.
    creature.gives_up = true;
    // 400 ticks are 20 s, enough for about 22 attacks of 0.9 s with one blow each, which is why at
    // least 20 blows are asked for below.
    creature.run(behavior->tree, behavior->state, 400);
    EXPECT_EQ(creature.target, c.keeps);
    if (c.keeps) {
      EXPECT_GE(creature.count(11), 20u) << "striking on through 20 s";
      EXPECT_EQ(creature.count(0), 0u);
    } else {
      // Leaf 6 stands before 7, 9, 10 and 11 in the guarded sequence, so the very first attack
      // ends before it is announced.
      EXPECT_EQ(creature.count(11), 0u) << "the check comes before the first blow";
      EXPECT_GE(creature.count(0), 1u) << "wandering again";
    }
  }
}

// The keys of the kinds' own components; kinds of one procedure differ only
// in their code and id.
TEST(SwampPrefabs, TheirOwnComponentsReadTheirKeys) {
  // Three sorts of input share this configuration: good values, an item name that does not exist,
  // and a slime whose emitter has a wrong type for radius, action and timeout. The first kind name
  // is capitalised and still has to be found.
  PrefabWorld w(R"({"entities": {
      "spidercocoon": {"spawner": {"entity_types": ["Spider", "redspider"], "count": 4, "timeout": 12,
                                   "capacity": 3, "cooldown": 20}},
      "spidermother": {"shield": {"item": "bow"},
                       "deathspawn": {"death_entity_set": [{"chance": 60, "entities": [{"entity": "spider", "count": 3}]}],
                                      "death_entity_set_event": "halloween"}},
      "swampworm": {"shield": {"item": "nosuchitem"}},
      "geist": {"aoe": {"radius": 2.5, "action": "damage", "args": {"damage": 4, "tags": ["units"]}, "timeout": 3}},
      "slime": {"aoe": {"radius": "wide", "action": 7, "args": 12, "timeout": "often"}}}})");
  const auto cocoon = create_entity_of_type(EntityType::SpiderCocoon, w.world, "entities.spidercocoon");
  const auto* farm = w.world.get<FarmSpawnerComponent>(cocoon);
  EXPECT_EQ(farm->entity_types, (std::vector<EntityType>{EntityType::Spider, EntityType::RedSpider}));
  EXPECT_EQ(farm->count, 4u);
  EXPECT_EQ(farm->timeout, 12.0);
  // The farm's timer starts at zero while its period is 12, whereas an emitter starts with its
  // full period still to run. The two countdowns must not be initialised alike.
  EXPECT_EQ(farm->timer, 0.0) << "the first spider comes at once";
  EXPECT_EQ(farm->capacity, 3);
  // The remaining number and the rest timer are not keys of their own: they start as copies of the
  // capacity, 3, and the cooldown, 20.
  EXPECT_EQ(farm->remaining, 3);
  EXPECT_EQ(farm->cooldown, 20.0);
  EXPECT_EQ(farm->cooldown_timer, 20.0);

  const auto mother = create_entity_of_type(EntityType::SpiderMother, w.world, "entities.spidermother");
  EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(mother)->item, modules::inventory::item::Bow);
  const auto* spawns = w.world.get<modules::deathspawn::DeathSpawnComponent>(mother);
  // The size checks are assertions because the lines after them index element 0 of the set and of
  // its entities.
  ASSERT_EQ(spawns->death_entity_set.size(), 1u);
  EXPECT_EQ(spawns->death_entity_set[0].chance, 60);
  ASSERT_EQ(spawns->death_entity_set[0].entities.size(), 1u);
  EXPECT_EQ(spawns->death_entity_set[0].entities[0].entity, EntityType::Spider);
  EXPECT_EQ(spawns->death_entity_set[0].entities[0].count, 3u);
  EXPECT_EQ(spawns->death_entity_set_event, "halloween");

  const auto worm = create_entity_of_type(EntityType::SwampWorm, w.world, "entities.swampworm");
  EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(worm)->item, modules::inventory::item::Sword)
      << "a name that is no item keeps the sword";

  const auto geist = create_entity_of_type(EntityType::Geist, w.world, "entities.geist");
  const auto* emitter = w.world.get<AOEEmitter>(geist);
  EXPECT_EQ(emitter->radius, 2.5f);
  EXPECT_EQ(emitter->action, "damage");
  ASSERT_NE(emitter->args, nullptr);
  // The arguments are kept as the configuration node found under the dotted path and not taken
  // apart into fields, so the emitter holds the tags as well as the damage.
  EXPECT_EQ(emitter->args->value, w.config().node("entities.geist.aoe.args")->value) << "the whole table";
  EXPECT_EQ(emitter->timeout, 3.0);
  EXPECT_EQ(emitter->time_left, 3.0) << "the first emission one period after it was made";

  const auto slime = create_entity_of_type(EntityType::Slime, w.world, "entities.slime");
  // A value of the wrong type costs only its own field: radius, action and timeout each keep the
  // builder's value, and the arguments, for which no type is wrong, are still taken over.
  const auto* kept = w.world.get<AOEEmitter>(slime);
  EXPECT_EQ(kept->radius, 0.0f) << "text that is no number";
  EXPECT_TRUE(kept->action.empty());
  ASSERT_NE(kept->args, nullptr) << "arguments of any shape";
  EXPECT_EQ(kept->args->value, 12);
  EXPECT_EQ(kept->timeout, 0.0);
  EXPECT_EQ(kept->time_left, 0.0);

  // The fitosaur and the swamp monster from one section.
  PrefabWorld same(R"({"root": {"speed": {"speed": 2.5}, "health": {"start_health": 90},
      "behavior": {"weapon": "hand", "agressive": ["player"], "break_attack_timeout_max": 8},
      "exp": {"kill": 30}, "tags": ["monster"]}})");
  // The section's path and the configuration are handed over explicitly here, so two kinds can be
  // built from one section that belongs to neither of them.
  const auto fitosaur = create_entity_of_type_with_config(EntityType::Fitosaur, same.world, "root", same.config());
  const auto monster = create_entity_of_type_with_config(EntityType::SwampMonster, same.world, "root", same.config());
  EXPECT_EQ(same.component_names(fitosaur), same.component_names(monster));
  EXPECT_EQ(same.world.get<EntityTypeComponent>(fitosaur)->kind, EntityType::Fitosaur);
  EXPECT_EQ(same.world.get<EntityTypeComponent>(monster)->kind, EntityType::SwampMonster);
  EXPECT_NE(same.world.get<modules::id::IdComponent>(fitosaur)->id,
            same.world.get<modules::id::IdComponent>(monster)->id);
  for (const ecs::Entity e : {fitosaur, monster}) {
    EXPECT_EQ(same.world.get<modules::character::SpeedComponent>(e)->speed, 2.5f);
    EXPECT_EQ(same.world.get<modules::health::HealthComponent>(e)->health.value, 90.0f);
    EXPECT_EQ(same.world.get<BehaviorDataComponent>(e)->weapon, modules::inventory::item::Hand);
    EXPECT_EQ(same.world.get<BehaviorDataComponent>(e)->break_attack_timeout_max, 8.0);
    EXPECT_EQ(same.world.get<BehaviorDataComponent>(e)->break_attack_timer, 8.0) << "the limit and its countdown";
    EXPECT_EQ(same.world.get<TargetSearchComponent>(e)->agressive, std::vector<EntityType>{EntityType::Player});
    EXPECT_EQ(same.world.get<modules::experience::ExperienceComponent>(e)->exp_kill, 30u);
    // The experience component reads this from the health section, not from its own, so the 90 has
    // to show up in both components. Moving or renaming the health key touches both.
    EXPECT_EQ(same.world.get<modules::experience::ExperienceComponent>(e)->conf_start_health, 90.0f);
    // The section names no tree: it comes from the kind's builder, and both kinds share one
    // instance of it.
    EXPECT_EQ(same.world.get<BehaviorComponent>(e)->tree, guarded_hunter_tree());
  }
}

// A name that names no kind, a death-spawn entry without its fields and a
// negative emitter period stop the start-up naming the key; met in a map
// object's or script's overrides while the game runs, the creature is made
// with the builder's value of that component and the reason logged once.
TEST(SwampPrefabs, BadValuesStopTheStartUpOrKeepTheBuildersValue) {
  // Each row is one section with one bad value and the key that the message has to name. The
  // second death-spawn row has a valid spider but no chance, so a missing field is covered beside
  // an unknown name.
  const struct {
    EntityType kind;
    const char* section;
    const char* key;
  } cases[] = {
      {EntityType::SpiderCocoon, R"({"spawner": {"entity_types": ["spider", "dragon"]}})", "spawner.entity_types"},
      {EntityType::SpiderMother, R"({"deathspawn": {"death_entity_set": [{"chance": 100, "entities": [{"entity": "dragon", "count": 1}]}]}})",
       "deathspawn.death_entity_set"},
      {EntityType::SpiderMother, R"({"deathspawn": {"death_entity_set": [{"entities": [{"entity": "spider", "count": 1}]}]}})",
       "deathspawn.death_entity_set"},
      {EntityType::Geist, R"({"aoe": {"timeout": -1}})", "aoe.timeout"},
      {EntityType::Slime, R"({"aoe": {"timeout": -0.5}})", "aoe.timeout"},
      {EntityType::Chimera, R"({"behavior": {"aoe_tag_mul": {"giants": 2.0}}})", "behavior.aoe_tag_mul"},
      {EntityType::HermitCrab, R"({"behavior": {"priorities": ["units"]}})", "behavior.priorities"},
      {EntityType::SwampWorm, R"({"tags": ["worms"]})", "tags"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const std::string name(entity_type_name(c.kind));
    // The pieces join to one document with the section under the kind's own name. For the geist
    // the key to be reported is then entities.geist.aoe.timeout.
    const auto bundled = Config::from_json_text(R"({"entities": {")" + name + R"(": )" + c.section + "}}");
    ASSERT_TRUE(bundled);
    // A value in the result is the complaint and an empty result means the settings pass, so the
    // assertion asks for a complaint.
    const auto stopped = check_entity_settings(*bundled);
    ASSERT_TRUE(stopped);
    EXPECT_NE(stopped->find("entities." + name + "." + c.key), std::string::npos) << *stopped;

    // Opened before the world is built and renewed for each case, so it takes in all the messages
    // of this case and none from the one before.
    velmoran::testing::LogCapture log;
    PrefabWorld w(std::string(R"({"root": )") + c.section + "}");
    // The same creature is made twice from the same bad section: both must be alive, and the count
    // of one message below shows that the second did not log its reason again.
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(w.world.is_alive(create_entity_of_type_with_config(c.kind, w.world, "root", w.config())));
    }
    // Maintained before counting, so that both new creatures are settled in the world when the
    // living ones are counted.
    w.world.maintain();
    EXPECT_EQ(w.world.entities().alive_count(), 2u);
    EXPECT_EQ(testing::count_of(log.text(), std::string(entity_type_display_name(c.kind)) + ": "), 1u) << log.text();
    EXPECT_NE(log.text().find(std::string("root.") + c.key), std::string::npos) << log.text();
  }
  // Here the radius of 3 is good and only the period is negative, yet the radius stays 0 as well.
  // A refused value costs the whole component, unlike a value of the wrong type, which costs its
  // own field only.
  PrefabWorld w(R"({"root": {"aoe": {"timeout": -1, "radius": 3}}})");
  const auto geist = create_entity_of_type_with_config(EntityType::Geist, w.world, "root", w.config());
  EXPECT_EQ(w.world.get<AOEEmitter>(geist)->timeout, 0.0) << "the builder's emitter, whole";
  EXPECT_EQ(w.world.get<AOEEmitter>(geist)->radius, 0.0f);
}

// The bundled sections make playable creatures: a body, health, speed, a
// weapon of the items database, drops; a cocoon that breeds spiders and a
// mother that leaves spiders behind.
TEST(SwampPrefabs, TheBundledSectionsArePlayable) {
  // The path is relative, so the test depends on the directory it is run from. The assertion below
  // it prints the loader's error when the settings are not found.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  const EntityType kinds[] = {EntityType::SpiderMother, EntityType::SpiderCocoon, EntityType::Fitosaur,
                              EntityType::SwampMonster, EntityType::SwampWorm,    EntityType::Chimera,
                              EntityType::HermitCrab,   EntityType::Geist,        EntityType::Slime};
  // Warnings about other entities are allowed. The dot after the prefix keeps a longer section
  // name that merely begins with one of these from matching.
  for (const std::string& warning : entity_settings_warnings(*bundled)) {
    for (const EntityType kind : kinds) {
      EXPECT_EQ(warning.find(entity_config_prefix(kind) + "."), std::string::npos) << warning;
    }
  }
  const auto items = modules::inventory::load_items_database(*bundled);
  ASSERT_TRUE(items) << items.error();
  PrefabWorld w;
  // create_entity_of_type is given no configuration, so the bundled one has to be a resource of
  // the world before the first creature is made; otherwise the creatures would come out with the
  // builders' zeros.
  w.world.insert_resource(*bundled);
  // The cocoon is left out because it has no speed, weapon, target search or culling component; it
  // is checked by itself after the loop.
  for (const EntityType kind : {EntityType::SpiderMother, EntityType::Fitosaur, EntityType::SwampMonster,
                                EntityType::SwampWorm, EntityType::Chimera, EntityType::HermitCrab, EntityType::Geist,
                                EntityType::Slime}) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_GT(w.world.get<modules::health::HealthComponent>(e)->health.value, 0.0f);
    EXPECT_GT(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    EXPECT_GT(w.world.get<modules::replication::CullingComponent>(e)->timeout, 0.0);
    // Reads the sets again from the configuration instead of from the component, with a lookup
    // into the items database, so that a failure comes back with a text to print.
    const auto drops = modules::dropset::read_drop_set_list(
        *bundled, entity_config_prefix(kind) + ".dropset.sets",
        [&](modules::inventory::ItemType item) { return modules::inventory::find_item_record_in(*items, item); });
    EXPECT_TRUE(drops && !drops->empty()) << (drops ? "no drop" : drops.error());
    const auto weapon = w.world.get<BehaviorDataComponent>(e)->weapon;
    // Without a weapon there is no record to look up, and the action is read through the record,
    // so both steps stop the test when they fail.
    ASSERT_NE(weapon, modules::inventory::kNoItem);
    const auto record = modules::inventory::find_item_record_in(*items, weapon);
    ASSERT_TRUE(record.has_value()) << "the weapon has a record";
    EXPECT_NE(record->item_action.get<modules::inventory::MeleeWeaponAction>(), nullptr);
    EXPECT_FALSE(w.world.get<TargetSearchComponent>(e)->agressive.empty());
    EXPECT_GT(w.world.get<TargetSearchComponent>(e)->vision_radius_high, 0.0f);
  }
  const auto cocoon = create_entity_of_type(EntityType::SpiderCocoon, w.world, "entities.spidercocoon");
  EXPECT_GT(w.world.get<modules::health::HealthComponent>(cocoon)->health.value, 0.0f);
  EXPECT_TRUE(w.world.get<modules::physics::PhysicsComponent>(cocoon)->is_static);
  const auto* farm = w.world.get<FarmSpawnerComponent>(cocoon);
  EXPECT_GT(farm->count, 0u);
}

// A nest breeds: the cocoon keeps its spiders coming below it, rests after
// its capacity, and makes up for one that died; the mother's death leaves her
// spiders where she fell.
TEST(SwampPrefabs, ASpiderNestBreeds) {
  // The numbers are small so that each phase shows within a few ticks: a capacity of 2 lies below
  // the count of 3, so the brood cannot be completed without one rest in between.
  PrefabWorld w(R"({"entities": {
      "spidercocoon": {"health": {"start_health": 100},
                       "spawner": {"entity_types": ["spider"], "count": 3, "timeout": 1, "capacity": 2, "cooldown": 4}},
      "spidermother": {"health": {"start_health": 300},
                       "deathspawn": {"death_entity_set": [{"chance": 101, "entities": [{"entity": "spider", "count": 2}]}]}},
      "spider": {"health": {"start_health": 50}}}})");
  // One tick is 0.5 s, so the spawn period of 1 s takes 2 ticks and the rest of 4 s takes 8.
  w.world.insert_resource(core::gameworld::Time{0.5, 0.0});
  w.world.insert_resource(core::gameworld::PerfStatistics{});
  w.world.insert_resource(modules::gameevents::EventManager{});
  w.world.insert_resource(ecs::EventChannel<modules::death::DeathEvent>{});
  modules::farm::FarmSpawnerSystem farms;
  modules::deathspawn::DeathSpawnSystem deaths;
  ecs::ensure_access<modules::farm::FarmSpawnerSystem>(w.world);
  ecs::ensure_access<modules::deathspawn::DeathSpawnSystem>(w.world);
  // Runs after the death channel has been put into the world and before any death is written to
  // it.
  deaths.setup(w.world);
  const auto cocoon = create_entity_of_type(EntityType::SpiderCocoon, w.world, "entities.spidercocoon");
  // Moved away from the origin, so that a spider's place can only come from the cocoon's current
  // position and not from a default of zero.
  w.world.get_mut<TransformComponent>(cocoon)->position.set({20.0f, 40.0f});
  // The first maintain settles what the test itself created or deleted since the last tick, before
  // the systems run. The second settles what the systems made, so the checks after a tick can read
  // the new spiders' components.
  const auto tick = [&] {
    w.world.maintain();
    farms.run(w.world);
    deaths.run(w.world);
    w.world.maintain();
  };
  // Returns a copy of the list, so a brood kept by the test does not change while the farm goes
  // on; each check has to ask anew.
  const auto brood = [&] { return w.world.get<FarmSpawnerComponent>(cocoon)->instances; };

  tick();  // the first spider at once, the second one period later
  ASSERT_EQ(brood().size(), 1u);
  const ecs::Entity first = brood()[0];
  EXPECT_EQ(w.world.get<EntityTypeComponent>(first)->kind, EntityType::Spider);
  // The spider starts half a unit lower than the cocoon's y of 40, with the same x.
  EXPECT_EQ(w.world.get<InitialPositionComponent>(first)->position, (Vec2{20.0f, 39.5f}));
  EXPECT_EQ(w.world.get<modules::health::HealthComponent>(first)->health.value, 50.0f) << "built from its section";
  // Two ticks of 0.5 s make up the period of 1 s, and the second spider uses up the capacity of 2.
  tick();
  tick();
  ASSERT_EQ(brood().size(), 2u);
  for (int i = 0; i < 6; ++i) tick();  // 3 s of its 4 s rest
  EXPECT_EQ(brood().size(), 2u) << "resting after its capacity";
  // With these four, 5 s have passed since the second spider, past the rest of 4 s, and the third
  // brings the brood to its count of 3.
  for (int i = 0; i < 4; ++i) tick();
  EXPECT_EQ(brood().size(), 3u) << "its count reached after the rest";

  w.world.delete_entity(first);
  // 20 ticks are 10 s, longer than a rest of 4 s and a period of 1 s together, so the replacement
  // is due wherever the farm stands in its cycle.
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_EQ(brood().size(), 3u) << "the dead spider's place taken again";
  const auto refilled = brood();
  // The size alone would also be 3 if the dead spider were still listed, so its handle has to be
  // gone as well.
  EXPECT_EQ(std::find(refilled.begin(), refilled.end(), first), refilled.end());

  // She is made from a section without a position and so stands at the origin, while the event
  // below says (5, 6). Spiders found at (5, 6) therefore show that the place is taken from the
  // event and not from her transform.
  const auto mother = create_entity_of_type(EntityType::SpiderMother, w.world, "entities.spidermother");
  w.world.fetch_mut<ecs::EventChannel<modules::death::DeathEvent>>().write(
      modules::death::DeathEvent{Vec2{5.0f, 6.0f}, mother, std::nullopt, false});
  tick();
  std::size_t where_she_fell = 0;
  // Goes through all entities with a kind and a transform and counts spiders at exactly that
  // point. The cocoon's own brood starts at (20, 39.5) and so does not add to the number.
  ecs::join(w.world.entities(), w.world.read<EntityTypeComponent>(), w.world.read<TransformComponent>())
      .each([&](ecs::Entity, const EntityTypeComponent& type, const TransformComponent& transform) {
        if (type.kind == EntityType::Spider && transform.position.value == Vec2{5.0f, 6.0f}) ++where_she_fell;
      });
  EXPECT_EQ(where_she_fell, 2u) << "two spiders left behind where she fell";
}

}  // namespace
}  // namespace velmoran::entities::swamp_cases
