// Placed objects: heat and cold stations, the wooden plate, loot crates and
// easter eggs, spikes, the boost pad and the platform. Their components from
// an empty section, the kinds that differ only in their code, and the keys
// whose reading matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/gameworld/log_capture.h"
#include "entities/crates.h"
#include "entities/factory.h"
#include "entities/pads.h"
#include "entities/settings_check.h"
#include "entities/stations.h"
#include "fmt/format.h"
#include "prefab_world.h"

namespace velmoran::entities::placed_cases {
namespace {

using modules::collisiondamage::CollisionDamageComponent;
using modules::consumer::ConsumerComponent;
using modules::damage::DamageReceiverComponent;
using modules::damage::MirrorDamageComponent;
using modules::dropset::DropSetComponent;
using modules::environment::BoostPadComponent;
using modules::environment::ColdComponent;
using modules::environment::HeatComponent;
using modules::environment::PlateComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::interaction::InteractAccess;
using modules::interaction::InteractComponent;
using modules::interaction::InteractKind;
using modules::inventory::KeyType;
using modules::lootbox::CrateComponent;
using modules::minimap::MinimapComponent;
using modules::physics::PhysicsComponent;
using modules::regeneration::RegenerationComponent;
using modules::tags::TagsComponent;
using testing::PrefabWorld;
using Names = std::vector<std::string_view>;

const Names kHeatStation = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                            "PhysicsComponent", "RegenerationComponent", "ConsumerComponent", "InteractComponent",
                            "DamageReceiverComponent", "HeatComponent", "TagsComponent", "MinimapComponent"};
const Names kColdStation = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                            "PhysicsComponent", "RegenerationComponent", "ConsumerComponent", "InteractComponent",
                            "DamageReceiverComponent", "ColdComponent", "TagsComponent", "MinimapComponent"};
const Names kPlate = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                      "PhysicsComponent", "RegenerationComponent", "InteractComponent", "DamageReceiverComponent",
                      "PlateComponent", "MinimapComponent", "TagsComponent"};
const Names kCrate = {"CrateComponent", "EntityTypeComponent", "TransformComponent", "IdComponent",
                      "PhysicsComponent", "DropSetComponent", "TagsComponent", "HealthComponent",
                      "DamageReceiverComponent"};
const Names kSpikes = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                       "RegenerationComponent", "PhysicsComponent", "CollisionDamageComponent",
                       "MirrorDamageComponent", "DamageReceiverComponent", "DropSetComponent", "TagsComponent"};
const Names kBoostPad = {"EntityTypeComponent", "TransformComponent", "IdComponent", "PhysicsComponent",
                         "DropSetComponent", "TagsComponent", "HealthComponent", "RegenerationComponent",
                         "DamageReceiverComponent", "BoostPadComponent"};
const Names kPlatform = {"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                         "RegenerationComponent", "PhysicsComponent", "PlatformComponent", "DamageReceiverComponent",
                         "DropSetComponent", "TagsComponent"};

std::string section_of(EntityType kind) { return "entities." + std::string(entity_type_name(kind)); }

