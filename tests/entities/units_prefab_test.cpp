// The AI units: their components in order, what an empty section gives
// them, the settings they read, the one tree they share, the bundled units,
// the druid hat's wolves made through the factory, and a guard that only its
// owner switches.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "entities/factory.h"
#include "entities/settings_check.h"
#include "entities/unit_tree.h"
#include "entities/units.h"
#include "core/ecs/join.h"
#include "core/ecs/system.h"
#include "modules/deathspawn/spawn.h"
#include "modules/experience/settings.h"
#include "modules/id/entity_table.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/interact/systems/interact_switch_unit.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/spatial/resources.h"
#include "prefab_world.h"

namespace velmoran::entities::units_prefab_cases {
namespace {

using modules::ai::TargetSearchComponent;
using modules::ai_unit::UnitBehaviorComponent;
using modules::ai_unit::UnitBehaviorDataComponent;
using testing::PrefabWorld;
using testing::Names;
using testing::names_with_after;

// The twenty-three components every unit carries, in insertion order.
const Names kUnit = {"BuffComponent",          "EntityTypeComponent",       "VelocityComponent",
                     "IdComponent",            "InitialPositionComponent",  "TransformComponent",
                     "PhysicsComponent",       "InputComponent",            "CharacterComponent",
                     "SpeedComponent",         "HealthComponent",           "PathAgent",
                     "PathInput",              "UnitBehaviorComponent",     "UnitBehaviorDataComponent",
                     "TargetSearchComponent",  "DamageReceiverComponent",   "ExperienceComponent",
                     "MinimapComponent",       "ParentComponent",           "RegenerationComponent",
                     "TagsComponent",          "PhysicsSyncTransformMarker"};

TEST(UnitPrefabs, BundlesInsertTheirComponentsInOrder) {
  // names_with_after returns a copy of the list with the extra names placed directly after the
  // named component, so these lists are built up in steps, each from an earlier one.
  const Names mercenary = names_with_after(kUnit, "BuffComponent", {"PredictedTransformComponent"});
  const Names guard = names_with_after(mercenary, "UnitBehaviorDataComponent", {"InteractComponent"});
  const Names archer = names_with_after(mercenary, "TagsComponent", {"PlatformInstigatorComponent"});
  // Built from the guard list, so it holds the guard's InteractComponent as well as the archer's
  // PlatformInstigatorComponent.
  const Names guard_archer = names_with_after(guard, "TagsComponent", {"PlatformInstigatorComponent"});
  EXPECT_EQ(testing::bundle_component_names<MercenarySet::Bundle>(), mercenary);
  EXPECT_EQ(testing::bundle_component_names<GuardSet::Bundle>(), guard);
  EXPECT_EQ(testing::bundle_component_names<ArcherSet::Bundle>(), archer);
  EXPECT_EQ(testing::bundle_component_names<GuardArcherSet::Bundle>(), guard_archer);
  // The two shadows carry the same components but in a different order: the damage pair follows
  // TransformComponent in the first and IdComponent in the second. The lists cannot be merged into
  // one.
  EXPECT_EQ(testing::bundle_component_names<Shadow1UnitSet::Bundle>(),
            names_with_after(kUnit, "TransformComponent", {"DayDamageComponent", "LightDamageComponent"}));
  EXPECT_EQ(testing::bundle_component_names<Shadow2UnitSet::Bundle>(),
            names_with_after(kUnit, "IdComponent", {"DayDamageComponent", "LightDamageComponent"}));
  EXPECT_EQ(testing::bundle_component_names<WolfUnitSet::Bundle>(),
            names_with_after(kUnit, "TransformComponent", {"DayDamageComponent", "DropSetComponent"}));
  // The wall breaker is a guard archer with a shield, which makes 27 names: the 23 shared ones
  // plus prediction, shield, interaction and platform.
  EXPECT_EQ(testing::bundle_component_names<WallBreakerSet::Bundle>(),
            names_with_after(guard_archer, "PredictedTransformComponent", {"BuiltInShieldComponent"}));
}

// Every unit from an empty section: the builder's values everywhere, the
// shared tree, the kind's post, its extras.
TEST(UnitPrefabs, EveryUnitFromAnEmptySectionHoldsTheBuildersValues) {
  struct Case {
    EntityType kind;
    std::size_t components;
    // Except for keeps_post, which is a value inside the behaviour component, each true flag
    // stands for one component on top of the shared 23. The guard has predicted and interact, so
    // 23 + 2 = 25. A new extra component needs both its flag and the count changed.
    bool keeps_post, predicted, interact, platform, shield, day, light, drops;
  } cases[] = {
      {EntityType::Mercenary, 24, false, true, false, false, false, false, false, false},
      {EntityType::Guard, 25, true, true, true, false, false, false, false, false},
      {EntityType::Archer, 25, false, true, false, true, false, false, false, false},
      {EntityType::GuardArcher, 26, true, true, true, true, false, false, false, false},
      {EntityType::Shadow1Unit, 25, false, false, false, false, false, true, true, false},
      {EntityType::Shadow2Unit, 25, false, false, false, false, false, true, true, false},
      {EntityType::WolfUnit, 25, false, false, false, false, false, true, false, true},
      {EntityType::WallBreaker, 27, true, true, true, true, true, false, false, false},
  };
  // One world serves every kind, so a unit is also built while the earlier ones are still there.
  PrefabWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.component_count(e), c.components);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(e)->id, 0u);

