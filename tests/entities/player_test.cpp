// The player and spectator prefabs: which components, in which order, from
// which settings; immediate and deferred spawning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/factory.h"
#include "entities/player.h"
#include "entities/spectator.h"
#include "core/gameworld/log_capture.h"
#include "prefab_world.h"

namespace velmoran::entities {
namespace {

using testing::PrefabWorld;

// The player values differ from the 0 that a player without settings gets (health 100, speed 6.5,
// build radius 4.5, max stamina 80), so a key that is not read shows up as a failed comparison.
// The spectator section asks for a health and a shape although the spectator bundle holds neither
// component; the spectator test needs it to show that such settings are ignored.
constexpr std::string_view kPlayerSettings = R"({"entities": {"player": {
  "physics": {"shape": {"shape": "circle", "radius": 0.4}, "fixed_angle": true},
  "speed": {"speed": 6.5}, "health": {"start_health": 100}, "build_radius": 4.5,
  "damage_receiver": {"types": ["damage", "power"]},
  "regeneration": {"timeout": 2.5, "speed": 0.1},
  "tags": ["characters", "Healable"],
  "stamina": {"max_stamina": 80, "restore_timeout": 1.5, "restore_speed": 0.25, "weapon_slowdown": 0.5},
  "exp": {"level_max": 30}},
  "spectator": {"health": {"start_health": 5}, "physics": {"shape": {"shape": "circle", "radius": 3}}}}})";

TEST(PlayerPrefab, TheBundleHoldsTheFortySixComponentsInInsertionOrder) {
  const std::vector<std::string_view> expected = {
      "AutoSaveComponent", "AnticheatComponent", "SkillTreeComponent", "PredictedTransformComponent",
      "EntityTypeComponent", "VelocityComponent", "BorderControllerComponent", "IdComponent", "TransformComponent",
      "NetworkComponent", "PhysicsComponent", "InputComponent", "CharacterComponent", "NameComponent",
      "InventoryComponent", "InteractSearchComponent", "SpeedComponent", "ParentComponent", "HealthComponent",
      "ResurrectionComponent", "BuilderComponent", "CraftComponent", "RepairItemsComponent", "ExperienceComponent",
      "DamageReceiverComponent", "MinimapComponent", "RegenerationComponent", "ScoreComponent", "TagsComponent",
      "AppearanceComponent", "TeamComponent", "StatisticsCollectorComponent", "TemperatureComponent",
      "RadiationComponent", "BuffComponent", "PlatformInstigatorComponent", "VisibilityComponent",
      "KillCounterComponent", "ActivityComponent", "PhysicsSyncTransformMarker", "ShopComponent", "StaminaComponent",
      "BuildZoneSensorComponent", "GrapplingComponent", "AmplitudeComponent", "ProgressBarComponent"};
  // Vectors compare element by element, so swapping two names fails here although the count stays
  // 46.
  EXPECT_EQ(testing::bundle_component_names<PlayerBundle>(), expected);

  const std::vector<std::string_view> spectator = {"EntityTypeComponent", "IdComponent", "TransformComponent",
                                                   "NetworkComponent", "AmplitudeComponent"};
  EXPECT_EQ(testing::bundle_component_names<SpectatorBundle>(), spectator);
}

TEST(PlayerPrefab, SettingsReachTheirComponents) {
  PrefabWorld w(kPlayerSettings);
  const auto player = create_entity_of_type(EntityType::Player, w.world, "entities.player");
  const ecs::World& world = w.world;
  EXPECT_EQ(w.component_count(player), kPlayerComponentCount);
  EXPECT_EQ(world.get<EntityTypeComponent>(player)->kind, EntityType::Player);

  const auto* health = world.get<modules::health::HealthComponent>(player);
  EXPECT_EQ(health->health.value, 100.0f);
  // The single key start_health fills both the current and the maximum health, so the player
  // starts full at 100 of 100. max_stamina does the same for the two stamina values, 80 of 80.
  EXPECT_EQ(health->max_health.value, 100.0f);
  EXPECT_EQ(world.get<modules::character::SpeedComponent>(player)->speed, 6.5f);
  EXPECT_EQ(world.get<modules::character::SpeedComponent>(player)->multiplier, 1.0f);
  EXPECT_EQ(world.get<modules::building::BuilderComponent>(player)->build_radius, 4.5f);
  const auto* regeneration = world.get<modules::regeneration::RegenerationComponent>(player);
  EXPECT_EQ(regeneration->timeout, 2.5);
  // 0.1 has no exact binary form, and a float holding it does not equal the double 0.1, so the f
  // suffix matters here. 2.5 is exact in both types.
  EXPECT_EQ(regeneration->speed, 0.1f);
  const auto* stamina = world.get<modules::stamina::StaminaComponent>(player);
  EXPECT_EQ(stamina->stamina.value, 80.0f);
  EXPECT_EQ(stamina->max_stamina.value, 80.0f);
  EXPECT_EQ(stamina->restore_timeout, 1.5);
  EXPECT_EQ(stamina->restore_speed, 0.25f);
  EXPECT_EQ(stamina->weapon_slowdown, 0.5f);
  EXPECT_EQ(world.get<modules::tags::TagsComponent>(player)->tags.size(), 2u);
  const auto* physics = world.get<modules::physics::PhysicsComponent>(player);
  EXPECT_TRUE(physics->fixed_angle);
  const auto* minimap = world.get<modules::minimap::MinimapComponent>(player);
  // The icon, the minimap flags and the 45 inventory slots below are absent from kPlayerSettings,
  // so these checks pin values the prefab supplies itself.
  EXPECT_EQ(minimap->icon, 3);
  EXPECT_TRUE(minimap->always_listed);
  EXPECT_FALSE(minimap->global || minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only);
  EXPECT_FALSE(world.get<modules::network::NetworkComponent>(player)->connection.has_value());
  const auto* inventory = world.get<modules::inventory::InventoryComponent>(player);
  EXPECT_EQ(inventory->grid.slots.size(), 45u);
}

