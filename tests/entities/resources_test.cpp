// Resources and landmarks built from component sets: every kind's components
// and defaults from an empty section, the kinds that differ only in their
// code, the keys of their particular components, the settings that refuse a
// build, and a tree from the factory yielding its item when hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/ecs/system.h"
#include "core/gameworld/log_capture.h"
#include "entities/factory.h"
#include "entities/landmark_rows.h"
#include "entities/resources.h"
#include "entities/settings_check.h"
#include "modules/gather/systems/gathering.h"
#include "prefab_world.h"

namespace velmoran::entities::resources_cases {
namespace {

using modules::building::BuildZoneComponent;
using modules::damage::DamageReceiverComponent;
using modules::dropset::DropSetComponent;
using modules::environment::GatheringComponent;
using modules::environment::MonumentPoweredComponent;
using modules::environment::RecoverComponent;
using modules::experience::AdditionalExpirienceComponent;
using modules::experience::ExpirienceReward;
using modules::farm::FarmSpawnerComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::minimap::MinimapComponent;
using modules::night::LightComponent;
using modules::regeneration::RegenerationComponent;
using modules::replication::ReplicationControllerComponent;
using modules::replication::ReplicationMode;
using modules::score::ScoreGeneratorComponent;
using modules::score::ScoreReward;
using modules::tags::TagsComponent;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;

// ---- the sets, in the order the spawners insert them -------------------------------

const Names kStandard = {"EntityTypeComponent",      "IdComponent",         "TransformComponent",
                         "PhysicsComponent",         "HealthComponent",     "GatheringComponent",
                         "RecoverComponent",         "DropSetComponent",    "ReplicationControllerComponent",
                         "DamageReceiverComponent",  "StaticMinimapComponent", "TagsComponent"};
const Names kStandardMinimap = [] {
  Names n = kStandard;
  n.push_back("MinimapComponent");
  return n;
}();
const Names kStandardContact = [] {
  Names n = kStandard;
  n.push_back("CollisionDamageComponent");
  n.push_back("MirrorDamageComponent");
  return n;
}();
const Names kBush = {"EntityTypeComponent",     "IdComponent",  "TransformComponent", "PhysicsComponent",
                     "GatheringComponent", "DamageReceiverComponent", "TagsComponent"};
const Names kDesertBush = {"EntityTypeComponent",      "TransformComponent",    "IdComponent",
                           "HealthComponent",          "PhysicsComponent",      "DamageReceiverComponent",
                           "CollisionDamageComponent", "MirrorDamageComponent", "DropSetComponent",
                           "TagsComponent"};
const Names kIce = {"EntityTypeComponent", "TransformComponent",      "IdComponent",  "HealthComponent",
                    "PhysicsComponent",    "DamageReceiverComponent", "TagsComponent"};
const Names kBigTree = {"EntityTypeComponent", "MinimapComponent", "IdComponent",
                        "TransformComponent",  "PhysicsComponent", "TagsComponent"};
const Names kHeartstone = {"EntityTypeComponent",     "IdComponent",      "TransformComponent", "PhysicsComponent",
                           "DropSetComponent",        "DamageReceiverComponent", "MinimapComponent",
                           "HealthComponent",         "TagsComponent",    "BuildZoneComponent"};
const Names kForeignHeartStone = {"EntityTypeComponent", "IdComponent",      "TransformComponent",
                                  "PhysicsComponent",    "DropSetComponent", "DamageReceiverComponent",
                                  "MinimapComponent",    "HealthComponent",  "TagsComponent",
                                  "ExpirienceReward",    "ScoreReward"};
const Names kTower = {"EntityTypeComponent",     "MonumentPoweredComponent", "IdComponent",
                      "TransformComponent",      "PhysicsComponent",         "ScoreGeneratorComponent",
                      "DropSetComponent",        "DamageReceiverComponent",  "HealthComponent",
                      "MinimapComponent",        "RegenerationComponent",    "TagsComponent"};
const Names kFarm = {"EntityTypeComponent",     "TransformComponent", "IdComponent",      "HealthComponent",
                     "RegenerationComponent",   "PhysicsComponent",   "DamageReceiverComponent",
                     "DropSetComponent",        "MinimapComponent",   "FarmSpawnerComponent", "TagsComponent"};
const Names kMannequin = {"EntityTypeComponent", "AdditionalExpirienceComponent", "TransformComponent",
                          "IdComponent",         "HealthComponent",               "PhysicsComponent",
                          "DamageReceiverComponent", "MinimapComponent",          "DropSetComponent",
                          "TagsComponent"};
const Names kLamp = {"EntityTypeComponent", "TransformComponent",      "IdComponent",      "HealthComponent",
                     "RegenerationComponent", "LightComponent",        "PhysicsComponent", "DamageReceiverComponent",
                     "DropSetComponent",    "TagsComponent"};

TEST(ResourceAndLandmarkPrefabs, EachSetInsertsItsComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<StandardResourceSet::Bundle>(), kStandard);
  EXPECT_EQ(testing::bundle_component_names<MinimapResourceSet::Bundle>(), kStandardMinimap);
  EXPECT_EQ(testing::bundle_component_names<ContactResourceSet::Bundle>(), kStandardContact);
  EXPECT_EQ(testing::bundle_component_names<BushSet::Bundle>(), kBush);
  EXPECT_EQ(testing::bundle_component_names<DesertBushSet::Bundle>(), kDesertBush);
  EXPECT_EQ(testing::bundle_component_names<IceSet::Bundle>(), kIce);
  EXPECT_EQ(testing::bundle_component_names<BigHolidayTreeSet::Bundle>(), kBigTree);
  EXPECT_EQ(testing::bundle_component_names<HeartstoneSet::Bundle>(), kHeartstone);
  EXPECT_EQ(testing::bundle_component_names<ForeignHeartStoneSet::Bundle>(), kForeignHeartStone);
  EXPECT_EQ(testing::bundle_component_names<ScoreTowerSet::Bundle>(), kTower);
  EXPECT_EQ(testing::bundle_component_names<FarmSet::Bundle>(), kFarm);
  EXPECT_EQ(testing::bundle_component_names<MannequinSet::Bundle>(), kMannequin);
  EXPECT_EQ(testing::bundle_component_names<LampSet::Bundle>(), kLamp);
}

// ---- every kind from an empty section ---------------------------------------------------

constexpr MinimapComponent kWall{.icon = 16};

struct KindCase {
  EntityType kind;
  const Names* names;
  std::optional<MinimapComponent> minimap;  // none: the kind has no MinimapComponent
};

const KindCase kKinds[] = {
    {EntityType::Tree, &kStandard, std::nullopt},
    {EntityType::Stone, &kStandard, std::nullopt},
    {EntityType::GoldStone, &kStandard, std::nullopt},
    {EntityType::SnowTree, &kStandard, std::nullopt},
    {EntityType::SnowStone, &kStandard, std::nullopt},
    {EntityType::SnowGoldStone, &kStandard, std::nullopt},
    {EntityType::HolidayTree, &kStandard, std::nullopt},
    {EntityType::TimeriteStone, &kStandard, std::nullopt},
    {EntityType::DeadTree, &kStandard, std::nullopt},
    {EntityType::CopperStone, &kStandard, std::nullopt},
    {EntityType::TinStone, &kStandard, std::nullopt},
    {EntityType::BlackFern, &kStandard, std::nullopt},
    {EntityType::SnowTree2, &kStandard, std::nullopt},
    {EntityType::Diamond, &kStandardMinimap, MinimapComponent{.icon = 64, .global = true, .night_only = true}},
    {EntityType::Cactus, &kStandardContact, std::nullopt},
    {EntityType::Bush, &kBush, std::nullopt},
    {EntityType::DesertBush, &kDesertBush, std::nullopt},
    {EntityType::Ice, &kIce, std::nullopt},
    {EntityType::BigHolidayTree, &kBigTree, MinimapComponent{.icon = 115, .global = true}},
    {EntityType::Heartstone, &kHeartstone, MinimapComponent{.icon = 16, .owner_only = true}},
    {EntityType::ForeignHeartStone, &kForeignHeartStone, kWall},
    {EntityType::Tower, &kTower, kWall},
    {EntityType::PremiumTower, &kTower, kWall},
    {EntityType::Farm, &kFarm, kWall},
    {EntityType::ChickenFarm, &kFarm, kWall},
    {EntityType::KnightMannequin, &kMannequin, kWall},
    {EntityType::ArcherMannequin, &kMannequin, kWall},
    {EntityType::Lamp, &kLamp, std::nullopt},
    {EntityType::PumpkinLamp, &kLamp, std::nullopt},
};

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

void expect_minimap(const MinimapComponent& got, const MinimapComponent& want) {
  EXPECT_EQ(got.icon, want.icon);
  EXPECT_EQ(got.global, want.global);
  EXPECT_EQ(got.night_only, want.night_only);
  EXPECT_EQ(got.hidden_from_strangers, want.hidden_from_strangers);
  EXPECT_EQ(got.owner_only, want.owner_only);
  EXPECT_EQ(got.always_listed, want.always_listed);
}

TEST(ResourceAndLandmarkPrefabs, EveryKindFromAnEmptySectionHasItsSetAndTheSharedDefaults) {
  PrefabWorld w;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const std::string prefix = "entities." + std::string(entity_type_name(c.kind));
    const auto e = create_entity_of_type(c.kind, w.world, prefix);
    EXPECT_EQ(sorted(w.component_names(e)), sorted(*c.names));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<IdComponent>(e)->id, 0u);
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());
    const auto* minimap = w.world.get<MinimapComponent>(e);
    ASSERT_EQ(minimap != nullptr, c.minimap.has_value());
    if (minimap != nullptr) expect_minimap(*minimap, *c.minimap);
    if (const auto* health = w.world.get<HealthComponent>(e)) {
      EXPECT_EQ(health->health.value, 0.0f);
      EXPECT_EQ(health->max_health.value, 0.0f);
      EXPECT_TRUE(health->health.dirty && health->max_health.dirty);
      EXPECT_FALSE(health->health.is_setted || health->max_health.is_setted);
    }
    if (const auto* receiver = w.world.get<DamageReceiverComponent>(e)) {
      EXPECT_TRUE(receiver->takes_damage);
      EXPECT_FALSE(receiver->takes_power);
      EXPECT_TRUE(receiver->damage_history.empty());
    }
    if (const auto* drops = w.world.get<DropSetComponent>(e)) {
      EXPECT_TRUE(drops->sets.empty());
      EXPECT_TRUE(drops->allowance.empty());
      EXPECT_EQ(drops->experience, 0);
    }
    if (const auto* regeneration = w.world.get<RegenerationComponent>(e)) {
      EXPECT_EQ(regeneration->timeout, 0.0);
      EXPECT_EQ(regeneration->speed, 0.0f);
    }
  }
}