    const auto* behavior = w.world.get<UnitBehaviorComponent>(e);
    // Compares pointers: the units have to refer to the same tree object and not to equal copies.
    // What a unit is doing is kept in its own state field, checked on the next line, so sharing
    // the tree does not mix units up.
    EXPECT_EQ(behavior->tree, unit_tree()) << "the one shared tree";
    EXPECT_FALSE(behavior->state.active());
    // True for the guard, the guard archer and the wall breaker, which are also the kinds with an
    // InteractComponent: a unit with a post is one whose owner can switch it.
    EXPECT_EQ(behavior->hold_position, c.keeps_post);
    const auto* data = w.world.get<UnitBehaviorDataComponent>(e);
    // With no weapon key the item is kNoItem and no action is attached. Code that uses
    // weapon_action has to allow for null.
    EXPECT_EQ(data->weapon, modules::inventory::kNoItem);
    EXPECT_EQ(data->weapon_action, nullptr);
    EXPECT_EQ(data->soft_distance_limit, 0.0f);
    EXPECT_EQ(data->distance_limit, 0.0f);
    EXPECT_EQ(data->hard_distance_limit, 0.0f);
    EXPECT_FALSE(data->allow_attack_many || data->always_look_on_target);
    EXPECT_EQ(data->attack_pre_timer, 0.0);
    const auto* search = w.world.get<TargetSearchComponent>(e);
    // All the lists are empty, so a unit without settings has no kind or tag to attack, fear or
    // ignore.
    EXPECT_TRUE(search->priorities.empty() && search->agressive.empty() && search->agressive_tags.empty() &&
                search->scary.empty() && search->ignore.empty());
    EXPECT_EQ(search->vision_radius_high, 0.0f);
    EXPECT_FALSE(search->target.has_value());

    EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    // The multiplier starts at one, the neutral value, while the speed itself stays zero until the
    // section gives one.
    EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->multiplier, 1.0f);
    const auto* health = w.world.get<modules::health::HealthComponent>(e);
    EXPECT_EQ(health->max_health.value, 0.0f);
    // Dirty but not is_setted is the state of a field that was built and not assigned since; the
    // value goes out with the first update.
    EXPECT_TRUE(health->health.dirty && !health->health.is_setted);
    const auto* agent = w.world.get<modules::pathfinding::PathAgent>(e);
    // The target is a variant, and an idle agent holds the NoTarget alternative instead of a null
    // value.
    EXPECT_TRUE(std::holds_alternative<modules::pathfinding::NoTarget>(agent->target)) << "idle";
    EXPECT_EQ(agent->repath_interval, 1.0);
    EXPECT_EQ(agent->path_state, modules::pathfinding::PathState::NotSearched);
    const auto* experience = w.world.get<modules::experience::ExperienceComponent>(e);
    EXPECT_EQ(experience->level.value, 1);
    // This is the builder's value for level one. It is not what a unit gets when a level is
    // assigned to it: the druid hat's wolf at level one needs 230.
    EXPECT_EQ(experience->next_level_exp, 50);
    EXPECT_EQ(experience->conf_level_max, 30);
    EXPECT_TRUE(experience->level.dirty && !experience->level.is_setted);
    EXPECT_TRUE(w.world.get<modules::hierarchy::ParentComponent>(e)->children.empty());
    EXPECT_TRUE(w.world.get<modules::damage::DamageReceiverComponent>(e)->takes_damage);
    EXPECT_TRUE(w.world.get<modules::buff::BuffComponent>(e)->replicated_buffs.dirty);

    const auto* minimap = w.world.get<modules::minimap::MinimapComponent>(e);
    EXPECT_EQ(minimap->icon, 20) << "every unit shows as a mercenary";
    EXPECT_FALSE(minimap->global || minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                 minimap->always_listed);

    // Presence is compared with the flag in both directions, so a component that turns up on the
    // wrong kind fails just like one that is missing.
    EXPECT_EQ(w.world.has<modules::physics::PredictedTransformComponent>(e), c.predicted);
    EXPECT_EQ(w.world.has<modules::environment::PlatformInstigatorComponent>(e), c.platform);
    EXPECT_EQ(w.world.has<modules::interaction::InteractComponent>(e), c.interact);
    // The component is absent on the other kinds, so get would return null and its fields may be
    // read only under this condition.
    if (c.interact) {
      const auto* interact = w.world.get<modules::interaction::InteractComponent>(e);
      EXPECT_EQ(interact->enabled, 1);
      // Owner access and the UnitState kind are what the guard switch test at the end depends on:
      // the first limits who is offered the unit, the second matches the request sent there.
      EXPECT_EQ(interact->access, modules::interaction::InteractAccess::Owner);
      EXPECT_EQ(interact->kind, modules::interaction::InteractKind::UnitState);
      EXPECT_EQ(interact->extra, 0);
    }
    EXPECT_EQ(w.world.has<modules::damage::BuiltInShieldComponent>(e), c.shield);
    if (c.shield) {
      // Without a shield key the item is Sword. The next test names another item in the section
      // and expects it to replace this one.
      EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(e)->item, modules::inventory::item::Sword);
    }
    EXPECT_EQ(w.world.has<modules::environment::DayDamageComponent>(e), c.day);
    if (c.day) {
      EXPECT_EQ(w.world.get<modules::environment::DayDamageComponent>(e)->timeout, 0.0);
    }
    EXPECT_EQ(w.world.has<modules::environment::LightDamageComponent>(e), c.light);
    EXPECT_EQ(w.world.has<modules::dropset::DropSetComponent>(e), c.drops);
    if (c.drops) {
      EXPECT_TRUE(w.world.get<modules::dropset::DropSetComponent>(e)->sets.empty());
    }
  }
}