// What the settings decide about an entity, as one text: two entities built
// from equal settings give equal texts whatever their code and id.
std::string built_values(const ecs::World& w, ecs::Entity e) {
  std::string out;
  if (const auto* h = w.get<HealthComponent>(e)) out += fmt::format("health {} {};", h->health.value, h->max_health.value);
  if (const auto* r = w.get<RegenerationComponent>(e)) out += fmt::format("regen {} {};", r->timeout, r->speed);
  if (const auto* p = w.get<PhysicsComponent>(e)) {
    out += fmt::format("body {} {} {} {} {} {} {} {};", int(p->shape.kind()), p->shape.half_extents().x,
                       p->shape.half_extents().y, p->shape.radius(), p->collision_groups.membership, p->is_static,
                       p->is_sensor, p->inertia);
  }
  if (const auto* t = w.get<TagsComponent>(e)) out += fmt::format("tags {};", t->tags.size());
  if (const auto* d = w.get<DamageReceiverComponent>(e)) out += fmt::format("takes {} {};", d->takes_damage, d->takes_power);
  if (const auto* d = w.get<DropSetComponent>(e)) out += fmt::format("drops {} {};", d->sets.size(), d->experience);
  if (const auto* c = w.get<ConsumerComponent>(e)) {
    out += fmt::format("fuel {} {} {} {} {} {};", c->item_type, c->item_count_max, c->consume_chunk, c->consume_speed,
                       c->time_left, c->consume_timeout);
  }
  if (const auto* heat = w.get<HeatComponent>(e)) out += fmt::format("heat {};", heat->affect_distance);
  if (const auto* c = w.get<CrateComponent>(e)) out += fmt::format("crate {} {};", int(c->key_type), c->sets.size());
  if (const auto* c = w.get<CollisionDamageComponent>(e)) out += fmt::format("contact {} {};", c->damage, c->timeout);
  if (const auto* m = w.get<MirrorDamageComponent>(e)) out += fmt::format("mirror {};", m->value);
  if (const auto* i = w.get<InteractComponent>(e)) out += fmt::format("interact {} {};", int(i->access), int(i->kind));
  if (const auto* m = w.get<MinimapComponent>(e)) out += fmt::format("minimap {};", m->icon);
  return out;
}

