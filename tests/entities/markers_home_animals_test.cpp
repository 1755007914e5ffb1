// The creature spawner markers, the area marker and the home animals: what an
// empty section gives each, the keys they read, the values that stop the
// start-up, and a piglet that grows up in its farm.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/argconfig/settings_reader.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/animals.h"
#include "entities/creature_kinds.h"
#include "entities/creature_trees.h"
#include "entities/factory.h"
#include "entities/markers.h"
#include "entities/settings_check.h"
#include "modules/farm/systems/farm_spawner.h"
#include "modules/grow/settings.h"
#include "modules/grow/systems/growing.h"
#include "modules/id/id_counter.h"
#include "modules/spawner/settings.h"
#include "prefab_world.h"

namespace velmoran::entities::markers_home_animals_cases {
namespace {

using modules::ai::BehaviorComponent;
using modules::grow::GrowingComponent;
using modules::spawner::SpawnerComponent;
using modules::spawner::SpawnMode;
using modules::spawner::SpawnPositionMode;
using testing::PrefabWorld;
using testing::Names;
using Levels = std::vector<std::uint32_t>;

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << json;
  return config ? *config : Config{};
}

// The message a build under `prefix` is refused with, or nothing.
std::optional<std::string> refusal(EntityType kind, std::string_view prefix, const Config& config) {
  try {
    check_prefab_settings(kind, prefix, config);
  } catch (const settings::SettingsError& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

// ---- spawner markers and the area marker ------------------------------------------------

TEST(CreatureMarkers, EveryMarkerFromAnEmptySectionHoldsItsCreaturesPresetAndDrawsNoId) {
  EXPECT_EQ(testing::bundle_component_names<SpawnerMarkerBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "SpawnerComponent"}));
  const Levels three{1, 2, 3};
  const Levels weights{75, 15, 10};
  const struct {
    EntityType kind, ty;
    double timeout;
    float radius;
    bool levels;
  } cases[] = {
      {EntityType::BatSpawner, EntityType::Bat, 300.0, 1.0f, true},
      {EntityType::SkeletonSpawner, EntityType::Skeleton, 300.0, 1.0f, true},
      {EntityType::WerewolfSpawner, EntityType::Werewolf, 300.0, 1.0f, true},
      {EntityType::BearSpawner, EntityType::Bear, 300.0, 2.0f, true},
      {EntityType::RedSpiderSpawner, EntityType::RedSpider, 300.0, 1.0f, true},
      {EntityType::WolfSpawner, EntityType::Wolf, 600.0, 1.0f, true},
      {EntityType::WhiteBearSpawner, EntityType::WhiteBear, 300.0, 2.0f, true},
      {EntityType::PenguinSpawner, EntityType::Penguin, 300.0, 1.0f, false},
      {EntityType::HedgehogSpawner, EntityType::Hedgehog, 300.0, 1.0f, false},
  };
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    modules::id::set_entity_id_counter_for_test(1000);
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(modules::id::next_entity_id(), 1001u) << "a marker draws no id";
    EXPECT_EQ(w.component_count(e), 3u);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    const auto* transform = w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform->position.value, (Vec2{0.0f, 0.0f}));
    EXPECT_TRUE(transform->position.dirty && !transform->position.is_setted);
    const SpawnerComponent& spawner = *w.world.get<SpawnerComponent>(e);
    EXPECT_EQ(spawner.ty, c.ty);
    EXPECT_EQ(spawner.timer, 0.0) << "the first creature comes at the first tick";
    EXPECT_EQ(spawner.timeout, c.timeout);
    EXPECT_EQ(spawner.radius, c.radius);
    EXPECT_EQ(spawner.mode, SpawnMode::Free);
    EXPECT_EQ(spawner.position_mode, SpawnPositionMode::FreeNotImportant);
    EXPECT_EQ(spawner.level, c.levels ? three : Levels{});
    EXPECT_EQ(spawner.level_chances, c.levels ? weights : Levels{});
    EXPECT_FALSE(spawner.instance.has_value());
  }
}

