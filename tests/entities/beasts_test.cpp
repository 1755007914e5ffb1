// The winter, wild and forest creatures and their markers: their components
// in order, what an empty section gives them, their trees, the keys they
// read, the bundled sections, and the marker settings that stop the start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/argconfig/settings_reader.h"
#include "entities/beasts.h"
#include "entities/creature_kinds.h"
#include "entities/factory.h"
#include "entities/markers.h"
#include "entities/settings_check.h"
#include "modules/id/id_counter.h"
#include "modules/inventory/items_database.h"
#include "modules/spawner/defaults.h"
#include "prefab_world.h"
#include "tree_shape.h"

namespace velmoran::entities::beasts_cases {
namespace {

namespace bt = core::behavior_tree;
using modules::ai::BehaviorComponent;
using modules::ai::BehaviorDataComponent;
using modules::ai::TargetSearchComponent;
using modules::collisiondamage::CollisionDamageComponent;
using modules::spawner::SpawnerComponent;
using modules::spawner::SpawnMode;
using modules::spawner::SpawnPositionMode;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;
using Levels = std::vector<std::uint32_t>;

// The nineteen components every creature here carries, in the order of the
// winter and wild kinds.
const Names kBase = {"EntityTypeComponent",   "VelocityComponent",       "IdComponent",
                     "InitialPositionComponent", "TransformComponent",   "PhysicsComponent",
                     "InputComponent",        "CharacterComponent",      "SpeedComponent",
                     "HealthComponent",       "BehaviorComponent",       "BehaviorDataComponent",
                     "TargetSearchComponent", "DamageReceiverComponent", "DropSetComponent",
                     "RegenerationComponent", "TagsComponent",           "PhysicsSyncTransformMarker",
                     "CullingComponent"};

Names with(Names names, std::string_view before, const Names& added) {
  auto at = std::find(names.begin(), names.end(), before);
  names.insert(at, added.begin(), added.end());
  return names;
}

Config config_of(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config.has_value()) << json;
  return config ? *config : Config{};
}

TEST(Beasts, BundlesInsertTheirComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<SnowmanBundle>(), with(kBase, "EntityTypeComponent",
                                                                   {"ExperienceComponent"}));
  EXPECT_EQ(testing::bundle_component_names<SantaBundle>(),
            with(with(kBase, "EntityTypeComponent", {"BuiltInShieldComponent", "BuffComponent"}), "TagsComponent",
                 {"MinimapComponent"}));
  EXPECT_EQ(testing::bundle_component_names<MolochBundle>(),
            with(with(kBase, "EntityTypeComponent", {"BuffComponent", "ExperienceComponent"}), "DropSetComponent",
                 {"CollisionDamageComponent", "MirrorDamageComponent"}));
  EXPECT_EQ(testing::bundle_component_names<BuffaloBundle>(),
            with(with(kBase, "EntityTypeComponent", {"BuffComponent"}), "BehaviorComponent",
                 {"CollisionDamageComponent"}));
  EXPECT_EQ(testing::bundle_component_names<TortoiseBundle>(),
            with(kBase, "EntityTypeComponent", {"BuffComponent", "ExperienceComponent"}));
  const Names forest = {"EntityTypeComponent",   "VelocityComponent",       "IdComponent",
                        "InitialPositionComponent", "TransformComponent",   "PhysicsComponent",
                        "InputComponent",        "CharacterComponent",      "SpeedComponent",
                        "HealthComponent",       "BuffComponent",           "BehaviorDataComponent",
                        "TargetSearchComponent", "DamageReceiverComponent", "DropSetComponent",
                        "RegenerationComponent", "TagsComponent",           "PhysicsSyncTransformMarker",
                        "CullingComponent",      "BehaviorComponent"};
  EXPECT_EQ(testing::bundle_component_names<ForestAnimalBundle>(), forest);
  EXPECT_EQ(testing::bundle_component_names<BoarBundle>(),
            with(forest, "BehaviorComponent", {"CollisionDamageComponent"}));
}