TEST(PlacedPrefabs, EveryKindFromAnEmptySectionHasItsComponentsAndDefaults) {
  struct Case {
    EntityType kind;
    const Names* names;
    Names (*bundle_names)();
    std::optional<std::uint16_t> minimap;
    std::optional<InteractComponent> interact;
    // The values particular to the kind.
    std::function<void(const ecs::World&, ecs::Entity)> particular;
  };
  const InteractComponent fuelling{1, InteractAccess::Anyone, InteractKind::Consumer, 0};
  const auto empty_station = [](const ecs::World& w, ecs::Entity e) {
    const auto* fuel = w.get<ConsumerComponent>(e);
    ASSERT_NE(fuel, nullptr);
    EXPECT_EQ(fuel->item_type, modules::inventory::item::Sword);
    EXPECT_EQ(fuel->item_count, 0);
    EXPECT_EQ(fuel->item_count_max, 0);
    EXPECT_EQ(fuel->consume_chunk, 0);
    EXPECT_EQ(fuel->consume_speed, 0);
    EXPECT_EQ(fuel->time_left, 0.0);
    EXPECT_EQ(fuel->consume_timeout, 0.0);
    EXPECT_EQ(fuel->progress.value, 0.0f);
    EXPECT_TRUE(fuel->progress.dirty);
    EXPECT_FALSE(fuel->progress.is_setted);
  };
  const auto heat_station = [&](const ecs::World& w, ecs::Entity e) {
    empty_station(w, e);
    ASSERT_NE(w.get<HeatComponent>(e), nullptr);
    EXPECT_EQ(w.get<HeatComponent>(e)->affect_distance, 0.0f);
  };
  const auto closed_crate = [](const ecs::World& w, ecs::Entity e) {
    const auto* crate = w.get<CrateComponent>(e);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->key_type, KeyType::bronze);
    EXPECT_TRUE(crate->sets.empty());
    EXPECT_FALSE(crate->opened);
  };
  const auto spikes = [](const ecs::World& w, ecs::Entity e) {
    const auto* contact = w.get<CollisionDamageComponent>(e);
    ASSERT_NE(contact, nullptr);
    const CollisionDamageComponent fresh;
    EXPECT_EQ(contact->damage, fresh.damage);
    EXPECT_EQ(contact->timeout, fresh.timeout);
    EXPECT_EQ(contact->timer, fresh.timer);
    EXPECT_EQ(contact->tag, fresh.tag);
    EXPECT_TRUE(contact->tag_mul.empty());
    EXPECT_TRUE(contact->ignore_tags.empty());
    EXPECT_FALSE(contact->action.has_value());
    EXPECT_EQ(w.get<MirrorDamageComponent>(e)->value, 0.0f);
  };
  const Case cases[] = {
      {EntityType::Bonfire, &kHeatStation, &testing::bundle_component_names<HeatStationBundle>, 16, fuelling,
       heat_station},
      {EntityType::Furnace, &kHeatStation, &testing::bundle_component_names<HeatStationBundle>, 16, fuelling,
       heat_station},
      {EntityType::Freezer, &kColdStation, &testing::bundle_component_names<ColdStationBundle>, 16, fuelling,
       [&](const ecs::World& w, ecs::Entity e) {
         empty_station(w, e);
         EXPECT_TRUE(w.has<ColdComponent>(e));
         EXPECT_FALSE(w.has<HeatComponent>(e));
       }},
      {EntityType::WoodenPlate, &kPlate, &testing::bundle_component_names<PlateBundle>, 16,
       InteractComponent{1, InteractAccess::Owner, InteractKind::Label, 0},
       [](const ecs::World& w, ecs::Entity e) {
         const auto* plate = w.get<PlateComponent>(e);
         ASSERT_NE(plate, nullptr);
         EXPECT_TRUE(plate->label.value.empty());
         EXPECT_TRUE(plate->label.dirty);
         EXPECT_FALSE(plate->label.is_setted);
       }},
      {EntityType::BronzeCrate, &kCrate, &testing::bundle_component_names<CrateBundle>, {}, {}, closed_crate},
      {EntityType::SilverCrate, &kCrate, &testing::bundle_component_names<CrateBundle>, {}, {}, closed_crate},
      {EntityType::GoldenCrate, &kCrate, &testing::bundle_component_names<CrateBundle>, {}, {}, closed_crate},
      {EntityType::HolidayCrate, &kCrate, &testing::bundle_component_names<CrateBundle>, {}, {}, closed_crate},
      {EntityType::EasterEgg1, &kCrate, &testing::bundle_component_names<CrateBundle>, {}, {}, closed_crate},
      {EntityType::EasterEgg2, &kCrate, &testing::bundle_component_names<CrateBundle>, {}, {}, closed_crate},
      {EntityType::EasterEgg3, &kCrate, &testing::bundle_component_names<CrateBundle>, {}, {}, closed_crate},
      {EntityType::WoodSpikes, &kSpikes, &testing::bundle_component_names<SpikesBundle>, {}, {}, spikes},
      {EntityType::DeadWoodSpikes, &kSpikes, &testing::bundle_component_names<SpikesBundle>, {}, {}, spikes},
      {EntityType::BoostPad, &kBoostPad, &testing::bundle_component_names<BoostPadBundle>, {}, {},
       [](const ecs::World& w, ecs::Entity e) {
         const auto* pad = w.get<BoostPadComponent>(e);
         ASSERT_NE(pad, nullptr);
         EXPECT_EQ(pad->speed, 0.0f);
         EXPECT_EQ(pad->angle, 0.0f);
         EXPECT_TRUE(pad->contacts.empty());
       }},
      {EntityType::Platform, &kPlatform, &testing::bundle_component_names<PlatformBundle>, {}, {},
       [](const ecs::World& w, ecs::Entity e) { EXPECT_TRUE(w.has<modules::platform::PlatformComponent>(e)); }},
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
    EXPECT_TRUE(health->health.dirty && health->max_health.dirty);
    EXPECT_FALSE(health->health.is_setted || health->max_health.is_setted);
    const auto* receiver = w.world.get<DamageReceiverComponent>(e);
    EXPECT_TRUE(receiver->takes_damage);
    EXPECT_FALSE(receiver->takes_power);
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());
    const auto* body = w.world.get<PhysicsComponent>(e);
    EXPECT_EQ(body->shape.half_extents().x, 1.0f);
    EXPECT_EQ(body->shape.half_extents().y, 1.0f);
    if (const auto* drops = w.world.get<DropSetComponent>(e)) {
      EXPECT_TRUE(drops->sets.empty());
    }
    if (const auto* regeneration = w.world.get<RegenerationComponent>(e)) {
      EXPECT_EQ(regeneration->timeout, 0.0);
      EXPECT_EQ(regeneration->speed, 0.0f);
    }

    const auto* minimap = w.world.get<MinimapComponent>(e);
    ASSERT_EQ(minimap != nullptr, c.minimap.has_value());
    if (minimap) {
      EXPECT_EQ(minimap->icon, *c.minimap);
      EXPECT_FALSE(minimap->global || minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                   minimap->always_listed);
    }
    const auto* interact = w.world.get<InteractComponent>(e);
    ASSERT_EQ(interact != nullptr, c.interact.has_value());
    if (interact) {
      EXPECT_EQ(interact->enabled, c.interact->enabled);
      EXPECT_EQ(interact->access, c.interact->access);
      EXPECT_EQ(interact->kind, c.interact->kind);
      EXPECT_EQ(interact->extra, 0);
    }
    c.particular(w.world, e);
  }
}