TEST(ResourceAndLandmarkPrefabs, AnEmptyTreeYieldsTheSwordAndRecoversByTheBuilderValues) {
  PrefabWorld w;
  const auto tree = create_entity_of_type(EntityType::Tree, w.world, "entities.tree");
  const auto* gathering = w.world.get<GatheringComponent>(tree);
  EXPECT_EQ(gathering->item_type, modules::inventory::item::Sword);
  EXPECT_EQ(gathering->base_total, 0u);
  EXPECT_EQ(gathering->remainder, 0.0f);
  const auto* recover = w.world.get<RecoverComponent>(tree);
  EXPECT_EQ(recover->timeout, 10.0);
  EXPECT_EQ(recover->hit_penalty, 1.0);
  EXPECT_EQ(recover->migrate_distance, 10.0f);
  EXPECT_FALSE(recover->force);
  EXPECT_EQ(w.world.get<ReplicationControllerComponent>(tree)->mode, ReplicationMode::All);
}

TEST(ResourceAndLandmarkPrefabs, EmptyLandmarksHoldNoZoneRewardScoreBreedingOrLight) {
  PrefabWorld w;
  const auto heartstone = create_entity_of_type(EntityType::Heartstone, w.world, "entities.heartstone");
  EXPECT_EQ(w.world.get<BuildZoneComponent>(heartstone)->radius, 0.0f);
  EXPECT_EQ(w.world.get<BuildZoneComponent>(heartstone)->tag, modules::tags::Tag::None);

  const auto foreign = create_entity_of_type(EntityType::ForeignHeartStone, w.world, "entities.foreignheartstone");
  EXPECT_EQ(w.world.get<ExpirienceReward>(foreign)->exp, 0);
  EXPECT_EQ(w.world.get<ScoreReward>(foreign)->score, 0);

  const auto tower = create_entity_of_type(EntityType::Tower, w.world, "entities.tower");
  EXPECT_EQ(w.world.get<ScoreGeneratorComponent>(tower)->score, 0u);
  EXPECT_EQ(w.world.get<ScoreGeneratorComponent>(tower)->monument_modifier, 0.0f);
  const auto& monument = w.world.get<MonumentPoweredComponent>(tower)->monument;
  EXPECT_FALSE(monument.value.has_value());
  EXPECT_TRUE(monument.dirty);
  EXPECT_FALSE(monument.is_setted);

  const auto farm = create_entity_of_type(EntityType::Farm, w.world, "entities.farm");
  const auto* spawner = w.world.get<FarmSpawnerComponent>(farm);
  EXPECT_TRUE(spawner->entity_types.empty());
  EXPECT_TRUE(spawner->instances.empty());
  EXPECT_TRUE(spawner->dead_ticks.empty());
  EXPECT_EQ(spawner->count, 0u);
  EXPECT_EQ(spawner->timer, 0.0);
  EXPECT_EQ(spawner->timeout, 0.0);
  EXPECT_EQ(spawner->cooldown_timer, 0.0);
  EXPECT_EQ(spawner->cooldown, 0.0);
  EXPECT_EQ(spawner->remaining, 0);
  EXPECT_EQ(spawner->capacity, 0);

  const auto knight = create_entity_of_type(EntityType::KnightMannequin, w.world, "entities.knightmannequin");
  EXPECT_EQ(w.world.get<AdditionalExpirienceComponent>(knight)->additional_expirience, 0);
  EXPECT_EQ(w.world.get<AdditionalExpirienceComponent>(knight)->additional_expirience_tag, modules::tags::Tag::Units);

  const auto lamp = create_entity_of_type(EntityType::Lamp, w.world, "entities.lamp");
  EXPECT_EQ(w.world.get<LightComponent>(lamp)->radius, 0.0f);
}