// Every beast from an empty section: speed 0 with multiplier 1, no weapon
// (345), empty lists, its own extras; the chargers' contact damage frontal
// and off, the moloch's all around and on.
TEST(Beasts, EveryBeastFromAnEmptySectionHoldsTheBuildersValues) {
  struct Contact {
    float low, high;
    bool enabled;
  };
  const struct {
    EntityType kind;
    std::size_t components;
    bool buffs, experience, mirror, santa;
    std::optional<Contact> contact;
  } cases[] = {
      {EntityType::Snowman, 20, false, true, false, false, std::nullopt},
      {EntityType::Santa, 22, true, false, false, true, std::nullopt},
      {EntityType::Moloch, 23, true, true, true, false, Contact{-2.0f, 2.0f, true}},
      {EntityType::Buffalo, 21, true, false, false, false, Contact{-2.0f, -0.5f, false}},
      {EntityType::Tortoise, 21, true, true, false, false, std::nullopt},
      {EntityType::Boar, 21, true, false, false, false, Contact{-2.0f, -0.5f, false}},
      {EntityType::Turkey, 20, true, false, false, false, std::nullopt},
      {EntityType::Deer, 20, true, false, false, false, std::nullopt},
  };
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.component_count(e), c.components);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(e)->id, 0u);
    const auto* speed = w.world.get<modules::character::SpeedComponent>(e);
    EXPECT_EQ(speed->speed, 0.0f);
    EXPECT_EQ(speed->multiplier, 1.0f);
    EXPECT_EQ(w.world.get<modules::health::HealthComponent>(e)->health.value, 0.0f);
    const auto* character = w.world.get<modules::character::CharacterComponent>(e);
    EXPECT_TRUE(character->transport.dirty && !character->transport.is_setted);
    const auto* data = w.world.get<BehaviorDataComponent>(e);
    EXPECT_EQ(data->weapon, modules::inventory::kNoItem);
    EXPECT_EQ(data->aoe_radius, 0.0f);
    EXPECT_EQ(data->break_attack_timer, 0.0);
    const auto* search = w.world.get<TargetSearchComponent>(e);
    EXPECT_TRUE(search->agressive.empty() && search->scary.empty() && search->priorities.empty());
    EXPECT_EQ(search->vision_radius_high, 0.0f);
    const auto* behavior = w.world.get<BehaviorComponent>(e);
    ASSERT_NE(behavior->tree, nullptr);
    EXPECT_FALSE(behavior->state.active());
    EXPECT_EQ(w.world.get<modules::replication::CullingComponent>(e)->timeout, 0.0);

    EXPECT_EQ(w.world.has<modules::buff::BuffComponent>(e), c.buffs);
    if (c.buffs) { EXPECT_TRUE(w.world.get<modules::buff::BuffComponent>(e)->replicated_timeouts.dirty); }
    EXPECT_EQ(w.world.has<modules::experience::ExperienceComponent>(e), c.experience);
    if (c.experience) {
      const auto* experience = w.world.get<modules::experience::ExperienceComponent>(e);
      EXPECT_EQ(experience->level.value, 1);
      EXPECT_EQ(experience->conf_level_max, 30);
    }
    EXPECT_EQ(w.world.has<modules::damage::MirrorDamageComponent>(e), c.mirror);
    if (c.mirror) { EXPECT_EQ(w.world.get<modules::damage::MirrorDamageComponent>(e)->value, 0.0f); }
    EXPECT_EQ(w.world.has<modules::damage::BuiltInShieldComponent>(e), c.santa);
    EXPECT_EQ(w.world.has<modules::minimap::MinimapComponent>(e), c.santa);
    if (c.santa) {
      EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(e)->item, modules::inventory::item::Sword);
      const auto* minimap = w.world.get<modules::minimap::MinimapComponent>(e);
      EXPECT_EQ(minimap->icon, 109);
      EXPECT_TRUE(minimap->global);
      EXPECT_FALSE(minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                   minimap->always_listed);
    }
    EXPECT_EQ(w.world.has<CollisionDamageComponent>(e), c.contact.has_value());
    if (c.contact) {
      const auto* contact = w.world.get<CollisionDamageComponent>(e);
      EXPECT_EQ(contact->sector_low, c.contact->low);
      EXPECT_EQ(contact->sector_high, c.contact->high);
      EXPECT_EQ(contact->enabled, c.contact->enabled);
      EXPECT_EQ(contact->damage, 1.0f);
      EXPECT_EQ(contact->timeout, 1.0);
    }
  }
}

