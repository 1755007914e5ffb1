// Containers: the storage and loot chests, the repair boxes and the smelter.
// Their components from an empty section, the item list of a chest in both
// of its forms, the values refused at start-up, and the flow from a built
// container to its inventory and its station's work.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/gameworld/log_capture.h"
#include "fmt/format.h"
#include "core/gameworld/resources.h"
#include "entities/chests.h"
#include "entities/factory.h"
#include "entities/settings_check.h"
#include "entities/stations.h"
#include "modules/accounts/storage_bags.h"
#include "modules/crafting/systems/repair_system.h"
#include "modules/crafting/systems/smelter_system.h"
#include "modules/drop/components.h"
#include "modules/environment/systems/vacuum_system.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/inventory/items_database.h"
#include "modules/inventory/systems/chest_maintenance_system.h"
#include "modules/network/components.h"
#include "modules/spatial/resources.h"
#include "prefab_world.h"

namespace velmoran::entities::storage_cases {
namespace {

using modules::crafting::RepairComponent;
using modules::crafting::SmelterComponent;
using modules::damage::DamageReceiverComponent;
using modules::dropset::DropSetComponent;
using modules::electricity::ElectricalComponent;
using modules::environment::VacuumComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::interaction::InteractAccess;
using modules::interaction::InteractComponent;
using modules::interaction::InteractKind;
using modules::interaction::ProgressBarComponent;
using modules::inventory::ChestComponent;
using modules::inventory::ChestItem;
using modules::inventory::ChestTemplate;
using modules::inventory::NewChestGrid;
using modules::inventory::PrivateChestGrid;
using modules::minimap::MinimapComponent;
using modules::physics::PhysicsComponent;
using modules::regeneration::RegenerationComponent;
using modules::tags::TagsComponent;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;
namespace item = modules::inventory::item;

const Names kStorageChest = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                             "PhysicsComponent", "DamageReceiverComponent", "TagsComponent",
                             "RegenerationComponent", "ChestTemplate", "InteractComponent", "MinimapComponent"};
const Names kFreeChest = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                          "PhysicsComponent", "DamageReceiverComponent", "TagsComponent",
                          "RegenerationComponent", "ChestTemplate", "InteractComponent"};
const Names kVacuumChest = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                            "PhysicsComponent", "DamageReceiverComponent", "TagsComponent", "VacuumComponent",
                            "ElectricalComponent", "RegenerationComponent", "ChestTemplate", "InteractComponent",
                            "MinimapComponent"};
const Names kLootChest = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                          "PhysicsComponent", "DamageReceiverComponent", "TagsComponent", "DropSetComponent",
                          "RegenerationComponent", "MinimapComponent"};
const Names kUnhealingLootChest = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                                   "PhysicsComponent", "DamageReceiverComponent", "TagsComponent",
                                   "DropSetComponent", "MinimapComponent"};
const Names kRepairBox = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                          "PhysicsComponent", "DamageReceiverComponent", "TagsComponent", "RegenerationComponent",
                          "ChestTemplate", "RepairComponent", "ProgressBarComponent", "InteractComponent",
                          "MinimapComponent"};
const Names kSmelter = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                        "PhysicsComponent", "DamageReceiverComponent", "TagsComponent", "RegenerationComponent",
                        "ChestTemplate", "SmelterComponent", "ProgressBarComponent", "InteractComponent",
                        "MinimapComponent"};

std::string section_of(EntityType kind) { return "entities." + std::string(entity_type_name(kind)); }

// The storage form of a template: the size of its new grid, 0 for the owner's storage.
std::optional<std::uint64_t> new_grid_slots(const ChestTemplate& chest) {
  if (const auto* grid = std::get_if<NewChestGrid>(&chest.grid)) return grid->slots;
  return std::nullopt;
}

template <class T>
void expect_fresh(const ReplicatedField<T>& field, const char* name) {
  EXPECT_TRUE(field.dirty) << name;
  EXPECT_FALSE(field.is_setted) << name;
}