// ---- kinds that differ only in their code -------------------------------------------

// Every setting a set reads, under "root", for both kinds of a pair.
constexpr std::string_view kShared = R"({"root": {
  "physics": {"shape": {"shape": "circle", "radius": 1.5}, "is_static": true},
  "health": {"start_health": 250}, "regeneration": {"timeout": 4, "speed": 0.1},
  "tags": ["nature", "axeable"], "damage_receiver": {"types": ["power"]},
  "gathering": {"item_type": "log", "base_total": 12},
  "recover": {"timeout": 30, "hit_penalty": 2, "migrate_distance": 3, "force": true},
  "replication": {"mode": "owner"}, "dropset": {"experience": 9},
  "score_generator": {"score": 10, "monument_modifier": 2},
  "spawner": {"entity_types": ["pig"], "count": 2, "timeout": 5, "capacity": 3, "cooldown": 60},
  "additional_expirience": 25, "additional_expirience_tag": "buildings",
  "light": {"radius": 6.5}}})";

// The values any of the pair's components took from the settings.
struct Seen {
  std::vector<std::string_view> names;
  float health = -1, radius = -1, regeneration = -1, modifier = -1, light = -1;
  std::vector<modules::tags::Tag> tags;
  bool power = false, is_static = false;
  std::uint32_t base_total = 0, score = 0;
  double recover = 0, spawn_timeout = 0;
  ReplicationMode mode = ReplicationMode::All;
  std::int32_t experience = 0, additional = 0, capacity = 0;
  std::size_t kinds = 0;
};