using testing::shape_of;

TEST(Beasts, EachKindRunsTheTreeOfItsNotation) {
  const std::string wander = "W 4 Q 0 1 2 ";
  const std::string guarded = "S W 3 Q 5 6 7 9 10 11 12 " + wander;
  const std::string melee = "Q R 19 0 5 6 7 9 10 11 12 ";
  const struct {
    EntityType kind;
    std::string shape;
    EntityType same_tree_as;  // a kind of the same shape built elsewhere
  } cases[] = {
      {EntityType::Snowman, guarded, EntityType::Wolf},
      {EntityType::Moloch, guarded, EntityType::Snowman},
      {EntityType::Tortoise, "S W 3 Q 5 7 9 10 11 12 " + wander, EntityType::Bat},
      {EntityType::Turkey, "S W 14 Q 16 17 18 W 15 Q 0 1 2 ", EntityType::Pig},
      {EntityType::Deer, "S W 14 Q 16 17 18 W 15 Q 0 1 2 ", EntityType::Turkey},
      {EntityType::Santa,
       "S W 3 S Q R 19 5 20 10 21 22 5 10 22 5 10 22 12 "
       "Q 5 7 9 10 11 5 13 9 10 11 5 13 9 10 11 5 13 9 10 11 5 13 9 10 11 5 12 5 12 " + wander,
       EntityType::Santa},
      {EntityType::Buffalo, "S W 3 S " + melee + "Q 5 23 26 24 25 12 " + wander, EntityType::Buffalo},
      {EntityType::Boar, "S W 3 S " + melee + "Q 5 6 23 26 24 25 12 " + wander, EntityType::Boar},
  };
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    const auto other = create_entity_of_type(c.same_tree_as, w.world, entity_config_prefix(c.same_tree_as));
    const auto* behavior = w.world.get<BehaviorComponent>(e);
    EXPECT_EQ(shape_of(*behavior->tree), c.shape);
    EXPECT_EQ(behavior->tree, w.world.get<BehaviorComponent>(other)->tree) << "built once, shared";
  }
}