// Each family's kinds built from one and the same section differ in their
// code and id only.
TEST(PlacedPrefabs, KindsOfOneFamilyDifferOnlyInCodeAndId) {
  const std::string section = R"({
    "health": {"start_health": 150},
    "regeneration": {"timeout": 5, "speed": 0.1},
    "physics": {"shape": {"shape": "circle", "radius": 0.75}, "collision_group": "staticgroup", "is_static": true},
    "tags": ["buildings", "repairable"],
    "damage_receiver": {"types": ["damage", "power"]},
    "dropset": {"experience": 12, "sets": [{"ty": "allday", "%": 3}]},
    "consumer": {"item_type": "log", "item_count_max": 20, "consume_chunk": 5, "consume_speed": 1, "consume_timeout": 10},
    "temperature": {"affect_distance": 6},
    "crate": {"key_type": "silver", "sets": [{"ty": "allday", "%": 1}, {"ty": "nightly", "%": 2}]},
    "collision_damage": {"damage": 7, "timeout": 0.5},
    "mirror_damage": {"value": 0.25}})";
  const std::vector<std::vector<EntityType>> families = {
      {EntityType::Bonfire, EntityType::Furnace},
      {EntityType::WoodSpikes, EntityType::DeadWoodSpikes},
      {EntityType::BronzeCrate, EntityType::SilverCrate, EntityType::GoldenCrate, EntityType::HolidayCrate,
       EntityType::EasterEgg1, EntityType::EasterEgg2, EntityType::EasterEgg3},
  };
  std::string settings = R"({"entities": {)";
  for (const auto& family : families) {
    for (const EntityType kind : family) settings += fmt::format(R"("{}": {},)", entity_type_name(kind), section);
  }
  settings.back() = '}';
  settings += "}";
  PrefabWorld w(settings);
  for (const auto& family : families) {
    SCOPED_TRACE(entity_type_name(family.front()));
    const ecs::Entity first = create_entity_of_type(family.front(), w.world, section_of(family.front()));
    const std::string values = built_values(w.world, first);
    EXPECT_NE(values.find("health 150 150;"), std::string::npos) << values;
    for (const EntityType kind : family) {
      const ecs::Entity other = create_entity_of_type(kind, w.world, section_of(kind));
      EXPECT_EQ(built_values(w.world, other), values) << entity_type_name(kind);
      EXPECT_EQ(w.world.get<EntityTypeComponent>(other)->kind, kind);
      if (other != first) {
        EXPECT_NE(w.world.get<IdComponent>(other)->id, w.world.get<IdComponent>(first)->id);
      }
    }
  }
}