Seen seen(const PrefabWorld& w, ecs::Entity e) {
  Seen s;
  s.names = w.component_names(e);
  const auto& world = w.world;
  s.radius = modules::physics::physics_shape_radius(*world.get<modules::physics::PhysicsComponent>(e));
  s.is_static = world.get<modules::physics::PhysicsComponent>(e)->is_static;
  s.tags = world.get<TagsComponent>(e)->tags;
  s.power = world.get<DamageReceiverComponent>(e)->takes_power;
  if (const auto* c = world.get<HealthComponent>(e)) s.health = c->max_health.value;
  if (const auto* c = world.get<RegenerationComponent>(e)) s.regeneration = c->speed;
  if (const auto* c = world.get<GatheringComponent>(e)) s.base_total = c->base_total;
  if (const auto* c = world.get<RecoverComponent>(e)) s.recover = c->timeout;
  if (const auto* c = world.get<ReplicationControllerComponent>(e)) s.mode = c->mode;
  if (const auto* c = world.get<DropSetComponent>(e)) s.experience = c->experience;
  if (const auto* c = world.get<ScoreGeneratorComponent>(e)) {
    s.score = c->score;
    s.modifier = c->monument_modifier;
  }
  if (const auto* c = world.get<FarmSpawnerComponent>(e)) {
    s.kinds = c->entity_types.size();
    s.spawn_timeout = c->timeout;
    s.capacity = c->capacity;
  }
  if (const auto* c = world.get<AdditionalExpirienceComponent>(e)) s.additional = c->additional_expirience;
  if (const auto* c = world.get<LightComponent>(e)) s.light = c->radius;
  return s;
}