TEST(StoragePrefabs, EveryKindFromAnEmptySectionHasItsComponentsAndDefaults) {
  struct Case {
    EntityType kind;
    const Names* names;
    Names (*bundle_names)();
    std::optional<MinimapComponent> minimap;
    std::optional<InteractAccess> access;  // none: not opened at all
    // The storage form: a new grid of so many slots, or none for the owner's storage.
    std::optional<std::optional<std::uint64_t>> storage;
    std::function<void(const ecs::World&, ecs::Entity)> particular;
  };
  const MinimapComponent structure{.icon = 16};
  const auto loot = [](EntityType kind) { return MinimapComponent{.icon = entity_type_code(kind), .global = true}; };
  const auto no_drops = [](const ecs::World& w, ecs::Entity e) {
    const auto* drops = w.get<DropSetComponent>(e);
    ASSERT_NE(drops, nullptr);
    EXPECT_TRUE(drops->sets.empty());
    EXPECT_TRUE(drops->allowance.empty());
    EXPECT_EQ(drops->experience, 0);
    EXPECT_FALSE(drops->prevent_bonus_allowance || drops->rate_limited);
  };
  const auto nothing = [](const ecs::World&, ecs::Entity) {};
  const auto idle_bar = [](const ecs::World& w, ecs::Entity e) {
    const auto* bar = w.get<ProgressBarComponent>(e);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->image.value.empty());
    EXPECT_FALSE(bar->started.value.has_value());
    EXPECT_EQ(bar->progress.value, 0.0f);
    EXPECT_EQ(bar->speed.value, 0.0f);
    expect_fresh(bar->image, "image");
    expect_fresh(bar->started, "started");
    expect_fresh(bar->progress, "progress");
    expect_fresh(bar->speed, "speed");
  };
  const auto repair_box = [&](const ecs::World& w, ecs::Entity e) {
    const auto* repair = w.get<RepairComponent>(e);
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->timer, 0.0);
    EXPECT_EQ(repair->timeout, 0.0);
    EXPECT_EQ(repair->speed, 0);
    EXPECT_FALSE(w.has<SmelterComponent>(e));
    idle_bar(w, e);
  };
  const Case cases[] = {
      {EntityType::Chest, &kStorageChest, &testing::bundle_component_names<StorageChestBundle>, structure,
       InteractAccess::Related, std::optional<std::uint64_t>{20}, nothing},
      {EntityType::PrivateChest, &kStorageChest, &testing::bundle_component_names<StorageChestBundle>,
       MinimapComponent{.icon = 16, .owner_only = true}, InteractAccess::Owner, std::optional<std::uint64_t>{},
       nothing},
      {EntityType::FreeChest, &kFreeChest, &testing::bundle_component_names<FreeChestBundle>, std::nullopt,
       InteractAccess::Anyone, std::optional<std::uint64_t>{20}, nothing},
      {EntityType::VacuumChest, &kVacuumChest, &testing::bundle_component_names<VacuumChestBundle>, structure,
       InteractAccess::Related, std::optional<std::uint64_t>{9},
       [](const ecs::World& w, ecs::Entity e) {
         const auto* vacuum = w.get<VacuumComponent>(e);
         ASSERT_NE(vacuum, nullptr);
         EXPECT_TRUE(vacuum->pulled.empty());
         EXPECT_EQ(vacuum->radius, 0.0f);
         EXPECT_EQ(vacuum->max_speed, 0.0f);
         EXPECT_EQ(vacuum->start_speed, 0.0f);
         EXPECT_EQ(vacuum->collect_radius, 0.0f);
         EXPECT_EQ(vacuum->search_timeout, 0.0);
         EXPECT_EQ(vacuum->time_left, 0.0);
         const auto* part = w.get<ElectricalComponent>(e);
         ASSERT_NE(part, nullptr);
         EXPECT_EQ(part->produce_power, 0);
         EXPECT_EQ(part->consume_power, 0);
         EXPECT_FALSE(part->energized.value);
         EXPECT_FALSE(part->overload.value);
         EXPECT_TRUE(part->enabled.value);
         expect_fresh(part->energized, "energized");
         expect_fresh(part->overload, "overload");
         expect_fresh(part->enabled, "enabled");
         EXPECT_TRUE(part->state_changed) << "the electricity step files the new part";
       }},
      {EntityType::SecretChest, &kUnhealingLootChest, &testing::bundle_component_names<UnhealingLootChestBundle>,
       loot(EntityType::SecretChest), std::nullopt, std::nullopt, no_drops},
      {EntityType::ForestChest, &kUnhealingLootChest, &testing::bundle_component_names<UnhealingLootChestBundle>,
       loot(EntityType::ForestChest), std::nullopt, std::nullopt, no_drops},
      {EntityType::SpiderChest, &kLootChest, &testing::bundle_component_names<LootChestBundle>,
       loot(EntityType::SpiderChest), std::nullopt, std::nullopt, no_drops},
      {EntityType::BlackChest, &kLootChest, &testing::bundle_component_names<LootChestBundle>,
       loot(EntityType::BlackChest), std::nullopt, std::nullopt, no_drops},
      {EntityType::SwampChest, &kLootChest, &testing::bundle_component_names<LootChestBundle>,
       loot(EntityType::SwampChest), std::nullopt, std::nullopt, no_drops},
      {EntityType::DaemonChest, &kLootChest, &testing::bundle_component_names<LootChestBundle>,
       loot(EntityType::DaemonChest), std::nullopt, std::nullopt, no_drops},
      {EntityType::RepairBox, &kRepairBox, &testing::bundle_component_names<RepairBoxBundle>, structure,
       InteractAccess::Anyone, std::optional<std::uint64_t>{1}, repair_box},
      {EntityType::PremiumRepairBox, &kRepairBox, &testing::bundle_component_names<RepairBoxBundle>, structure,
       InteractAccess::Related, std::optional<std::uint64_t>{1}, repair_box},
      {EntityType::Smelter, &kSmelter, &testing::bundle_component_names<SmelterBundle>, structure,
       InteractAccess::Anyone, std::optional<std::uint64_t>{1},
       [&](const ecs::World& w, ecs::Entity e) {
         const auto* smelter = w.get<SmelterComponent>(e);
         ASSERT_NE(smelter, nullptr);
         EXPECT_TRUE(smelter->map.empty());
         EXPECT_EQ(smelter->timeout.value, 0.0f);
         EXPECT_EQ(smelter->current_max_timeout.value, 0.0f);
         EXPECT_EQ(smelter->contents_key, 0u);
         EXPECT_FALSE(smelter->is_processing.value);
         EXPECT_FALSE(smelter->is_empty.value);
         expect_fresh(smelter->timeout, "timeout");
         expect_fresh(smelter->current_max_timeout, "current_max_timeout");
         expect_fresh(smelter->is_processing, "is_processing");
         expect_fresh(smelter->is_empty, "is_empty");
         EXPECT_FALSE(w.has<RepairComponent>(e));
         idle_bar(w, e);
       }},
  };
  PrefabWorld w;
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    EXPECT_EQ(c.bundle_names(), *c.names) << "insertion order";
    const ecs::Entity e = create_entity_of_type(c.kind, w.world, section_of(c.kind));
    EXPECT_EQ(w.sorted_component_names(e), PrefabWorld::sorted(*c.names));

    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    EXPECT_NE(w.world.get<IdComponent>(e)->id, 0u);
    const auto* transform = w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform->position.value.x, 0.0f);
    EXPECT_EQ(transform->position.value.y, 0.0f);
    EXPECT_EQ(transform->rotation.value, 0.0f);
    const auto* health = w.world.get<HealthComponent>(e);
    EXPECT_EQ(health->health.value, 0.0f);
    EXPECT_EQ(health->max_health.value, 0.0f);
    expect_fresh(health->health, "health");
    const auto* receiver = w.world.get<DamageReceiverComponent>(e);
    EXPECT_TRUE(receiver->takes_damage);
    EXPECT_FALSE(receiver->takes_power);
    EXPECT_EQ(receiver->last_item, modules::inventory::kNoItem);
    EXPECT_EQ(receiver->last_second_item, modules::inventory::kNoItem);
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());
    const auto* body = w.world.get<PhysicsComponent>(e);
    EXPECT_EQ(body->shape.half_extents().x, 1.0f);
    EXPECT_EQ(body->shape.half_extents().y, 1.0f);
    EXPECT_EQ(body->angular_friction, 1000.0f);
    EXPECT_FALSE(body->is_static);
    if (const auto* regeneration = w.world.get<RegenerationComponent>(e)) {
      EXPECT_EQ(regeneration->timeout, 0.0);
      EXPECT_EQ(regeneration->speed, 0.0f);
    }

    const auto* minimap = w.world.get<MinimapComponent>(e);
    ASSERT_EQ(minimap != nullptr, c.minimap.has_value());
    if (minimap) {
      EXPECT_EQ(minimap->icon, c.minimap->icon);
      EXPECT_EQ(minimap->global, c.minimap->global);
      EXPECT_EQ(minimap->owner_only, c.minimap->owner_only);
      EXPECT_FALSE(minimap->night_only || minimap->hidden_from_strangers || minimap->always_listed);
    }
    const auto* interact = w.world.get<InteractComponent>(e);
    ASSERT_EQ(interact != nullptr, c.access.has_value());
    if (interact) {
      EXPECT_EQ(interact->enabled, 1);
      EXPECT_EQ(interact->access, *c.access);
      EXPECT_EQ(interact->kind, InteractKind::Chest);
      EXPECT_EQ(interact->extra, 0);
    }
    const auto* chest = w.world.get<ChestTemplate>(e);
    ASSERT_EQ(chest != nullptr, c.storage.has_value());
    if (chest) {
      EXPECT_FALSE(chest->items.has_value());
      EXPECT_EQ(new_grid_slots(*chest), *c.storage);
      if (!c.storage->has_value()) { EXPECT_TRUE(std::holds_alternative<PrivateChestGrid>(chest->grid)); }
    }
    c.particular(w.world, e);
  }
}