// Each reader fills its own fields; a second unit from the same section
// differs only in its id.
TEST(UnitPrefabs, AUnitReadsItsSectionKeyByKey) {
  // The sections give only some of the keys, so the test also sees neighbouring fields keep their
  // defaults. Their names have to match the prefixes passed to the factory below.
  PrefabWorld w(R"({"entities": {
      "guardarcher": {"speed": {"speed": 4}, "health": {"start_health": 150},
        "behavior": {"weapon": "bow", "soft_distance_limit": 2, "distance_limit": 1, "hard_distance_limit": 12,
                     "always_look_on_target": true, "agressive": ["player"], "priorities": ["monster:10"],
                     "vision_radius_low": 10},
        "exp": {"kill": 25, "level_max": 10}, "tags": ["units"], "damage_receiver": {"types": ["power"]}},
      "wolfunit": {"dropset": {"experience": 7, "rate_limited": true},
                   "day_damage": {"damage": 0.1, "timeout": 2}},
      "shadow1unit": {"light_damage": {"damage": 0.2, "timeout": 3}},
      "wallbreaker": {"shield": {"item": "wallbreakershield"}}}})");
  const auto archer = create_entity_of_type(EntityType::GuardArcher, w.world, "entities.guardarcher");
  // Built from the same section as the first, to show that reading it does not use it up and that
  // nothing but the id is unique to a unit.
  const auto twin = create_entity_of_type(EntityType::GuardArcher, w.world, "entities.guardarcher");
  const auto* data = w.world.get<UnitBehaviorDataComponent>(archer);
  EXPECT_EQ(data->weapon, modules::inventory::item::Bow);
  // The three limits get different numbers, 2, 1 and 12, so a reader that mixed up two of the keys
  // would be caught.
  EXPECT_EQ(data->soft_distance_limit, 2.0f);
  EXPECT_EQ(data->distance_limit, 1.0f);
  EXPECT_EQ(data->hard_distance_limit, 12.0f);
  EXPECT_TRUE(data->always_look_on_target);
  // This key is not in the section, so it has to stay false although always_look_on_target beside
  // it was turned on.
  EXPECT_FALSE(data->allow_attack_many);
  const auto* search = w.world.get<TargetSearchComponent>(archer);
  EXPECT_EQ(search->agressive, std::vector<EntityType>{EntityType::Player});
  ASSERT_EQ(search->priorities.size(), 1u);
  // The entry "monster:10" is split at the colon into a name and a number; the number becomes the
  // second member of the pair.
  EXPECT_EQ(search->priorities[0].second, 10);
  EXPECT_EQ(search->vision_radius_low, 10.0f);
  EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(archer)->speed, 4.0f);
  EXPECT_EQ(w.world.get<modules::health::HealthComponent>(archer)->health.value, 150.0f);
  const auto* experience = w.world.get<modules::experience::ExperienceComponent>(archer);
  EXPECT_EQ(experience->exp_kill, 25u);
  EXPECT_EQ(experience->conf_level_max, 10);
  // One key feeds two components: start_health 150 becomes the health value and also the starting
  // health that the experience component keeps.
  EXPECT_EQ(experience->conf_start_health, 150.0f) << "read from the health key too";
  const auto* receiver = w.world.get<modules::damage::DamageReceiverComponent>(archer);
  // Naming "power" alone replaces the default, so ordinary damage is turned off and not merely
  // joined by power damage.
  EXPECT_FALSE(receiver->takes_damage);
  EXPECT_TRUE(receiver->takes_power);

  EXPECT_NE(w.world.get<modules::id::IdComponent>(archer)->id, w.world.get<modules::id::IdComponent>(twin)->id);
  // Both units point to the one shared tree, while the limits and lists compared next are values
  // of their own read from the same text.
  EXPECT_EQ(w.world.get<UnitBehaviorComponent>(twin)->tree, w.world.get<UnitBehaviorComponent>(archer)->tree);
  EXPECT_EQ(w.world.get<UnitBehaviorDataComponent>(twin)->hard_distance_limit, 12.0f);
  EXPECT_EQ(w.world.get<TargetSearchComponent>(twin)->agressive, search->agressive);

  const auto wolf = create_entity_of_type(EntityType::WolfUnit, w.world, "entities.wolfunit");
  const auto* drops = w.world.get<modules::dropset::DropSetComponent>(wolf);
  EXPECT_EQ(drops->experience, 7);
  EXPECT_TRUE(drops->rate_limited);
  const auto* day = w.world.get<modules::environment::DayDamageComponent>(wolf);
  // 0.1 has no exact binary form, so this allows for rounding, unlike the whole numbers around it.
  EXPECT_FLOAT_EQ(day->damage, 0.1f);
  EXPECT_EQ(day->timeout, 2.0);
  // The timeout of 2 fills both the setting and the running countdown, so a new wolf starts with
  // the full wait ahead of it and not with a countdown of zero.
  EXPECT_EQ(day->time_left, 2.0);
  const auto shadow = create_entity_of_type(EntityType::Shadow1Unit, w.world, "entities.shadow1unit");
  const auto* light = w.world.get<modules::environment::LightDamageComponent>(shadow);
  EXPECT_FLOAT_EQ(light->damage, 0.2f);
  // The light damage starts its timer from its timeout in the same way, here at 3.
  EXPECT_EQ(light->timer, 3.0);
  // The section's "wallbreakershield" takes the place of the Sword that an empty section gives.
  const auto breaker = create_entity_of_type(EntityType::WallBreaker, w.world, "entities.wallbreaker");
  EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(breaker)->item,
            modules::inventory::item::WallBreakerShield);
}