TEST(ResourceAndLandmarkPrefabs, KindsOfOneSetDifferOnlyInCodeAndId) {
  const std::pair<EntityType, EntityType> pairs[] = {
      {EntityType::Stone, EntityType::TinStone},         {EntityType::Tree, EntityType::SnowTree2},
      {EntityType::Tower, EntityType::PremiumTower},     {EntityType::Farm, EntityType::ChickenFarm},
      {EntityType::KnightMannequin, EntityType::ArcherMannequin}, {EntityType::Lamp, EntityType::PumpkinLamp},
  };
  PrefabWorld w;
  const Config config = Config::from_json_text(kShared).value();
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(entity_type_name(second));
    const auto a = create_entity_of_type_with_config(first, w.world, "root", config);
    const auto b = create_entity_of_type_with_config(second, w.world, "root", config);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(a)->kind, first);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(b)->kind, second);
    EXPECT_NE(w.world.get<IdComponent>(a)->id, w.world.get<IdComponent>(b)->id);
    const Seen x = seen(w, a);
    const Seen y = seen(w, b);
    EXPECT_EQ(x.names, y.names);
    EXPECT_EQ(x.health, 250.0f);
    EXPECT_EQ(x.radius, 1.5f);
    EXPECT_TRUE(x.power);
    EXPECT_EQ(x.tags.size(), 2u);
    for (const Seen* s : {&x, &y}) {
      EXPECT_EQ(s->health, x.health);
      EXPECT_EQ(s->radius, x.radius);
      EXPECT_EQ(s->is_static, x.is_static);
      EXPECT_EQ(s->tags, x.tags);
      EXPECT_EQ(s->power, x.power);
      EXPECT_EQ(s->regeneration, x.regeneration);
      EXPECT_EQ(s->base_total, x.base_total);
      EXPECT_EQ(s->recover, x.recover);
      EXPECT_EQ(s->mode, x.mode);
      EXPECT_EQ(s->experience, x.experience);
      EXPECT_EQ(s->score, x.score);
      EXPECT_EQ(s->modifier, x.modifier);
      EXPECT_EQ(s->kinds, x.kinds);
      EXPECT_EQ(s->spawn_timeout, x.spawn_timeout);
      EXPECT_EQ(s->capacity, x.capacity);
      EXPECT_EQ(s->additional, x.additional);
      EXPECT_EQ(s->light, x.light);
    }
  }
}

// The map loader's form (the section under "root") builds what the game's
// settings build under "entities.<name>".
TEST(ResourceAndLandmarkPrefabs, TheRootSectionBuildsAsTheKindsOwnSection) {
  const std::string section(kShared.substr(kShared.find(':') + 1, kShared.rfind('}') - kShared.find(':') - 1));
  PrefabWorld w(R"({"entities": {"tower": )" + section + "}}");
  const Config root = Config::from_json_text(kShared).value();
  const auto own = create_entity_of_type(EntityType::Tower, w.world, "entities.tower");
  const auto rooted = create_entity_of_type_with_config(EntityType::Tower, w.world, "root", root);
  const Seen a = seen(w, own);
  const Seen b = seen(w, rooted);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.health, 250.0f);
  EXPECT_EQ(b.health, 250.0f);
  EXPECT_EQ(a.score, 10u);
  EXPECT_EQ(b.score, 10u);
  EXPECT_EQ(a.modifier, 2.0f);
  EXPECT_EQ(b.modifier, 2.0f);
  EXPECT_EQ(a.tags, b.tags);
  EXPECT_EQ(a.radius, b.radius);
}