// ".chest.items" as a list of tables and as a JSON text; a private chest
// reads them too, and a work station takes them into its one slot.
TEST(StoragePrefabs, AChestReadsItsItemsAsAListOrAsJsonText) {
  PrefabWorld w(R"({"entities": {
    "chest": {"chest": {"items": [{"item": "sword", "count": 5}, {"item": "Log", "count": 1}]}},
    "freechest": {"chest": {"items": "[{\"item\": \"sword\", \"count\": 5}, {\"item\": \"log\", \"count\": 1}]"}},
    "privatechest": {"chest": {"items": [{"item": "rock", "count": 2}]}},
    "repairbox": {"chest": {"items": "[[\"sword\", 1]]"}},
    "vacuumchest": {"chest": {"items": "not json"}}}})");
  const std::vector<std::pair<modules::inventory::ItemType, std::uint64_t>> sword_and_log = {{item::Sword, 5},
                                                                                             {item::Log, 1}};
  const auto items_of = [&](EntityType kind) {
    const ecs::Entity e = create_entity_of_type(kind, w.world, section_of(kind));
    std::optional<std::vector<std::pair<modules::inventory::ItemType, std::uint64_t>>> out;
    if (const auto& items = w.world.get<ChestTemplate>(e)->items) {
      out.emplace();
      for (const ChestItem& entry : *items) out->emplace_back(entry.kind, entry.count);
    }
    return out;
  };
  EXPECT_EQ(items_of(EntityType::Chest), sword_and_log);
  EXPECT_EQ(items_of(EntityType::FreeChest), sword_and_log);
  EXPECT_EQ(items_of(EntityType::PrivateChest), (std::vector<std::pair<modules::inventory::ItemType, std::uint64_t>>{
                                                    {item::Rock, 2}}));
  EXPECT_EQ(items_of(EntityType::RepairBox), (std::vector<std::pair<modules::inventory::ItemType, std::uint64_t>>{
                                                 {item::Sword, 1}}));
  EXPECT_EQ(items_of(EntityType::VacuumChest), std::nullopt) << "a text that is no list keeps no items";
}