TEST(PlacedPrefabs, StationsReadTheirFuelAndOnlyHeatSourcesTheirDistance) {
  PrefabWorld w(R"({"entities": {
    "bonfire": {"consumer": {"item_type": "Log", "item_count_max": 20, "consume_chunk": 5, "consume_speed": 2,
                             "consume_timeout": 10, "item_count": 9},
                "temperature": {"affect_distance": 6.5}},
    "furnace": {"consumer": {"item_type": "nosuchitem", "item_count_max": "many", "consume_chunk": 3}},
    "freezer": {"consumer": {"consume_timeout": 4}, "temperature": {"affect_distance": 6.5}}}})");
  const ecs::Entity bonfire = create_entity_of_type(EntityType::Bonfire, w.world, "entities.bonfire");
  const auto& fuel = *w.world.get<ConsumerComponent>(bonfire);
  EXPECT_EQ(fuel.item_type, modules::inventory::item::Log);
  EXPECT_EQ(fuel.item_count_max, 20);
  EXPECT_EQ(fuel.consume_chunk, 5);
  EXPECT_EQ(fuel.consume_speed, 2);
  EXPECT_EQ(fuel.time_left, 10.0) << "the first burn waits a full period";
  EXPECT_EQ(fuel.consume_timeout, 10.0);
  EXPECT_EQ(fuel.item_count, 0) << "a new station is empty";
  EXPECT_EQ(fuel.progress.value, 0.0f);
  EXPECT_EQ(w.world.get<HeatComponent>(bonfire)->affect_distance, 6.5f);

  // An unknown item and a text for a number keep their defaults; the other keys still apply.
  const ecs::Entity furnace = create_entity_of_type(EntityType::Furnace, w.world, "entities.furnace");
  EXPECT_EQ(w.world.get<ConsumerComponent>(furnace)->item_type, modules::inventory::item::Sword);
  EXPECT_EQ(w.world.get<ConsumerComponent>(furnace)->item_count_max, 0);
  EXPECT_EQ(w.world.get<ConsumerComponent>(furnace)->consume_chunk, 3);

  const ecs::Entity freezer = create_entity_of_type(EntityType::Freezer, w.world, "entities.freezer");
  EXPECT_EQ(w.world.get<ConsumerComponent>(freezer)->time_left, 4.0);
  EXPECT_FALSE(w.world.has<HeatComponent>(freezer)) << "a freezer has no distance to read";
}

TEST(PlacedPrefabs, ACratesKeyTypeIsMatchedInAnyCaseAndItsSetsStayApartFromItsDropSets) {
  struct Case {
    const char* key_type;
    KeyType expected;
  } cases[] = {
      {R"("Golden")", KeyType::golden},
      {R"("gold")", KeyType::bronze},
      {R"("scissors")", KeyType::scissors},
      {R"("SILVER")", KeyType::silver},
      {"2", KeyType::bronze},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_type);
    PrefabWorld w(fmt::format(R"({{"entities": {{"goldencrate": {{"crate": {{"key_type": {}}}}}}}}})", c.key_type));
    const ecs::Entity crate = create_entity_of_type(EntityType::GoldenCrate, w.world, "entities.goldencrate");
    EXPECT_EQ(w.world.get<CrateComponent>(crate)->key_type, c.expected);
  }

  PrefabWorld w(R"({"entities": {"easteregg2": {
    "crate": {"sets": [{"ty": "allday", "%": 1}, {"ty": "nightly", "%": 2}]},
    "dropset": {"sets": [{"ty": "daily", "%": 5}]}}}})");
  const ecs::Entity egg = create_entity_of_type(EntityType::EasterEgg2, w.world, "entities.easteregg2");
  const auto& crate = *w.world.get<CrateComponent>(egg);
  ASSERT_EQ(crate.sets.size(), 2u);
  EXPECT_EQ(crate.sets[1].chance, 2);
  const auto& drops = *w.world.get<DropSetComponent>(egg);
  ASSERT_EQ(drops.sets.size(), 1u) << "the egg's own drop sets until it is opened";
  EXPECT_EQ(drops.sets[0].chance, 5);
}