// ---- the particular keys -------------------------------------------------------------

TEST(ResourceAndLandmarkPrefabs, ResourceKeysSetOnlyTheirOwnField) {
  struct Case {
    const char* section;
    ReplicationMode mode;
    float migrate;
    double timeout, penalty;
    std::uint32_t base_total;
    modules::inventory::ItemType item;
  };
  using modules::inventory::item::Log;
  using modules::inventory::item::Sword;
  const Case cases[] = {
      {R"({"replication": {"mode": "Team"}})", ReplicationMode::Team, 10.0f, 10.0, 1.0, 0, Sword},
      {R"({"replication": {"mode": "nobody"}})", ReplicationMode::All, 10.0f, 10.0, 1.0, 0, Sword},
      {R"({"recover": {"migrate_distance": 2.5}})", ReplicationMode::All, 2.5f, 10.0, 1.0, 0, Sword},
      // A mistyped value keeps its field; the reader's other keys still apply.
      {R"({"recover": {"timeout": "slow", "hit_penalty": 3}})", ReplicationMode::All, 10.0f, 10.0, 3.0, 0, Sword},
      {R"({"gathering": {"item_type": "LOG", "base_total": 15}})", ReplicationMode::All, 10.0f, 10.0, 1.0, 15, Log},
      {R"({"gathering": {"item_type": "wood", "base_total": -1}})", ReplicationMode::All, 10.0f, 10.0, 1.0, 0, Sword},
      {R"({"gathering": {"base_total": 4294967296}})", ReplicationMode::All, 10.0f, 10.0, 1.0, 0, Sword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    PrefabWorld w(std::string(R"({"entities": {"tree": )") + c.section + "}}");
    const auto tree = create_entity_of_type(EntityType::Tree, w.world, "entities.tree");
    EXPECT_EQ(w.world.get<ReplicationControllerComponent>(tree)->mode, c.mode);
    const auto* recover = w.world.get<RecoverComponent>(tree);
    EXPECT_EQ(recover->migrate_distance, c.migrate);
    EXPECT_EQ(recover->timeout, c.timeout);
    EXPECT_EQ(recover->hit_penalty, c.penalty);
    EXPECT_EQ(w.world.get<GatheringComponent>(tree)->base_total, c.base_total);
    EXPECT_EQ(w.world.get<GatheringComponent>(tree)->item_type, c.item);
  }
}

TEST(ResourceAndLandmarkPrefabs, KindsWithoutTheComponentNeverReadItsKeys) {
  PrefabWorld w(R"({"entities": {
    "bush": {"health": {"start_health": 50}, "recover": {"timeout": 3}, "dropset": {"experience": 4},
             "gathering": {"item_type": "fiber", "base_total": 6}},
    "bigholidaytree": {"health": {"start_health": 50}, "damage_receiver": {"types": ["power"]},
                       "tags": ["nature"]}}})");
  const auto bush = create_entity_of_type(EntityType::Bush, w.world, "entities.bush");
  EXPECT_FALSE(w.world.has<HealthComponent>(bush));
  EXPECT_FALSE(w.world.has<DropSetComponent>(bush));
  EXPECT_FALSE(w.world.has<RecoverComponent>(bush));
  EXPECT_EQ(w.world.get<GatheringComponent>(bush)->base_total, 6u);
  const auto tree = create_entity_of_type(EntityType::BigHolidayTree, w.world, "entities.bigholidaytree");
  EXPECT_FALSE(w.world.has<HealthComponent>(tree));
  EXPECT_FALSE(w.world.has<DamageReceiverComponent>(tree));
  EXPECT_EQ(w.world.get<TagsComponent>(tree)->tags, std::vector<modules::tags::Tag>{modules::tags::Tag::Nature});
}