TEST(PlayerPrefab, WithoutASettingsSectionEveryValueKeepsItsPreset) {
  PrefabWorld w;
  const auto player = create_entity_of_type(EntityType::Player, w.world, "entities.player");
  const ecs::World& world = w.world;
  EXPECT_EQ(w.component_count(player), kPlayerComponentCount);
  const auto* health = world.get<modules::health::HealthComponent>(player);
  EXPECT_EQ(health->health.value, 0.0f);
  EXPECT_EQ(health->max_health.value, 0.0f);
  // The player's preset health of 0 is marked as set and not dirty. The generic builder's fresh
  // health in prefab_test.cpp is the opposite, dirty and not set, so the two starting states must
  // not be merged.
  EXPECT_TRUE(health->health.is_setted);
  EXPECT_FALSE(health->health.dirty);
  EXPECT_EQ(world.get<modules::stamina::StaminaComponent>(player)->max_stamina.value, 0.0f);
  EXPECT_EQ(world.get<modules::character::SpeedComponent>(player)->speed, 0.0f);
  EXPECT_EQ(world.get<modules::building::BuilderComponent>(player)->build_radius, 0.0f);
  EXPECT_EQ(world.get<modules::regeneration::RegenerationComponent>(player)->speed, 0.0f);
  EXPECT_TRUE(world.get<modules::tags::TagsComponent>(player)->tags.empty());
}

TEST(PlayerPrefab, EveryBundleSpendsAFreshIdWhetherSpawnedOrNot) {
  PrefabWorld w(kPlayerSettings);
  const PlayerBundle first = build_player("entities.player", w.config());
  // None of the three bundles is spawned, yet each holds an id of its own, because the id is drawn
  // during the build. The strict less-than allows gaps between the ids.
  const PlayerBundle unused = build_player("entities.player", w.config());
  const PlayerBundle third = build_player("entities.player", w.config());
  EXPECT_LT(first.id.id, unused.id.id);
  EXPECT_LT(unused.id.id, third.id.id);
}

TEST(PlayerPrefab, EachSettingsTreeAndPrefixGivesItsOwnPlayers) {
  // Builders keep what they read; alternating trees and prefixes must not mix.
  const auto strong = Config::from_json_text(R"({"entities": {"player": {"health": {"start_health": 300}},
                                                                "hero": {"health": {"start_health": 900}}}})");
  const auto weak = Config::from_json_text(R"({"entities": {"player": {"health": {"start_health": 30}}}})");
  ASSERT_TRUE(strong && weak);
  // The second round asks for the same combinations after others were built in between. A kept
  // result filed under the prefix alone would give 300 for the weak tree instead of 30; one filed
  // under the tree alone would give 300 for the hero instead of 900.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(build_player("entities.player", *strong).health.health.value, 300.0f);
    EXPECT_EQ(build_player("entities.player", *weak).health.health.value, 30.0f);
    EXPECT_EQ(build_player("entities.hero", *strong).health.health.value, 900.0f);
    EXPECT_EQ(build_player("entities.hero", *weak).health.health.value, 0.0f);
    const Config copy = *strong;  // copies share the tree and what was read from it
    EXPECT_EQ(copy.revision(), strong->revision());
    EXPECT_EQ(build_player("entities.player", copy).health.health.value, 300.0f);
  }
  EXPECT_NE(strong->revision(), weak->revision());
}