// A name that names no kind or tag in a unit's lists stops the start-up,
// naming the key; the same section with good names passes.
TEST(UnitPrefabs, AnUnknownNameInAUnitsListsStopsTheStartUp) {
  // An empty key means the section has to pass. The last case is there so that a check which
  // refused everything would fail. In priorities "monster" alone is refused while "monster:3" is
  // accepted, so an entry there needs its number.
  const struct {
    const char* settings;
    std::optional<std::string> key;
  } cases[] = {
      {R"({"entities": {"guard": {"behavior": {"agressive": ["dragon"]}}}})", "entities.guard.behavior.agressive"},
      {R"({"entities": {"wolfunit": {"behavior": {"priorities": ["monster"]}}}})",
       "entities.wolfunit.behavior.priorities"},
      {R"({"entities": {"mercenary": {"tags": ["mercenaries"]}}})", "entities.mercenary.tags"},
      {R"({"entities": {"guard": {"behavior": {"agressive": ["player"], "priorities": ["monster:3"]}}}})",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    const auto config = Config::from_json_text(c.settings);
    ASSERT_TRUE(config);
    const auto error = check_entity_settings(*config);
    // Presence is compared first and stops the test on a mismatch, so the search below is reached
    // with an error in hand whenever a key is expected.
    ASSERT_EQ(error.has_value(), c.key.has_value()) << error.value_or("");
    if (c.key) {
      // Looks for the key inside the message, which leaves its wording free to change as long as
      // it still names the full path.
      EXPECT_NE(error->find(*c.key), std::string::npos) << *error;
    }
  }
}

// The bundled sections make units that fight: health, speed, limits that
// hold (soft within hard), a weapon of the bundled items and something to
// fight.
TEST(UnitPrefabs, TheBundledUnitsFightWithWeaponsOfTheItems) {
  // Relative to the working directory, so the test has to be run from a directory that has
  // settings beside it.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  // The items are loaded from the same configuration as the units, so a weapon named in a unit's
  // section is looked up among the items it ships with.
  const auto items = modules::inventory::load_items_database(*bundled);
  ASSERT_TRUE(items) << items.error();
  PrefabWorld w;
  // Has to happen before any unit is made: the factory reads its sections from the world, which
  // was built without the bundled ones.
  w.world.insert_resource(*bundled);
  const EntityType units[] = {EntityType::Mercenary,   EntityType::Guard,       EntityType::Archer,
                              EntityType::GuardArcher, EntityType::Shadow1Unit, EntityType::Shadow2Unit,
                              EntityType::WolfUnit,    EntityType::WallBreaker};
  for (const EntityType kind : units) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_GT(w.world.get<modules::health::HealthComponent>(e)->health.value, 0.0f);
    EXPECT_GT(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    const auto* data = w.world.get<UnitBehaviorDataComponent>(e);
    // Looks the weapon up as a record, which catches a unit whose section has no weapon or names
    // one that the items do not contain.
    const auto record = modules::inventory::find_item_record_in(*items, data->weapon);
    ASSERT_TRUE(record.has_value()) << "a weapon of the items";
    // Each get gives null when the action is of another type, so one pointer that is not null is
    // enough: a unit may fight close up or at range.
    EXPECT_TRUE(record->item_action.get<modules::inventory::MeleeWeaponAction>() != nullptr ||
                record->item_action.get<modules::inventory::RangedWeaponAction>() != nullptr);
    EXPECT_GT(data->distance_limit, 0.0f) << "the walk home ends";
    // Strictly less: with equal limits there would be no distance at which the soft limit applies
    // and the hard one does not yet.
    EXPECT_LT(data->soft_distance_limit, data->hard_distance_limit);
    const auto* search = w.world.get<TargetSearchComponent>(e);
    // Either list will do, since a unit may pick its enemies by kind or by tag. It fails only when
    // both are empty.
    EXPECT_FALSE(search->agressive.empty() && search->agressive_tags.empty());
    EXPECT_GT(search->vision_radius_low, 0.0f);
  }
}

// The druid hat's wolf, made through the factory at the next maintenance:
// placed where the victim fell, guarding nothing (it follows the wearer),
// at half the wearer's level with the experience that level needs.
TEST(DruidWolves, AWolfTakesHalfTheWearersLevelAndItsNextLevelsExperience) {
  const struct {
    std::int32_t wearer, level, next;
  } cases[] = {{1, 1, 230}, {2, 1, 230}, {3, 1, 230}, {7, 3, 490}};
  // Half is taken in whole numbers and never falls below one: a wearer at level 7 gives 3, at
  // level 3 gives 1, and at level 1 the half would be 0 but the wolf still gets 1. The experience
  // follows the wolf's level, so the first three cases share 230.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wearer);
    PrefabWorld w;
    const ecs::Entity wearer = w.world.create_entity();
    auto experience = modules::experience::default_level_formulas();
    // Written straight into the value, because the wearer's own update flags play no part in this
    // test.
    experience.level.value = c.wearer;
    w.world.insert(wearer, std::move(experience));
    w.world.insert(wearer, modules::id::IdComponent{9001});
    const Vec2 fell{12.0f, -3.0f};
    // The wolf's level is worked out here, when the call is made, and passed in as a number. A
    // change to the wearer's level between this call and the maintenance would not reach the wolf.
    modules::deathspawn::spawn_child_entity_at(w.world, EntityType::WolfUnit, fell, wearer, 9001,
                                               modules::deathspawn::owned_unit_level(w.world, wearer));
    // The wolf is put together at this point, so looking for it any earlier would find nothing.
    w.world.maintain();
    // The wolf is found by its kind. The wearer has no EntityTypeComponent, and each case has a
    // fresh world, so there is a single candidate.
    std::optional<ecs::Entity> wolf;
    ecs::join(w.world.entities(), w.world.read<EntityTypeComponent>())
        .each([&](ecs::Entity e, const EntityTypeComponent& type) {
          if (type.kind == EntityType::WolfUnit) wolf = e;
        });
    ASSERT_TRUE(wolf);
    const auto* level = w.world.get<modules::experience::ExperienceComponent>(*wolf);
    EXPECT_EQ(level->level.value, c.level);
    // Here is_setted is true, unlike on a unit straight from the builder: the level was assigned
    // after the build, and it is still waiting to be sent.
    EXPECT_TRUE(level->level.dirty && level->level.is_setted);
    EXPECT_EQ(level->next_level_exp, c.next);
    EXPECT_EQ(w.world.get<TransformComponent>(*wolf)->position.value, fell);
    // The post has to be set along with the position. Otherwise the wolf would stand where the
    // victim fell while its starting place was somewhere else.
    EXPECT_EQ(w.world.get<InitialPositionComponent>(*wolf)->position, fell);
    const auto* link = w.world.get<modules::hierarchy::ChildComponent>(*wolf);
    // Stops the test when the wolf has no parent link, since the next lines read through the
    // pointer.
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->parent, wearer);
    // The link keeps the parent twice, as an entity handle for use inside the world and as the id
    // that was passed in.
    EXPECT_EQ(link->parent_id.value, 9001u);
    EXPECT_FALSE(w.world.get<UnitBehaviorComponent>(*wolf)->hold_position) << "it follows the wearer";
  }
}