// The same section built twice: two bundles that differ in their ids only,
// and a private chest that differs from a chest in its code, its access, its
// storage form and its minimap flag only.
TEST(StoragePrefabs, KindsOfOneFamilyDifferOnlyInTheirRowsValues) {
  const std::string section = R"({
    "health": {"start_health": 150}, "regeneration": {"timeout": 5, "speed": 0.1},
    "physics": {"shape": {"shape": "circle", "radius": 0.75}, "is_static": true}, "tags": ["buildings"],
    "chest": {"items": [{"item": "log", "count": 3}]}, "repair": {"timeout": 2, "speed": 7},
    "dropset": {"experience": 12, "sets": [{"ty": "allday", "%": 3, "log": 1}]}})";
  std::string settings = R"({"entities": {)";
  for (const EntityType kind : {EntityType::Chest, EntityType::PrivateChest, EntityType::RepairBox,
                                EntityType::PremiumRepairBox, EntityType::SpiderChest, EntityType::DaemonChest}) {
    settings += "\"" + std::string(entity_type_name(kind)) + "\": " + section + ",";
  }
  settings.back() = '}';
  settings += "}";
  PrefabWorld w(settings);
  const auto values = [&](ecs::Entity e) {
    std::string out = fmt::format("health {};", w.world.get<HealthComponent>(e)->max_health.value);
    out += fmt::format("regen {} {};", w.world.get<RegenerationComponent>(e)->timeout,
                       w.world.get<RegenerationComponent>(e)->speed);
    out += fmt::format("body {} {};", w.world.get<PhysicsComponent>(e)->shape.radius(),
                       w.world.get<PhysicsComponent>(e)->is_static);
    out += fmt::format("tags {};", w.world.get<TagsComponent>(e)->tags.size());
    if (const auto* c = w.world.get<ChestTemplate>(e)) out += fmt::format("items {};", c->items ? c->items->size() : 99);
    if (const auto* r = w.world.get<RepairComponent>(e)) out += fmt::format("repair {} {} {};", r->timer, r->timeout, r->speed);
    if (const auto* d = w.world.get<DropSetComponent>(e)) out += fmt::format("drops {} {};", d->sets.size(), d->experience);
    return out;
  };
  const auto make = [&](EntityType kind) { return create_entity_of_type(kind, w.world, section_of(kind)); };
  for (const auto& [first_kind, second_kind] : std::vector<std::pair<EntityType, EntityType>>{
           {EntityType::Chest, EntityType::Chest},
           {EntityType::Chest, EntityType::PrivateChest},
           {EntityType::RepairBox, EntityType::PremiumRepairBox},
           {EntityType::SpiderChest, EntityType::DaemonChest}}) {
    SCOPED_TRACE(entity_type_name(second_kind));
    const ecs::Entity first = make(first_kind);
    const ecs::Entity second = make(second_kind);
    EXPECT_EQ(values(second), values(first));
    EXPECT_NE(values(first).find("health 150;"), std::string::npos) << values(first);
    EXPECT_NE(w.world.get<IdComponent>(second)->id, w.world.get<IdComponent>(first)->id);
    EXPECT_EQ(w.component_names(second), w.component_names(first));
  }
  const ecs::Entity box = make(EntityType::RepairBox);
  EXPECT_EQ(w.world.get<RepairComponent>(box)->timer, 2.0) << "a new box waits a full period";
}

