// Monument, slot machines, place and spawn point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/factory.h"
#include "entities/landmarks.h"
#include "prefab_world.h"

namespace velmoran::entities {
namespace {

using testing::PrefabWorld;

TEST(LandmarkPrefabs, BundlesInsertTheirComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<MonumentBundle>(),
            (std::vector<std::string_view>{"EntityTypeComponent", "IdComponent", "TransformComponent",
                                           "PhysicsComponent", "RecoverComponent", "DropSetComponent",
                                           "ReplicationControllerComponent", "MonumentComponent", "MinimapComponent",
                                           "TagsComponent"}));
  EXPECT_EQ(testing::bundle_component_names<SlotMachineBundle>(),
            (std::vector<std::string_view>{"EntityTypeComponent", "CasinoComponent", "IdComponent",
                                           "TransformComponent", "PhysicsComponent", "MinimapComponent",
                                           "TagsComponent", "InteractComponent", "DropSetComponent",
                                           "DamageReceiverComponent", "HealthComponent", "RegenerationComponent"}));
  EXPECT_EQ(testing::bundle_component_names<PlaceBundle>(),
            (std::vector<std::string_view>{"EntityTypeComponent", "TransformComponent", "PlaceComponent"}));
  EXPECT_EQ(testing::bundle_component_names<SpawnPointBundle>(),
            (std::vector<std::string_view>{"EntityTypeComponent", "TransformComponent", "SpawnPointComponent"}));
}

TEST(LandmarkPrefabs, TheMonumentReadsItsSettingsOverItsPresets) {
  PrefabWorld empty;
  const auto plain = create_entity_of_type(EntityType::Monument, empty.world, "entities.monument");
  EXPECT_EQ(empty.component_count(plain), 10u);
  const auto* recover = empty.world.get<modules::environment::RecoverComponent>(plain);
  EXPECT_EQ(recover->timeout, 10.0);
  EXPECT_EQ(recover->hit_penalty, 1.0);
  EXPECT_EQ(recover->migrate_distance, 10.0f);
  EXPECT_FALSE(recover->force);
  EXPECT_EQ(empty.world.get<modules::replication::ReplicationControllerComponent>(plain)->mode,
            modules::replication::ReplicationMode::All);
  const auto* minimap = empty.world.get<modules::minimap::MinimapComponent>(plain);
  EXPECT_EQ(minimap->icon, 235);
  EXPECT_TRUE(minimap->global);

  PrefabWorld set(R"({"entities": {"monument": {"monument": {"link_radius": 12.5},
      "recover": {"timeout": 30, "force": true}, "replication": {"mode": "Team"}}}})");
  const auto monument = create_entity_of_type(EntityType::Monument, set.world, "entities.monument");
  EXPECT_EQ(set.world.get<modules::environment::MonumentComponent>(monument)->link_radius, 12.5f);
  EXPECT_EQ(set.world.get<modules::environment::RecoverComponent>(monument)->timeout, 30.0);
  EXPECT_TRUE(set.world.get<modules::environment::RecoverComponent>(monument)->force);
  EXPECT_EQ(set.world.get<modules::replication::ReplicationControllerComponent>(monument)->mode,
            modules::replication::ReplicationMode::Team);
}

TEST(LandmarkPrefabs, SlotMachinesDifferInKindAndInteractKindOnly) {
  PrefabWorld w(R"({"entities": {
      "slotmachine": {"health": {"start_health": 300}, "regeneration": {"timeout": 4, "speed": 0.5}},
      "premiumslotmachine": {"casino": {"is_premium": true}}}})");
  struct Case {
    EntityType kind;
    modules::interaction::InteractKind interact;
    bool premium;
    float health;
  } cases[] = {
      {EntityType::SlotMachine, modules::interaction::InteractKind::SlotMachine, false, 300.0f},
      {EntityType::PremiumSlotMachine, modules::interaction::InteractKind::PremiumSlotMachine, true, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    const auto machine = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.component_count(machine), 12u);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(machine)->kind, c.kind);
    const auto* interact = w.world.get<modules::interaction::InteractComponent>(machine);
    EXPECT_EQ(interact->kind, c.interact);
    EXPECT_EQ(interact->enabled, 1);
    EXPECT_EQ(w.world.get<modules::minimap::MinimapComponent>(machine)->icon, 247);
    EXPECT_EQ(w.world.get<modules::interaction::CasinoComponent>(machine)->is_premium, c.premium);
    EXPECT_EQ(w.world.get<modules::health::HealthComponent>(machine)->max_health.value, c.health);
  }
}

TEST(LandmarkPrefabs, PlacesAndSpawnPointsHaveNoId) {
  PrefabWorld w(R"({"entities": {"place": {"place": {"name": "camp"}}}})");
  const auto place = create_entity_of_type(EntityType::Place, w.world, "entities.place");
  const auto point = create_entity_of_type(EntityType::SpawnPoint, w.world, "entities.place");
  EXPECT_EQ(w.world.get<modules::interaction::PlaceComponent>(place)->name, "camp");
  EXPECT_EQ(w.component_count(place), 3u);
  EXPECT_EQ(w.component_count(point), 3u);
  EXPECT_EQ(w.world.get<modules::id::IdComponent>(place), nullptr);
  EXPECT_EQ(w.world.get<modules::id::IdComponent>(point), nullptr);
}

}  // namespace
}  // namespace velmoran::entities