TEST(CreatureMarkers, AMarkerReadsItsSpawnerKeys) {
  PrefabWorld w(R"({"entities": {
      "wolfspawner": {"spawner": {"timeout": 120}},
      "bearspawner": {"spawner": {"position_mode": "LOCKEDNOTIMPORTANT", "mode": "sometimes"}},
      "batspawner": {"spawner": {"ty": "Wolf"}},
      "whitebearspawner": {"spawner": {"ty": "yeti", "radius": 3.5, "mode": "INVISIBLE"}},
      "penguinspawner": {"spawner": {"level": [4, 5], "level_chances": [1, 1]}}}})");
  const auto spawner_of = [&](EntityType kind) {
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    return *w.world.get<SpawnerComponent>(e);
  };
  const SpawnerComponent wolf = spawner_of(EntityType::WolfSpawner);
  EXPECT_EQ(wolf.timer, 120.0) << "one key sets the countdown and the timeout";
  EXPECT_EQ(wolf.timeout, 120.0);

  const SpawnerComponent bear = spawner_of(EntityType::BearSpawner);
  EXPECT_EQ(bear.position_mode, SpawnPositionMode::LockedNotImportant);
  EXPECT_EQ(bear.mode, SpawnMode::Free) << "no mode is called sometimes";

  const SpawnerComponent bat = spawner_of(EntityType::BatSpawner);
  EXPECT_EQ(bat.ty, EntityType::Wolf);
  EXPECT_EQ(bat.level, (Levels{1, 2, 3}));
  EXPECT_EQ(bat.level_chances, (Levels{75, 15, 10}));

  const SpawnerComponent white = spawner_of(EntityType::WhiteBearSpawner);
  EXPECT_EQ(white.ty, EntityType::WhiteBear) << "a name of no kind keeps the preset";
  EXPECT_EQ(white.radius, 3.5f);
  EXPECT_EQ(white.mode, SpawnMode::Invisible);

  const SpawnerComponent penguin = spawner_of(EntityType::PenguinSpawner);
  EXPECT_EQ(penguin.level, (Levels{4, 5}));
  EXPECT_EQ(penguin.level_chances, (Levels{1, 1}));
}

// Level lists a marker cannot draw from stop the start-up, in the settings
// and in a map object's overrides, but only for a kind that has levels.
TEST(CreatureMarkers, LevelListsNoLevelCanBeDrawnFromStopTheStartUpNamingTheKey) {
  const struct {
    const char* name;
    EntityType marker;
    const char* spawner;  // the marker's ".spawner" table
    const char* names;    // the key the refusal names, or none
  } cases[] = {
      {"all weights 0", EntityType::BatSpawner, R"({"level_chances": [0, 0, 0]})", "spawner.level_chances"},
      {"more weights than levels", EntityType::WolfSpawner, R"({"level": [2]})", "spawner.level_chances"},
      {"a kind with levels laid over a short marker", EntityType::PenguinSpawner, R"({"ty": "wolf",
           "level": [3]})", "spawner.level_chances"},
      {"levels and weights", EntityType::BearSpawner, R"({"level": [7], "level_chances": [1]})", nullptr},
      {"a kind without levels ignores them", EntityType::BatSpawner, R"({"ty": "homepig",
           "level_chances": [0]})", nullptr},
      {"a short marker without lists", EntityType::HedgehogSpawner, R"({})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string section(entity_type_name(c.marker));
    const Config settings =
        config_of(R"({"entities": {")" + section + R"(": {"spawner": )" + c.spawner + "}}}");
    const auto fault = check_entity_settings(settings);
    const Config map_object = config_of(R"({"root": {"spawner": )" + std::string(c.spawner) + "}}");
    const auto overridden = refusal(c.marker, "root", map_object);
    if (c.names == nullptr) {
      EXPECT_EQ(fault, std::nullopt);
      EXPECT_EQ(overridden, std::nullopt);
      continue;
    }
    ASSERT_TRUE(fault && overridden);
    EXPECT_NE(fault->find("entities." + section + "." + c.names), std::string::npos) << *fault;
    EXPECT_NE(overridden->find(std::string("root.") + c.names), std::string::npos) << *overridden;
    EXPECT_NE(modules::spawner::check_spawner_settings(settings, &prefab_carries_experience), std::nullopt);
  }
}