// A guard is offered only to the player who is its parent: a stranger beside
// it is offered nothing, so only the owner's request reaches the switch,
// which makes the guard follow and moves its post to where it stands.
TEST(GuardSwitch, OnlyTheOwnerIsOfferedTheGuardAndSwitchesIt) {
  PrefabWorld w(R"({"entities": {"guard": {"health": {"start_health": 100}}}})");
  // Both systems are run by hand further down, so the world is prepared for what they access
  // before the test starts to fill it.
  ecs::ensure_access<modules::interact::InteractSearchSystem>(w.world);
  ecs::ensure_access<modules::interact::SwitchAIUnitStateSystem>(w.world);
  w.world.insert_resource(modules::spatial::make_game_spatial_hash());
  std::uint64_t next_id = 5000;
  // Gives an entity its id in both places that need it, the component on the entity and the table
  // that leads from id back to entity. The counter goes up before use, so the first id is 5001.
  const auto with_id = [&](ecs::Entity e) {
    w.world.insert(e, modules::id::IdComponent{++next_id});
    modules::id::register_in_entity_table(w.world.fetch_mut<modules::id::EntityTable>(), next_id, e);
    return next_id;
  };
  // Builds a player from just the parts the search works with, not through the factory, so no
  // player section is needed in the settings.
  const auto player = [&](Vec2 at) {
    const ecs::Entity e = w.world.create_entity();
    with_id(e);
    w.world.insert(e, TransformComponent(at, 0.0f));
    modules::health::HealthComponent hp;
    hp.health.value = 100.0f;
    w.world.insert(e, hp);
    w.world.insert(e, modules::interaction::InteractSearchComponent{});
    w.world.insert(e, modules::network::NetworkComponent{});
    return e;
  };
  const ecs::Entity owner = player({30.0f, 30.0f});
  // The guard stands at x = 31, halfway between the owner at 30 and the stranger at 32. Both are
  // one unit away, well within the search radius of 2.5, so distance cannot be the reason the
  // stranger gets nothing.
  const ecs::Entity stranger = player({32.0f, 30.0f});
  const auto guard = create_entity_of_type(EntityType::Guard, w.world, "entities.guard");
  const Vec2 stands{31.0f, 30.0f};
  w.world.get_mut<TransformComponent>(guard)->position.set(stands);
  // The post starts well away from where the guard stands, so that the last check can see it move.
  w.world.get_mut<InitialPositionComponent>(guard)->position = {40.0f, 40.0f};
  // The factory gave the guard its own id, so with_id is not used here; that would replace the id.
  // Only the table entry is added.
  modules::id::register_in_entity_table(w.world.fetch_mut<modules::id::EntityTable>(),
                                        w.world.get<modules::id::IdComponent>(guard)->id, guard);
  // This link is what makes the first player the owner. The parent's id is left at its default and
  // the entity handle alone is given.
  w.world.insert(guard, modules::hierarchy::ChildComponent{owner, {}});
  // The hash is filled by hand, with the same position as the transform. The two have to agree, or
  // the search would look for the guard in the wrong place.
  w.world.fetch_mut<modules::spatial::SpatialHash>().insert(guard, stands);

  modules::interact::InteractSearchSystem search(2.5f);
  modules::interact::SwitchAIUnitStateSystem switches;
  // Setup comes before the request is written below, so the system is ready to receive it when it
  // runs.
  switches.setup(w.world);
  w.world.maintain();
  search.run(w.world);
  // Reads the component afresh on each call. The offer is an optional id, empty when the player is
  // offered nothing.
  const auto offered = [&](ecs::Entity who) {
    return w.world.get<modules::interaction::InteractSearchComponent>(who)->current_target.value;
  };
  EXPECT_EQ(offered(owner), w.world.get<modules::id::IdComponent>(guard)->id);
  EXPECT_FALSE(offered(stranger).has_value()) << "a stranger is never offered the guard";

  // The request is written straight to the channel, in place of one sent by a player, with the
  // owner as the one who asks and the guard as the target. The kind has to be UnitState, the same
  // as on the guard's InteractComponent.
  w.world.fetch_mut<ecs::EventChannel<modules::interaction::InteractRequestEvent>>().write(
      {owner, guard, modules::interaction::InteractKind::UnitState});
  switches.run(w.world);
  // A guard is built with hold_position true, so false here means the switch really ran.
  EXPECT_FALSE(w.world.get<UnitBehaviorComponent>(guard)->hold_position) << "it follows its owner now";
  // The post has moved from (40, 40) to the guard's own position at (31, 30), taken at the time of
  // the switch.
  EXPECT_EQ(w.world.get<InitialPositionComponent>(guard)->position, stands);
}

}  // namespace
}  // namespace velmoran::entities::units_prefab_cases