// A key type naming none is accepted (bronze), but start-up says so, once.
TEST(PlacedPrefabs, StartUpWarnsOnceAboutACrateKeyTypeThatNamesNone) {
  velmoran::testing::LogCapture log;
  const Config config = Config::from_json_text(R"({"entities": {
    "silvercrate": {"crate": {"key_type": "silvr"}},
    "holidaycrate": {"crate": {"key_type": "Scissors"}}}})")
                            .value();
  EXPECT_EQ(check_entity_settings(config), std::nullopt) << "a warning, not an error";
  PrefabWorld w;
  for (int i = 0; i < 3; ++i) {
    const auto crate =
        create_entity_of_type_with_config(EntityType::SilverCrate, w.world, "entities.silvercrate", config);
    EXPECT_EQ(w.world.get<CrateComponent>(crate)->key_type, KeyType::bronze);
  }
  const std::string text = log.text();
  EXPECT_EQ(testing::count_of(text, "warning|velmoran::entities|entities.silvercrate.crate.key_type: \"silvr\" names "
                                    "no key type"),
            1u)
      << text;
  EXPECT_EQ(testing::count_of(text, "holidaycrate"), 0u) << text;
}

TEST(PlacedPrefabs, PadsAndSpikesReadTheirOwnKeys) {
  PrefabWorld w(R"({"entities": {
    "boostpad": {"boostpad": {"speed": 2.5}},
    "woodspikes": {"collision_damage": {"damage": 7, "timeout": 0.5, "ignore_tags": ["buildings"]},
                   "mirror_damage": {"value": 0.25}},
    "platform": {"platform": {"speed": 3}, "health": {"start_health": 250}}}})");
  const ecs::Entity pad = create_entity_of_type(EntityType::BoostPad, w.world, "entities.boostpad");
  EXPECT_EQ(w.world.get<BoostPadComponent>(pad)->speed, 2.5f);

  const ecs::Entity spikes = create_entity_of_type(EntityType::WoodSpikes, w.world, "entities.woodspikes");
  const auto& contact = *w.world.get<CollisionDamageComponent>(spikes);
  EXPECT_EQ(contact.damage, 7.0f);
  EXPECT_EQ(contact.timeout, 0.5);
  ASSERT_EQ(contact.ignore_tags.size(), 1u);
  EXPECT_EQ(w.world.get<MirrorDamageComponent>(spikes)->value, 0.25f);

  const ecs::Entity platform = create_entity_of_type(EntityType::Platform, w.world, "entities.platform");
  EXPECT_EQ(w.component_count(platform), 10u) << "no platform key adds anything";
  EXPECT_EQ(w.world.get<HealthComponent>(platform)->max_health.value, 250.0f);
}

// A name no tag has (in the spikes' contact tables or in any kind's tag list)
// or no item has (in a crate's sets) stops start-up naming the key; later the
// factory still makes the entity, with the builder's value of that component.
TEST(PlacedPrefabs, AnUnknownTagOrItemStopsStartUp) {
  struct Case {
    EntityType kind;
    const char* settings;
    const char* key;
  } cases[] = {
      {EntityType::DeadWoodSpikes, R"({"entities": {"deadwoodspikes": {"collision_damage": {"ignore_tags": ["wodo"]}}}})",
       "entities.deadwoodspikes.collision_damage.ignore_tags"},
      {EntityType::DeadWoodSpikes, R"({"entities": {"deadwoodspikes": {"collision_damage": {"tag_mul": {"wodo": 2}}}}})",
       "entities.deadwoodspikes.collision_damage.tag_mul"},
      {EntityType::Bonfire, R"({"entities": {"bonfire": {"tags": ["wodo"]}}})", "entities.bonfire.tags"},
      {EntityType::HolidayCrate,
       R"({"entities": {"holidaycrate": {"crate": {"sets": [{"ty": "allday", "%": 1, "stickofwood": 2}]}}}})",
       "entities.holidaycrate.crate.sets"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    PrefabWorld w(c.settings);
    const auto error = check_entity_settings(w.config());
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(c.key), std::string::npos) << *error;
    const std::size_t before = w.world.entities().alive_count();
    EXPECT_TRUE(w.world.is_alive(create_entity_of_type(c.kind, w.world, section_of(c.kind))));
    w.world.maintain();
    EXPECT_EQ(w.world.entities().alive_count(), before + 1);
  }
}

}  // namespace
}  // namespace velmoran::entities::placed_cases