TEST(AreaMarker, AnyPrefixGivesTheKindTheDefaultTransformAndAGlobalMinimapEntry) {
  EXPECT_EQ(testing::bundle_component_names<AreaMarkerBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "MinimapComponent"}));
  PrefabWorld w(R"({"entities": {"areamarker": {"health": {"start_health": 100}, "minimap": {"global": false}}},
                    "root": {"minimap": {"global": false}, "spawner": {"ty": "wolf"}}})");
  for (std::string_view prefix : {"entities.areamarker", "root", ""}) {
    SCOPED_TRACE(prefix);
    modules::id::set_entity_id_counter_for_test(50);
    const auto e = create_entity_of_type(EntityType::AreaMarker, w.world, prefix);
    EXPECT_EQ(modules::id::next_entity_id(), 51u) << "no id drawn";
    EXPECT_EQ(w.component_count(e), 3u);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, EntityType::AreaMarker);
    EXPECT_EQ(w.world.get<TransformComponent>(e)->rotation.value, 0.0f);
    const auto& minimap = *w.world.get<modules::minimap::MinimapComponent>(e);
    EXPECT_EQ(minimap.icon, 232);
    EXPECT_TRUE(minimap.global);
    EXPECT_FALSE(minimap.night_only || minimap.hidden_from_strangers || minimap.owner_only || minimap.always_listed);
  }
}

// ---- home animals ----------------------------------------------------------------------

TEST(HomeAnimals, FromAnEmptySectionTheyAreThePigsProcedureAndTheYoungGrowIntoTheirOwnKind) {
  EXPECT_EQ(testing::bundle_component_names<FarmAnimalBundle>(), testing::kCreatureNames);
  Names young = testing::kCreatureNames;
  young.insert(young.begin() + 2, "GrowingComponent");
  EXPECT_EQ(testing::bundle_component_names<YoungAnimalBundle>(), young);

  const struct {
    EntityType kind;
    std::optional<EntityType> grows_into;
  } cases[] = {
      {EntityType::HomePig, std::nullopt},
      {EntityType::HomeChicken, std::nullopt},
      {EntityType::HomePigSmall, EntityType::HomePig},
      {EntityType::HomeChickenSmall, EntityType::HomeChicken},
  };
  PrefabWorld w;
  const auto pig = create_entity_of_type(EntityType::Pig, w.world, "entities.pig");
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(e)->id, w.world.get<modules::id::IdComponent>(pig)->id);
    EXPECT_EQ(w.world.get<BehaviorComponent>(e)->tree, fleer_tree()) << "flees and wanders";
    EXPECT_FALSE(w.world.get<BehaviorComponent>(e)->state.active());
    EXPECT_FALSE(w.world.has<modules::experience::ExperienceComponent>(e));
    EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(e)->multiplier, 1.0f);
    EXPECT_EQ(w.world.get<modules::health::HealthComponent>(e)->max_health.value, 0.0f);
    EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(e)->timeout, 0.0);
    if (c.grows_into) {
      const GrowingComponent& growing = *w.world.get<GrowingComponent>(e);
      EXPECT_EQ(growing.entity_type, *c.grows_into) << "its grown kind, not a spectator";
      EXPECT_EQ(growing.timer, 0.0);
      EXPECT_EQ(w.component_count(e), 21u);
    } else {
      EXPECT_EQ(w.component_names(e), w.component_names(pig)) << "the pig's components";
    }
  }
}