// Values no reading can accept stop start-up naming their key; a built
// entity of such a section is refused (logged), never half made.
TEST(StoragePrefabs, AChestEntryWithoutCountAndAnUnusableRecipeStopStartUp) {
  struct Case {
    EntityType kind;
    const char* section;
    const char* key;
  } cases[] = {
      {EntityType::Chest, R"({"chest": {"items": [{"item": "log"}]}})", "entities.chest.chest.items"},
      {EntityType::FreeChest, R"({"chest": {"items": [{"item": "wood", "count": 1}]}})",
       "entities.freechest.chest.items"},
      {EntityType::RepairBox, R"({"chest": {"items": [{"item": "sword"}]}})", "entities.repairbox.chest.items"},
      {EntityType::Smelter,
       R"({"smelter": {"map": [{"source": "log", "source_count": 0, "target": "rock", "target_count": 1, "timeout": 1}]}})",
       "entities.smelter.smelter.map"},
      {EntityType::Smelter,
       R"({"smelter": {"map": [{"source": "log", "source_count": 2, "target": "rock", "target_count": -3, "timeout": 1}]}})",
       "entities.smelter.smelter.map"},
      {EntityType::Smelter,
       R"({"smelter": {"map": [{"source": "log", "target": "rock", "target_count": 1, "timeout": 1}]}})",
       "entities.smelter.smelter.map"},
      {EntityType::SecretChest, R"({"dropset": {"sets": [{"ty": "allday", "%": 5, "gems": 1}]}})",
       "entities.secretchest.dropset.sets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const std::string json =
        std::string(R"({"entities": {")") + std::string(entity_type_name(c.kind)) + "\": " + c.section + "}}";
    PrefabWorld w(json);
    const auto error = check_entity_settings(w.config());
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(c.key), std::string::npos) << *error;
    // While the game runs the entity is still made, with the builder's value.
    velmoran::testing::LogCapture log;
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type(c.kind, w.world, section_of(c.kind))));
    w.world.maintain();
    EXPECT_EQ(w.world.read<EntityTypeComponent>().size(), 1u);
    EXPECT_NE(log.text().find(c.key), std::string::npos) << log.text();
  }
}

// Every container has health: a section without a start value is warned of
// at start-up (it would die on its first tick); one with it is not.
TEST(StoragePrefabs, AContainerWithoutStartHealthIsWarnedOf) {
  const auto config = Config::from_json_text(R"({"entities": {"chest": {"health": {"start_health": 50}}}})").value();
  const auto warnings = entity_settings_warnings(config);
  const auto warned = [&](EntityType kind) {
    const std::string key = section_of(kind) + ".health.start_health";
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& warning) { return warning.find(key) != std::string::npos; });
  };
  EXPECT_FALSE(warned(EntityType::Chest));
  for (const EntityType kind : {EntityType::PrivateChest, EntityType::FreeChest, EntityType::VacuumChest,
                                EntityType::SecretChest, EntityType::DaemonChest, EntityType::RepairBox,
                                EntityType::PremiumRepairBox, EntityType::Smelter}) {
    EXPECT_TRUE(warned(kind)) << entity_type_name(kind);
  }
}

// ---- from a built container to its inventory and its work --------------------