// The keys beyond the shared readers: the break-attack limit fills its
// countdown too; the chargers' sector and switch cannot be set; the moloch's
// contact and mirror damage, Santa's shield.
TEST(Beasts, TheirOwnKeysAreReadAndTheChargersSectorIsFixed) {
  PrefabWorld w(R"({"entities": {
      "boar": {"behavior": {"break_attack_timeout_max": 7.5, "aoe_radius": 2, "rage_run_distance": 6,
                            "rage_run_speed_multiplier": 2.5, "weapon": "boarweapon"},
               "collision_damage": {"damage": 12, "timeout": 0.5, "sector_low": 0, "sector_high": 1,
                                    "enabled": true, "active": true}},
      "moloch": {"collision_damage": {"damage": 5, "push": 2}, "mirror_damage": {"value": 0.25},
                 "exp": {"kill": 40}},
      "santa": {"shield": {"item": "bow"}, "behavior": {"aoe_radius": 3}}}})");
  const auto boar = create_entity_of_type(EntityType::Boar, w.world, "entities.boar");
  const auto moloch = create_entity_of_type(EntityType::Moloch, w.world, "entities.moloch");
  const auto santa = create_entity_of_type(EntityType::Santa, w.world, "entities.santa");
  const auto* data = w.world.get<BehaviorDataComponent>(boar);
  EXPECT_EQ(data->break_attack_timeout_max, 7.5);
  EXPECT_EQ(data->break_attack_timer, 7.5) << "the limit and its countdown from one key";
  EXPECT_EQ(data->aoe_radius, 2.0f);
  EXPECT_EQ(data->rage_run_distance, 6.0f);
  EXPECT_EQ(data->rage_run_speed_multiplier, 2.5f);
  EXPECT_EQ(data->weapon, modules::inventory::item::BoarWeapon);
  const auto* charge = w.world.get<CollisionDamageComponent>(boar);
  EXPECT_EQ(charge->damage, 12.0f);
  EXPECT_EQ(charge->timer, 0.5);
  EXPECT_EQ(charge->timeout, 0.5);
  EXPECT_EQ(charge->sector_low, -2.0f);
  EXPECT_EQ(charge->sector_high, -0.5f);
  EXPECT_FALSE(charge->enabled) << "off until a charge switches it on";

  const auto* contact = w.world.get<CollisionDamageComponent>(moloch);
  EXPECT_EQ(contact->damage, 5.0f);
  EXPECT_EQ(contact->push, 2.0f);
  EXPECT_TRUE(contact->enabled);
  EXPECT_EQ(w.world.get<modules::damage::MirrorDamageComponent>(moloch)->value, 0.25f);
  EXPECT_EQ(w.world.get<modules::experience::ExperienceComponent>(moloch)->exp_kill, 40u);

  EXPECT_EQ(w.world.get<modules::damage::BuiltInShieldComponent>(santa)->item, modules::inventory::item::Bow);
  EXPECT_EQ(w.world.get<BehaviorDataComponent>(santa)->aoe_radius, 3.0f);
}

// The turkey and the deer from the same values differ in their code and id
// only.
TEST(Beasts, ATurkeyAndADeerOfOneSectionDifferOnlyInCodeAndId) {
  const std::string section = R"({"speed": {"speed": 3}, "health": {"start_health": 40},
      "behavior": {"scary": ["player"], "scary_distance": 8}, "tags": ["neutrals"]})";
  PrefabWorld w(R"({"entities": {"turkey": )" + section + R"(, "deer": )" + section + "}}");
  const auto turkey = create_entity_of_type(EntityType::Turkey, w.world, "entities.turkey");
  const auto deer = create_entity_of_type(EntityType::Deer, w.world, "entities.deer");
  EXPECT_EQ(w.component_names(turkey), w.component_names(deer));
  EXPECT_NE(w.world.get<EntityTypeComponent>(turkey)->kind, w.world.get<EntityTypeComponent>(deer)->kind);
  EXPECT_NE(w.world.get<modules::id::IdComponent>(turkey)->id, w.world.get<modules::id::IdComponent>(deer)->id);
  EXPECT_EQ(w.world.get<modules::character::SpeedComponent>(turkey)->speed,
            w.world.get<modules::character::SpeedComponent>(deer)->speed);
  EXPECT_EQ(w.world.get<TargetSearchComponent>(turkey)->scary, w.world.get<TargetSearchComponent>(deer)->scary);
  EXPECT_EQ(w.world.get<BehaviorDataComponent>(turkey)->scary_distance,
            w.world.get<BehaviorDataComponent>(deer)->scary_distance);
  EXPECT_EQ(w.world.get<BehaviorComponent>(turkey)->tree, w.world.get<BehaviorComponent>(deer)->tree);
}