TEST(HomeAnimals, TheYoungReadWhatTheyGrowIntoAndWhenAndOnlyACreatureIsAccepted) {
  PrefabWorld w(R"({"entities": {
      "homechickensmall": {"spawner": {"entity_type": "HOMEPIG", "timeout": 600}},
      "homepigsmall": {"spawner": {"entity_type": 44, "timeout": "later"}},
      "homepig": {"spawner": {"entity_type": "wall", "timeout": 5}}}})");
  EXPECT_EQ(check_entity_settings(w.config()), std::nullopt) << "a grown animal reads no spawner key";
  const auto growing_of = [&](EntityType kind) {
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    return *w.world.get<GrowingComponent>(e);
  };
  const GrowingComponent chick = growing_of(EntityType::HomeChickenSmall);
  EXPECT_EQ(chick.entity_type, EntityType::HomePig) << "a kind name in any case";
  EXPECT_EQ(chick.timer, 600.0);
  const GrowingComponent piglet = growing_of(EntityType::HomePigSmall);
  EXPECT_EQ(piglet.entity_type, EntityType::HomePig) << "a number is no kind name";
  EXPECT_EQ(piglet.timer, 0.0);

  // A name of no kind, or a kind that is no creature, stops the start-up
  // naming the key, in the settings and in a map object's overrides.
  for (const char* name : {"griffin", "spectator", "woodwall", "mercenary"}) {
    SCOPED_TRACE(name);
    const std::string spawner = std::string(R"({"entity_type": ")") + name + R"("})";
    const auto fault =
        check_entity_settings(config_of(R"({"entities": {"homepigsmall": {"spawner": )" + spawner + "}}}"));
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("entities.homepigsmall.spawner.entity_type"), std::string::npos) << *fault;
    EXPECT_NE(modules::grow::check_growing_settings(
                  config_of(R"({"entities": {"homechickensmall": {"spawner": )" + spawner + "}}}")),
              std::nullopt);
    const auto overridden =
        refusal(EntityType::HomeChickenSmall, "root", config_of(R"({"root": {"spawner": )" + spawner + "}}"));
    ASSERT_TRUE(overridden);
    EXPECT_NE(overridden->find("root.spawner.entity_type"), std::string::npos) << *overridden;
  }
}

// The list of creature kinds holds exactly the kinds built around a
// behaviour tree.
TEST(HomeAnimals, EveryCreatureKindRunsABehaviourTree) {
  PrefabWorld w;
  for (const EntityType kind : kCreatureKinds) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_TRUE(w.world.has<BehaviorComponent>(e));
  }
  for (const EntityType kind : {EntityType::Spectator, EntityType::Player, EntityType::WoodWall,
                                EntityType::PigSpawner, EntityType::Farm}) {
    EXPECT_FALSE(is_creature_kind(kind)) << entity_type_name(kind);
  }
}