TEST(PlayerPrefab, TheDeferredPlayerAppearsAtMaintenance) {
  PrefabWorld w(kPlayerSettings);
  // The returned handle is alive right away, but the components wait until maintain(). Code that
  // runs in between has to cope with an entity whose lookups give null.
  const ecs::Entity player = spawn_player_lazy(w.world, build_player("entities.player", w.config()));
  EXPECT_TRUE(w.world.is_alive(player));
  EXPECT_EQ(w.world.get<modules::health::HealthComponent>(player), nullptr);
  EXPECT_EQ(w.component_count(player), 0u);
  w.world.maintain();
  ASSERT_NE(w.world.get<modules::health::HealthComponent>(player), nullptr);
  EXPECT_EQ(w.world.get<modules::health::HealthComponent>(player)->health.value, 100.0f);
  EXPECT_EQ(w.component_count(player), kPlayerComponentCount);
}

TEST(PlayerPrefab, ADeferredPlayerDeletedBeforeMaintenanceLeavesNothingAndOneWarningPerComponent) {
  ::velmoran::testing::LogCapture log;
  PrefabWorld w(kPlayerSettings);
  const ecs::Entity player = spawn_player_lazy(w.world, build_player("entities.player", w.config()));
  const ecs::Entity spectator = spawn_spectator_lazy(w.world, build_spectator());
  // The deletions have to come before maintain(), so that the waiting inserts meet entities that
  // are already gone.
  w.world.delete_entity(player);
  w.world.delete_entity(spectator);
  w.world.maintain();
  for (const ecs::StorageBase* storage : w.world.storages()) EXPECT_EQ(storage->size(), 0u) << storage->component_name();
  const std::string text = log.text();
  // One warning per component for both entities: 46 for the player and 5 for the spectator, 51
  // together. The HealthComponent line gives 1 because the spectator has none; a shared component
  // such as IdComponent would give 2.
  EXPECT_EQ(testing::count_of(text, "was deleted before its"), kPlayerComponentCount + 5) << text;
  EXPECT_EQ(testing::count_of(text, "was deleted before its HealthComponent was inserted"), 1u);
  EXPECT_EQ(testing::count_of(text, "Entity spawned: Player"), 1u);
}

TEST(SpectatorPrefab, SettingsChangeNothingAndTheSpectatorBelongsToNoConnection) {
  // The first tree has no spectator section, the second asks for a health of 5 and a circle of
  // radius 3. Both must give the same count of five components, so the section adds none.
  for (std::string_view json : {std::string_view(R"({"entities": {}})"), kPlayerSettings}) {
    PrefabWorld w(json);
    const auto spectator = create_entity_of_type(EntityType::Spectator, w.world, "entities.spectator");
    const std::vector<std::string_view> names = w.component_names(spectator);
    EXPECT_EQ(names.size(), 5u);
    EXPECT_FALSE(w.world.get<modules::network::NetworkComponent>(spectator)->connection.has_value());
    EXPECT_NE(w.world.get<modules::accounts::AmplitudeComponent>(spectator), nullptr);
    const auto* transform = w.world.get<TransformComponent>(spectator);
    EXPECT_EQ(transform->position.value.x, 0.0f);
    EXPECT_EQ(transform->rotation.value, 0.0f);
  }
}

}  // namespace
}  // namespace velmoran::entities

namespace velmoran::entities {
namespace {

// Every component a prefab inserts has its storage in a world made of the
// server's modules alone, before any system is set up on it.
template <class Bundle>
std::vector<std::string_view> unregistered_components(const ecs::World& world) {
  // The bundle is built just to obtain its component types; its values are not looked at. Bundle
  // therefore needs a default constructor and a components() that std::apply can unpack.
  Bundle bundle;
  std::vector<std::string_view> missing;
  // The comma fold checks one component after the other, so the missing names come out in bundle
  // order. remove_cvref_t turns a reference such as IdComponent& into IdComponent, the type the
  // storage is looked up by. Both branches of the conditional must be void: push_back returns
  // void, and void() is the matching empty branch.
  std::apply(
      [&](auto&... component) {
        ((world.has_storage<std::remove_cvref_t<decltype(component)>>()
              ? void()
              : missing.push_back(detail::short_type_name<std::remove_cvref_t<decltype(component)>>())),
         ...);
      },
      bundle.components());
  return missing;
}

TEST(Prefabs, EveryComponentHasItsStorageFromTheModules) {
  PrefabWorld w;
  // Comparing with an empty vector rather than asking empty() makes a failure print the names of
  // the missing storages. No entity is spawned here, so a storage that is found was not created by
  // an insert in this test.
  EXPECT_EQ(unregistered_components<PlayerBundle>(w.world), std::vector<std::string_view>{});
  EXPECT_EQ(unregistered_components<SpectatorBundle>(w.world), std::vector<std::string_view>{});
}

}  // namespace
}  // namespace velmoran::entities