// The bundled sections make living creatures: health, speed, a weapon of the
// bundled items for the fighters, something to flee from for the timid.
TEST(Beasts, TheBundledSectionsGiveArmedFightersAndTimidAnimals) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  const auto items = modules::inventory::load_items_database(*bundled);
  ASSERT_TRUE(items) << items.error();
  PrefabWorld w;
  w.world.insert_resource(*bundled);
  for (const EntityType kind : {EntityType::Snowman, EntityType::Santa, EntityType::Moloch, EntityType::Buffalo,
                                EntityType::Tortoise, EntityType::Boar, EntityType::Turkey, EntityType::Deer}) {
    SCOPED_TRACE(entity_type_name(kind));
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    EXPECT_GT(w.world.get<modules::health::HealthComponent>(e)->health.value, 0.0f);
    EXPECT_GT(w.world.get<modules::character::SpeedComponent>(e)->speed, 0.0f);
    EXPECT_GT(w.world.get<modules::replication::CullingComponent>(e)->timeout, 0.0);
    const auto* data = w.world.get<BehaviorDataComponent>(e);
    EXPECT_GT(data->free_state_point_choose_distance, 0.0f) << "it wanders";
    const auto* search = w.world.get<TargetSearchComponent>(e);
    if (kind == EntityType::Turkey || kind == EntityType::Deer) {
      EXPECT_EQ(search->scary, std::vector<EntityType>{EntityType::Player});
      EXPECT_GT(data->scary_distance, 0.0f);
      continue;
    }
    EXPECT_EQ(search->agressive, std::vector<EntityType>{EntityType::Player});
    const auto weapon = modules::inventory::find_item_record_in(*items, data->weapon);
    ASSERT_TRUE(weapon.has_value()) << "a weapon of the items";
    if (kind == EntityType::Buffalo || kind == EntityType::Boar) {
      EXPECT_GT(data->rage_run_distance, 0.0f);
      EXPECT_GT(data->rage_run_speed_multiplier, 1.0f);
    }
  }
}

// The kinds whose entities carry experience (and so draw a level from a
// spawner's lists): the player, the levelling creatures and the AI units.
// The factory's rows say so for exactly these kinds, the entities they make
// hold the experience, and the spawner presets give levels exactly to the
// spawners of these kinds.
TEST(Beasts, TheRowsSayWhichKindsCarryExperienceAndThePresetsGiveThemLevels) {
  using K = EntityType;
  const std::vector<K> with_levels = {
      K::Player,      K::Spider,       K::ChristmasGnome1, K::ChristmasGnome2, K::ChristmasGnome3, K::Mercenary,
      K::WallBreaker, K::WolfUnit,     K::Shadow1Unit,     K::Shadow2Unit,     K::Archer,          K::GuardArcher,
      K::Guard,       K::Bat,          K::RedSpider,       K::Skeleton,        K::ChristmasDeer,   K::Werewolf,
      K::Bear,        K::Wolf,         K::WhiteBear,       K::Snowman,         K::Moloch,          K::Tortoise,
      K::Fitosaur,    K::SwampMonster, K::SwampWorm,       K::Chimera,         K::HermitCrab,
  };
  PrefabWorld w;
  for (const EntityKindRow& row : kEntityKinds) {
    SCOPED_TRACE(row.display_name);
    const bool levels = std::find(with_levels.begin(), with_levels.end(), row.type) != with_levels.end();
    EXPECT_EQ(prefab_carries_experience(row.type), levels);
    const ecs::Entity e = create_entity_of_type(row.type, w.world, entity_config_prefix(row.type));
    w.world.maintain();
    EXPECT_EQ(w.world.has<modules::experience::ExperienceComponent>(e), levels);
  }
  for (const modules::spawner::SpawnerPreset& preset : modules::spawner::spawner_presets()) {
    EXPECT_EQ(preset.levels, prefab_carries_experience(preset.ty))
        << entity_type_display_name(preset.spawner) << " makes " << entity_type_display_name(preset.ty);
  }
}

// ---- the markers ----------------------------------------------------------------------