TEST(ResourceAndLandmarkPrefabs, LandmarkKeysFillTheirParticularComponents) {
  PrefabWorld w(R"({"entities": {
    "heartstone": {"buildzone": {"radius": 12.5, "tag": "Buildings"}},
    "foreignheartstone": {"reward": {"exp": 2147483648, "score": 40}},
    "chickenfarm": {"spawner": {"capacity": 3, "cooldown": 60, "timeout": 60, "entity_types": ["Chicken"]}},
    "archermannequin": {"additional_expirience": 25},
    "knightmannequin": {"additional_expirience": 4294967296, "additional_expirience_tag": "Buildings"},
    "pumpkinlamp": {"light": {"radius": 6.5}},
    "premiumtower": {"score_generator": {"score": -3, "monument_modifier": "nan"}}}})");
  const auto heartstone = create_entity_of_type(EntityType::Heartstone, w.world, "entities.heartstone");
  EXPECT_EQ(w.world.get<BuildZoneComponent>(heartstone)->radius, 12.5f);
  EXPECT_EQ(w.world.get<BuildZoneComponent>(heartstone)->tag, modules::tags::Tag::Buildings);

  const auto foreign = create_entity_of_type(EntityType::ForeignHeartStone, w.world, "entities.foreignheartstone");
  EXPECT_EQ(w.world.get<ExpirienceReward>(foreign)->exp, 0) << "beyond 32 bits";
  EXPECT_EQ(w.world.get<ScoreReward>(foreign)->score, 40);

  // The capacity and the cooldown are each read into both their fields: a new
  // farm starts full and resting; the breeding countdown is never read.
  const auto farm = create_entity_of_type(EntityType::ChickenFarm, w.world, "entities.chickenfarm");
  const auto* spawner = w.world.get<FarmSpawnerComponent>(farm);
  EXPECT_EQ(spawner->remaining, 3);
  EXPECT_EQ(spawner->capacity, 3);
  EXPECT_EQ(spawner->cooldown_timer, 60.0);
  EXPECT_EQ(spawner->cooldown, 60.0);
  EXPECT_EQ(spawner->timeout, 60.0);
  EXPECT_EQ(spawner->timer, 0.0);
  EXPECT_EQ(spawner->entity_types, std::vector<EntityType>{EntityType::Chicken});

  const auto archer = create_entity_of_type(EntityType::ArcherMannequin, w.world, "entities.archermannequin");
  EXPECT_EQ(w.world.get<AdditionalExpirienceComponent>(archer)->additional_expirience, 25);
  EXPECT_EQ(w.world.get<AdditionalExpirienceComponent>(archer)->additional_expirience_tag, modules::tags::Tag::Units);
  const auto knight = create_entity_of_type(EntityType::KnightMannequin, w.world, "entities.knightmannequin");
  EXPECT_EQ(w.world.get<AdditionalExpirienceComponent>(knight)->additional_expirience, 0);
  EXPECT_EQ(w.world.get<AdditionalExpirienceComponent>(knight)->additional_expirience_tag,
            modules::tags::Tag::Buildings);

  const auto lamp = create_entity_of_type(EntityType::PumpkinLamp, w.world, "entities.pumpkinlamp");
  EXPECT_EQ(w.world.get<LightComponent>(lamp)->radius, 6.5f);

  // A negative score and a modifier that is no number keep the builder's 0.
  const auto tower = create_entity_of_type(EntityType::PremiumTower, w.world, "entities.premiumtower");
  EXPECT_EQ(w.world.get<ScoreGeneratorComponent>(tower)->score, 0u);
  EXPECT_EQ(w.world.get<ScoreGeneratorComponent>(tower)->monument_modifier, 0.0f);
}

// ---- settings that refuse a build ---------------------------------------------------------