constexpr const char* kItems = R"("items": {
    "sword": {"item_type": "sword", "stack": 1, "weight": 1.0, "durability": 200,
              "item_action": {"type": "none"}},
    "log": {"item_type": "log", "stack": 100, "weight": 0.1, "durability": -1, "item_action": {"type": "none"}},
    "deadlog": {"item_type": "deadlog", "stack": 100, "weight": 0.1, "durability": -1, "item_action": {"type": "none"}},
    "rock": {"item_type": "rock", "stack": 100, "weight": 0.1, "durability": -1, "item_action": {"type": "none"}}})";

// The server's world as far as containers need it, with the items above.
struct ContainerWorld {
  PrefabWorld w;
  modules::inventory::ItemsDatabase database;
  modules::inventory::ChestMaintenanceSystem maintenance{database};

  explicit ContainerWorld(const std::string& entities)
      : w(std::string("{") + kItems + R"(, "entities": )" + entities + "}") {
    database = modules::inventory::load_items_database(w.config()).value();
    w.world.insert_resource(core::gameworld::PerfStatistics{});
    w.world.insert_resource(core::gameworld::Time{});
    w.world.insert_resource(modules::accounts::StorageBags{});
  }
  ecs::Entity make(EntityType kind) {
    const ecs::Entity e = create_entity_of_type(kind, w.world, section_of(kind));
    w.world.maintain();
    return e;
  }
  // The chest maintenance's pass and the maintenance after it (the bags' components arrive).
  void settle() {
    maintenance.run(w.world);
    w.world.maintain();
  }
  const modules::inventory::Grid* grid_of(ecs::Entity container) const {
    const auto* chest = w.world.get<ChestComponent>(container);
    if (chest == nullptr) return nullptr;
    const auto* bag = w.world.get<modules::inventory::BagComponent>(chest->bag);
    return bag == nullptr ? nullptr : &bag->grid.value;
  }
  void tick(double seconds) { w.world.fetch_mut<core::gameworld::Time>().delta = seconds; }
};

TEST(StorageFlow, EachContainerGetsItsInventoryFromItsTemplate) {
  ContainerWorld s(R"({
    "chest": {"chest": {"items": [{"item": "log", "count": 150}, {"item": "rock", "count": 3}]}},
    "vacuumchest": {}, "freechest": {"chest": {"items": [{"item": "sword", "count": 1}]}},
    "smelter": {"chest": {"items": [{"item": "log", "count": 5}, {"item": "rock", "count": 1}]}}})");
  struct Case {
    EntityType kind;
    std::size_t slots;
    std::vector<std::pair<modules::inventory::ItemType, std::uint64_t>> stacks;  // in slot order
  };
  const Case cases[] = {
      {EntityType::Chest, 20, {{item::Log, 100}, {item::Log, 50}, {item::Rock, 3}}},
      {EntityType::VacuumChest, 9, {}},
      {EntityType::FreeChest, 20, {{item::Sword, 1}}},
      {EntityType::Smelter, 1, {{item::Log, 5}}},  // what does not fit is dropped
      {EntityType::RepairBox, 1, {}},
  };
  std::vector<ecs::Entity> made;
  for (const Case& c : cases) made.push_back(s.make(c.kind));
  s.settle();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(entity_type_name(c.kind));
    EXPECT_FALSE(s.w.world.has<ChestTemplate>(made[i])) << "the template is used up";
    const auto* grid = s.grid_of(made[i]);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->slots.size(), c.slots);
    std::vector<std::pair<modules::inventory::ItemType, std::uint64_t>> stacks;
    for (const auto& slot : grid->slots) {
      if (slot.stack) stacks.emplace_back(slot.stack->kind(), slot.stack->count);
    }
    EXPECT_EQ(stacks, c.stacks);
    EXPECT_FALSE(s.w.world.get<ChestComponent>(made[i])->owner.has_value());
  }
}