TEST(BeastMarkers, EveryMarkerFromAnEmptySectionHoldsItsPresetAndDrawsNoId) {
  const Levels three{1, 2, 3};
  const Levels weights{75, 15, 10};
  const struct {
    EntityType kind, ty;
    double timeout;
    SpawnPositionMode position;
    bool levels;
  } cases[] = {
      {EntityType::SantaSpawner, EntityType::Santa, 600.0, SpawnPositionMode::Free, false},
      {EntityType::GiftBoxSpawner, EntityType::GiftBox, 600.0, SpawnPositionMode::LockedNotImportant, false},
      {EntityType::SnowmanSpawner, EntityType::Snowman, 300.0, SpawnPositionMode::FreeNotImportant, true},
      {EntityType::MolochSpawner, EntityType::Moloch, 300.0, SpawnPositionMode::FreeNotImportant, true},
      {EntityType::BuffaloSpawner, EntityType::Buffalo, 300.0, SpawnPositionMode::FreeNotImportant, false},
      {EntityType::TortoiseSpawner, EntityType::Tortoise, 300.0, SpawnPositionMode::FreeNotImportant, true},
      {EntityType::Spawner, EntityType::Spider, 300.0, SpawnPositionMode::FreeNotImportant, true},
      {EntityType::BoarSpawner, EntityType::Boar, 300.0, SpawnPositionMode::FreeNotImportant, false},
      {EntityType::TurkeySpawner, EntityType::Turkey, 300.0, SpawnPositionMode::FreeNotImportant, false},
      {EntityType::DeerSpawner, EntityType::Deer, 300.0, SpawnPositionMode::FreeNotImportant, false},
  };
  PrefabWorld w;
  for (const auto& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    modules::id::set_entity_id_counter_for_test(1000);
    const auto e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(modules::id::next_entity_id(), 1001u) << "a marker draws no id";
    EXPECT_EQ(w.component_count(e), 3u);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    const SpawnerComponent& spawner = *w.world.get<SpawnerComponent>(e);
    EXPECT_EQ(spawner.ty, c.ty);
    EXPECT_EQ(spawner.timer, 0.0);
    EXPECT_EQ(spawner.timeout, c.timeout);
    EXPECT_EQ(spawner.radius, 1.0f);
    EXPECT_EQ(spawner.mode, SpawnMode::Free);
    EXPECT_EQ(spawner.position_mode, c.position);
    EXPECT_EQ(spawner.level, c.levels ? three : Levels{});
    EXPECT_EQ(spawner.level_chances, c.levels ? weights : Levels{});
    EXPECT_FALSE(spawner.instance.has_value());
  }
}

// Words in any letter case; a word that names nothing keeps the preset.
TEST(BeastMarkers, SpawnerWordsAreReadInAnyCaseAndUnknownWordsKeepThePreset) {
  PrefabWorld w(R"({"entities": {
      "boarspawner": {"spawner": {"ty": "DEER", "mode": "INVISIBLE", "position_mode": "Locked"}},
      "buffalospawner": {"spawner": {"ty": "SNOWMAN", "level": [1], "level_chances": [1]}},
      "turkeyspawner": {"spawner": {"ty": "dodo", "mode": "hidden", "position_mode": "anywhere"}},
      "snowmanspawner": {"spawner": {"timeout": 60, "level": [5], "level_chances": [1]}},
      "molochspawner": {"spawner": {"level": [2147483648, 2, 3], "level_chances": [2147483647, 1]}}}})");
  const auto spawner_of = [&](EntityType kind) {
    const auto e = create_entity_of_type(kind, w.world, entity_config_prefix(kind));
    return *w.world.get<SpawnerComponent>(e);
  };
  const SpawnerComponent boar = spawner_of(EntityType::BoarSpawner);
  EXPECT_EQ(boar.ty, EntityType::Deer);
  EXPECT_EQ(boar.mode, SpawnMode::Invisible);
  EXPECT_EQ(boar.position_mode, SpawnPositionMode::Locked);
  EXPECT_EQ(spawner_of(EntityType::BuffaloSpawner).ty, EntityType::Snowman);
  const SpawnerComponent turkey = spawner_of(EntityType::TurkeySpawner);
  EXPECT_EQ(turkey.ty, EntityType::Turkey);
  EXPECT_EQ(turkey.mode, SpawnMode::Free);
  EXPECT_EQ(turkey.position_mode, SpawnPositionMode::FreeNotImportant);
  const SpawnerComponent snowman = spawner_of(EntityType::SnowmanSpawner);
  EXPECT_EQ(snowman.timer, 60.0) << "the first attempt one period after the marker is made";
  EXPECT_EQ(snowman.timeout, 60.0);
  EXPECT_EQ(snowman.level, Levels{5});
  EXPECT_EQ(snowman.level_chances, Levels{1});
  // A level is a signed 32-bit number: one beyond it leaves the preset list,
  // the largest one that fits is taken.
  const SpawnerComponent moloch = spawner_of(EntityType::MolochSpawner);
  EXPECT_EQ(moloch.level, (Levels{1, 2, 3}));
  EXPECT_EQ(moloch.level_chances, (Levels{2147483647, 1}));
}