TEST(ResourceAndLandmarkPrefabs, ANameOutsideItsSetStopsStartUpAndLaterKeepsTheDefault) {
  struct Case {
    EntityType kind;
    const char* section;
    const char* key;
  };
  const Case cases[] = {
      {EntityType::Tree, R"({"physics": {"shape": {"shape": "rect", "width": 2, "height": 2}}})",
       "root.physics.shape.shape"},
      {EntityType::Stone, R"({"tags": ["nature", "rocks"]})", "root.tags"},
      {EntityType::Cactus, R"({"collision_damage": {"tag_mul": {"cactus": 2.0}}})", "root.collision_damage.tag_mul"},
      {EntityType::Heartstone, R"({"buildzone": {"radius": 10, "tag": "builders"}})", "root.buildzone.tag"},
      {EntityType::Farm, R"({"spawner": {"entity_types": ["pig", "piglet"]}})", "root.spawner.entity_types"},
      {EntityType::KnightMannequin, R"({"additional_expirience_tag": "knights"})", "root.additional_expirience_tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string name(entity_type_name(c.kind));
    // At start-up: the whole check names the key.
    const std::string game = R"({"entities": {")" + name + R"(": )" + c.section + "}}";
    const auto fault = check_entity_settings(Config::from_json_text(game).value());
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("entities." + name + std::string(c.key).substr(4)), std::string::npos) << *fault;

    // While the game runs (a script's overrides): made with the builder's
    // value of that component, logged once.
    velmoran::testing::LogCapture log;
    PrefabWorld w;
    const Config root = Config::from_json_text(std::string(R"({"root": )") + c.section + "}").value();
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type_with_config(c.kind, w.world, "root", root)));
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type_with_config(c.kind, w.world, "root", root)));
    w.world.maintain();
    EXPECT_GE(w.world.entities().alive_count(), 2u);
    EXPECT_EQ(testing::count_of(log.text(), c.key), 1u) << log.text();
  }
}

// ---- a tree from the factory, hit ----------------------------------------------------------

TEST(ResourceAndLandmarkPrefabs, ATreeFromTheFactoryYieldsItsItemWhenHit) {
  PrefabWorld w(R"({"entities": {"tree": {"health": {"start_health": 100},
    "gathering": {"item_type": "log", "base_total": 10}, "tags": ["nature"]}}})");
  modules::inventory::ItemsDatabase database;
  modules::inventory::ItemInfo log;
  log.item_type = modules::inventory::item::Log;
  log.stack = 100;
  database.records[modules::inventory::item::Log] = log;
  modules::gather::GatheringSystem gathering({1.0f, 1.0f}, database);
  ecs::ensure_access<modules::gather::GatheringSystem>(w.world);
  auto& adds = w.world.fetch_mut<ecs::EventChannel<modules::inventory::InventoryAddEvent>>();
  const ecs::ReaderId reader = adds.register_reader();

  const auto tree = create_entity_of_type(EntityType::Tree, w.world, "entities.tree");
  const ecs::Entity player = w.world.create_entity();
  w.world.insert(player, modules::inventory::new_player_inventory());
  // An axe's swing takes a fifth of the tree: two of its ten logs.
  w.world.fetch_mut<modules::damage::HealthLossEvents>().events = {
      {modules::inventory::item::Axe, modules::inventory::kNoItem, player, tree, 100.0f, 80.0f, 100.0f}};
  w.world.maintain();
  gathering.run(w.world);

  const auto given = w.world.fetch<ecs::EventChannel<modules::inventory::InventoryAddEvent>>().read(reader);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0].stack.kind(), modules::inventory::item::Log);
  EXPECT_EQ(given[0].stack.count, 2u);
  EXPECT_EQ(given[0].entity, player);
}

// The bundled settings pass the start-up check, and every kind of them stands
// with health; what a resource yields has an item record to be given as.
TEST(ResourceAndLandmarkPrefabs, TheBundledSectionsArePlayable) {
  const auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled.has_value()) << bundled.error();
  const auto fault = check_entity_settings(*bundled);
  EXPECT_FALSE(fault) << *fault;
  PrefabWorld w;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_name(c.kind));
    const std::string name(entity_type_name(c.kind));
    ASSERT_NE(bundled->node("entities." + name), nullptr);
    const auto e = create_entity_of_type_with_config(c.kind, w.world, "entities." + name, *bundled);
    if (const auto* health = w.world.get<HealthComponent>(e)) {
      EXPECT_GT(health->health.value, 0.0f);
    }
    if (const auto* gathering = w.world.get<GatheringComponent>(e)) {
      EXPECT_NE(gathering->item_type, modules::inventory::item::Sword);
      EXPECT_GT(gathering->base_total, 0u);
      const std::string item(modules::inventory::item_type_name(gathering->item_type));
      EXPECT_NE(bundled->node("items." + item), nullptr) << item;
    }
  }
}

}  // namespace
}  // namespace velmoran::entities::resources_cases