// Every private chest of one player shows that player's storage bag, and
// only to that player; one without a living parent gets no inventory.
TEST(StorageFlow, PrivateChestsShareTheirOwnersStorageBag) {
  ContainerWorld s(R"({"privatechest": {"chest": {"items": [{"item": "log", "count": 5}]}}})");
  const ecs::Entity owner = s.w.world.create_entity();
  const ecs::Entity other = s.w.world.create_entity();
  const auto owned_by = [&](ecs::Entity parent) {
    const ecs::Entity chest = s.make(EntityType::PrivateChest);
    s.w.world.insert(chest, modules::hierarchy::ChildComponent{parent, {}});
    return chest;
  };
  const ecs::Entity first = owned_by(owner);
  const ecs::Entity second = owned_by(owner);
  const ecs::Entity strangers = owned_by(other);
  const ecs::Entity orphan = s.make(EntityType::PrivateChest);
  s.w.world.maintain();
  velmoran::testing::LogCapture log;
  s.settle();

  const auto* a = s.w.world.get<ChestComponent>(first);
  const auto* b = s.w.world.get<ChestComponent>(second);
  const auto* c = s.w.world.get<ChestComponent>(strangers);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->bag, b->bag) << "one storage for every chest of a player";
  EXPECT_NE(a->bag, c->bag);
  EXPECT_EQ(a->owner, owner);
  EXPECT_EQ(c->owner, other);
  EXPECT_EQ(s.w.world.get<EntityTypeComponent>(a->bag)->kind, EntityType::Bag);
  EXPECT_EQ(s.w.world.fetch<modules::accounts::StorageBags>().bags.at(owner).bag, a->bag);
  EXPECT_FALSE(s.w.world.has<modules::inventory::BagComponent>(a->bag))
      << "the storage's slots come from the account store, not from the chest's items";

  EXPECT_FALSE(s.w.world.has<ChestComponent>(orphan));
  EXPECT_FALSE(s.w.world.has<ChestTemplate>(orphan));
  EXPECT_EQ(testing::count_of(log.text(), "Private chest without parent"), 1u) << log.text();
}

// A damaged sword in a repair box mends by the box's speed every period and
// the box's bar shows it; a smelter turns its logs into dead logs.
TEST(StorageFlow, TheStationsWorkOnWhatLiesInTheirSlot) {
  ContainerWorld s(R"({
    "repairbox": {"repair": {"timeout": 1.0, "speed": 10}},
    "smelter": {"smelter": {"map": [{"source": "log", "source_count": 2, "target": "deadlog", "target_count": 1,
                                     "timeout": 0.5}]},
                "chest": {"items": [{"item": "log", "count": 4}]}}})");
  const ecs::Entity box = s.make(EntityType::RepairBox);
  const ecs::Entity smelter = s.make(EntityType::Smelter);
  s.settle();
  auto* bag = s.w.world.write<modules::inventory::BagComponent>().get_mut(s.w.world.get<ChestComponent>(box)->bag);
  auto sword = modules::inventory::make_item_stack(*modules::inventory::find_item_info(s.database, item::Sword), 1);
  sword.item.durability = 50;
  bag->grid.value.slots[0].stack = sword;

  modules::crafting::RepairSystem repair{s.database};
  modules::crafting::SmelterSystem smelting{s.database};
  const auto run = [&](double seconds) {
    s.tick(seconds);
    repair.run(s.w.world);
    smelting.run(s.w.world);
    s.w.world.maintain();
  };
  const auto durability = [&] { return s.grid_of(box)->slots[0].stack->item.durability; };
  run(0.6);  // the box waits its first period
  EXPECT_EQ(durability(), 50);
  run(0.6);
  EXPECT_EQ(durability(), 70);
  const auto* bar = s.w.world.get<ProgressBarComponent>(box);
  EXPECT_EQ(bar->image.value, "sword");
  EXPECT_TRUE(bar->started.value.has_value());
  EXPECT_FLOAT_EQ(bar->progress.value, 70.0f / 200.0f);
  EXPECT_FLOAT_EQ(bar->speed.value, 0.1f);
  EXPECT_TRUE(bar->progress.dirty && bar->progress.is_setted);

  const auto* smelted = s.grid_of(smelter);
  ASSERT_TRUE(smelted->slots[0].stack);
  EXPECT_EQ(smelted->slots[0].stack->kind(), item::DeadLog);
  EXPECT_EQ(smelted->slots[0].stack->count, 2u);
  EXPECT_FALSE(s.w.world.get<SmelterComponent>(smelter)->is_processing.value);
}