// A marker whose kind has levels but whose lists give none stops the
// start-up naming the key, in the settings and in a map object's overrides.
TEST(BeastMarkers, ALevelledKindWithListsNoLevelCanBeDrawnFromStopsTheStartUp) {
  const struct {
    const char* name;
    EntityType marker;
    const char* spawner;
    bool refused;
  } cases[] = {
      {"empty lists", EntityType::BoarSpawner, R"({"ty": "snowman"})", true},
      {"emptied lists", EntityType::SnowmanSpawner, R"({"level": [], "level_chances": []})", true},
      {"a negative weight (the list is refused whole)", EntityType::DeerSpawner,
       R"({"ty": "tortoise", "level": [1], "level_chances": [-1]})", true},
      {"a negative weight where the preset has weights", EntityType::BatSpawner, R"({"level_chances": [-5, 10, 10]})",
       true},
      {"a negative level", EntityType::BatSpawner, R"({"level": [-1, 2, 3]})", true},
      {"only zeros", EntityType::MolochSpawner, R"({"level_chances": [0, 0, 0]})", true},
      {"fewer levels than weights", EntityType::TortoiseSpawner, R"({"level": [1, 2]})", true},
      {"the presets", EntityType::SnowmanSpawner, R"({})", false},
      {"given both", EntityType::BuffaloSpawner, R"({"ty": "Moloch", "level": [2], "level_chances": [1]})", false},
      {"a kind without levels ignores them", EntityType::Spawner, R"({"ty": "boar", "level_chances": []})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string section(entity_type_name(c.marker));
    const Config settings = config_of(R"({"entities": {")" + section + R"(": {"spawner": )" + c.spawner + "}}}");
    const auto fault = check_entity_settings(settings);
    std::optional<std::string> overridden;
    try {
      check_prefab_settings(c.marker, "root", config_of(R"({"root": {"spawner": )" + std::string(c.spawner) + "}}"));
    } catch (const settings::SettingsError& error) {
      overridden = error.what();
    }
    EXPECT_EQ(fault.has_value(), c.refused);
    EXPECT_EQ(overridden.has_value(), c.refused);
    if (!c.refused) continue;
    // The key at fault: the levels where a level is negative, else the weights.
    const std::string key = std::string_view(c.name) == "a negative level" ? ".spawner.level:" : ".spawner.level_chances";
    if (fault) { EXPECT_NE(fault->find("entities." + section + key), std::string::npos) << *fault; }
    if (overridden) { EXPECT_NE(overridden->find("root" + key), std::string::npos) << *overridden; }
  }
}

}  // namespace
}  // namespace velmoran::entities::beasts_cases