// A farm breeds a piglet; 600 s after it was made it grows, where it stands
// then, into a pig that the farm counts in its place, once.
TEST(HomeAnimals, APigletGrowsInPlaceAfterItsTimeAndItsFarmCountsThePigOnce) {
  PrefabWorld w(R"({"entities": {
      "farm": {"spawner": {"entity_types": ["homepigsmall"], "count": 1, "timeout": 1}},
      "homepigsmall": {"spawner": {"timeout": 600}}}})");
  w.world.insert_resource(core::gameworld::Time{0.5, 0.0});
  w.world.insert_resource(core::gameworld::PerfStatistics{});
  modules::farm::FarmSpawnerSystem farms;
  modules::grow::GrowingSystem growing;
  ecs::ensure_access<modules::farm::FarmSpawnerSystem>(w.world);
  ecs::ensure_access<modules::grow::GrowingSystem>(w.world);
  const auto farm = create_entity_of_type(EntityType::Farm, w.world, "entities.farm");
  w.world.get_mut<TransformComponent>(farm)->position.set({30.0f, 30.0f});
  const auto tick = [&] {
    w.world.maintain();
    growing.run(w.world);
    farms.run(w.world);
    w.world.maintain();
  };
  const auto listed = [&] { return w.world.get<modules::farm::FarmSpawnerComponent>(farm)->instances; };

  tick();  // the farm's first animal comes at once
  ASSERT_EQ(listed().size(), 1u);
  const ecs::Entity piglet = listed()[0];
  ASSERT_EQ(w.world.get<EntityTypeComponent>(piglet)->kind, EntityType::HomePigSmall);
  EXPECT_EQ(w.world.get<InitialPositionComponent>(piglet)->position, (Vec2{30.0f, 29.5f}));
  w.world.get_mut<TransformComponent>(piglet)->position.set({33.0f, 27.0f});
  w.world.get_mut<TransformComponent>(piglet)->rotation.set(0.75f);

  for (int ticks = 1; ticks < 1200; ++ticks) tick();  // 599.5 s
  ASSERT_TRUE(w.world.is_alive(piglet)) << "not yet 600 s old";
  tick();
  EXPECT_FALSE(w.world.is_alive(piglet));
  ASSERT_EQ(listed().size(), 1u);
  const ecs::Entity pig = listed()[0];
  ASSERT_TRUE(w.world.is_alive(pig));
  EXPECT_EQ(w.world.get<EntityTypeComponent>(pig)->kind, EntityType::HomePig);
  const auto& transform = *w.world.get<TransformComponent>(pig);
  EXPECT_EQ(transform.position.value, (Vec2{33.0f, 27.0f}));
  EXPECT_EQ(transform.rotation.value, 0.75f);
  EXPECT_TRUE(transform.position.dirty && transform.position.is_setted);
  EXPECT_EQ(w.world.get<InitialPositionComponent>(pig)->position, (Vec2{33.0f, 27.0f})) << "its new home";
  EXPECT_FALSE(w.world.has<GrowingComponent>(pig));

  // The grown pig fills the farm and stays what it is.
  for (int ticks = 0; ticks < 20; ++ticks) tick();
  EXPECT_EQ(listed(), (std::vector<ecs::Entity>{pig}));
  EXPECT_TRUE(w.world.is_alive(pig));
}

TEST(HomeAnimals, TheBundledSectionsGiveLivingWanderersThatGrowUpInTenMinutes) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  PrefabWorld w;
  w.world.insert_resource(*bundled);
  for (const EntityType kind : {EntityType::HomePig, EntityType::HomeChicken, EntityType::HomePigSmall,
                                EntityType::HomeChickenSmall}) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_GT(w.world.get<modules::health::HealthComponent>(e)->health.value, 0.0f);
    EXPECT_GT(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    EXPECT_EQ(w.world.get<modules::ai::TargetSearchComponent>(e)->scary, std::vector<EntityType>{EntityType::Player});
    EXPECT_GT(w.world.get<modules::ai::BehaviorDataComponent>(e)->free_state_point_choose_distance, 0.0f);
    if (const auto* growing = w.world.get<GrowingComponent>(e)) { EXPECT_EQ(growing->timer, 600.0); }
  }
  EXPECT_EQ(w.world.get<GrowingComponent>(create_entity_of_type(EntityType::HomeChickenSmall, w.world,
                                                                "entities.homechickensmall"))
                ->entity_type,
            EntityType::HomeChicken);
  for (const EntityType marker : {EntityType::BatSpawner, EntityType::WolfSpawner, EntityType::HedgehogSpawner}) {
    const auto e = create_entity_of_type(marker, w.world, entity_config_prefix(marker));
    EXPECT_EQ(w.world.get<SpawnerComponent>(e)->position_mode, SpawnPositionMode::FreeNotImportant);
  }
}

}  // namespace
}  // namespace velmoran::entities::markers_home_animals_cases