// A vacuum chest as built pulls a lying item into the bag the chest
// maintenance made for it, but only while its part is powered.
TEST(StorageFlow, APoweredVacuumChestTakesInALyingItem) {
  for (const bool powered : {false, true}) {
    SCOPED_TRACE(powered ? "powered" : "without power");
    ContainerWorld s(R"({"vacuumchest": {"vacuum": {"radius": 5.0, "max_speed": 4.0, "start_speed": 1.0,
                                                     "collect_radius": 1.0, "search_timeout": 0.5},
                                          "electrical": {"consume_power": 1}}})");
    auto& world = s.w.world;
    modules::environment::VacuumSystem vacuum{s.database};
    ecs::ensure_access<modules::environment::VacuumSystem>(world);
    world.insert_resource(modules::spatial::make_game_spatial_hash());
    const ecs::Entity chest = s.make(EntityType::VacuumChest);
    world.write<TransformComponent>().get_mut(chest)->position.value = {10.0f, 10.0f};
    // The electricity step decides the power; here the test does.
    world.write<ElectricalComponent>().get_mut(chest)->energized.value = powered;
    s.settle();

    const ecs::Entity lying = world.create_entity();
    world.insert(lying, TransformComponent({10.5f, 10.0f}, 0.0f));
    world.insert(lying, EntityTypeComponent{EntityType::Item});
    modules::drop::DropComponent drop;
    drop.item_type.value = item::Log;
    drop.item_count.value = 7;
    world.insert(lying, drop);
    world.fetch_mut<modules::spatial::SpatialHash>().insert(lying, {10.5f, 10.0f});
    world.maintain();

    s.tick(0.6);  // past the first search period
    vacuum.run(world);
    world.maintain();
    vacuum.run(world);
    world.maintain();
    const auto& slots = s.grid_of(chest)->slots;
    ASSERT_EQ(slots.size(), 9u);
    EXPECT_EQ(world.is_alive(lying), !powered);
    EXPECT_EQ(slots[0].stack.has_value(), powered);
    if (powered && slots[0].stack) {
      EXPECT_EQ(slots[0].stack->kind(), item::Log);
      EXPECT_EQ(slots[0].stack->count, 7u);
    }
  }
}

// Who is offered a container: the interaction search lets a private chest
// and a premium box reach their owner only, never a stranger.
TEST(StorageFlow, AStrangerIsNeverOfferedAPrivateChestOrAPremiumBox) {
  struct Case {
    EntityType kind;
    bool owned;  // a child of the owner, as the build pipeline makes it
    bool owner_offered;
    bool stranger_offered;
  } cases[] = {
      {EntityType::FreeChest, false, true, true},
      {EntityType::Chest, true, true, false},
      // A map's chest has no owner: it is related to nobody.
      {EntityType::Chest, false, false, false},
      {EntityType::PrivateChest, true, true, false},
      {EntityType::PremiumRepairBox, true, true, false},
      {EntityType::RepairBox, true, true, true},
      {EntityType::Smelter, true, true, true},
      {EntityType::VacuumChest, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_name(c.kind));
    ContainerWorld s("{\"" + std::string(entity_type_name(c.kind)) + R"(": {"health": {"start_health": 100}}})");
    auto& world = s.w.world;
    ecs::ensure_access<modules::interact::InteractSearchSystem>(world);
    world.insert_resource(modules::spatial::make_game_spatial_hash());
    const auto with_id = [&](ecs::Entity e, Vec2 at) {
      const std::uint64_t id = modules::id::next_entity_id();
      if (!world.has<IdComponent>(e)) world.insert(e, IdComponent{id});
      modules::id::register_in_entity_table(world.fetch_mut<modules::id::EntityTable>(),
                                            world.get<IdComponent>(e)->id, e);
      world.write<TransformComponent>().get_mut(e)->position.value = at;
      world.fetch_mut<modules::spatial::SpatialHash>().insert(e, at);
    };
    const auto player = [&] {
      const ecs::Entity e = world.create_entity();
      world.insert(e, TransformComponent({0.0f, 0.0f}, 0.0f));
      HealthComponent health;
      health.health.value = 100.0f;
      world.insert(e, health);
      world.insert(e, modules::interaction::InteractSearchComponent{});
      world.insert(e, modules::network::NetworkComponent{});
      with_id(e, {0.0f, 0.0f});
      return e;
    };
    const ecs::Entity owner = player();
    const ecs::Entity stranger = player();
    const ecs::Entity container = s.make(c.kind);
    with_id(container, {1.0f, 0.0f});
    if (c.owned) {
      world.insert(container, modules::hierarchy::ChildComponent{owner, {}});
      world.write<modules::hierarchy::ChildComponent>().get_mut(container)->parent_id.value =
          world.get<IdComponent>(owner)->id;
    }
    world.maintain();
    s.settle();
    ASSERT_TRUE(world.has<ChestComponent>(container)) << "opened only once it has its bag";
    modules::interact::InteractSearchSystem search{2.5f};
    world.maintain();
    search.run(world);
    const auto offered = [&](ecs::Entity who) {
      return world.get<modules::interaction::InteractSearchComponent>(who)->current_target.value ==
             world.get<IdComponent>(container)->id;
    };
    EXPECT_EQ(offered(owner), c.owner_offered);
    EXPECT_EQ(offered(stranger), c.stranger_offered);
  }
}

}  // namespace
}  // namespace velmoran::entities::storage_cases
