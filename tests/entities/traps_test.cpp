// The standing trap and the three laid traps (web, ice, slime).
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/gameworld/log_capture.h"
#include "entities/factory.h"
#include "entities/settings_check.h"
#include "entities/traps.h"
#include "prefab_world.h"

namespace velmoran::entities {
namespace {

using modules::traps::TrapComponent;

constexpr EntityType kLaidTrapKinds[] = {EntityType::WebTrap, EntityType::IceTrap, EntityType::SlimeTrap};

// A section every trap kind can be built from, each key away from its default.
constexpr std::string_view kFullTrapSection = R"({
  "health": {"start_health": 40},
  "physics": {"shape": {"shape": "circle", "radius": 0.75}, "collision_group": "groundgroup",
              "is_static": true, "is_sensor": true},
  "trap": {"tags": ["Characters", "trappable"], "damage": 12.5, "auto_destroy": true},
  "damage_receiver": {"types": ["power"]},
  "tags": ["buildings"],
  "replication": {"mode": "owner"}})";

std::string trap_settings_under(std::string_view name) {
  return std::string(R"({"entities": {")") + std::string(name) + "\": " + std::string(kFullTrapSection) + "}}";
}

TEST(TrapPrefabs, BundlesInsertTheirComponentsInOrder) {
  const std::vector<std::string_view> laid{"EntityTypeComponent", "TransformComponent",     "IdComponent",
                                           "HealthComponent",     "PhysicsComponent",       "TrapComponent",
                                           "DamageReceiverComponent", "TagsComponent"};
  std::vector<std::string_view> standing = laid;
  standing.insert(standing.end(), {"MinimapComponent", "ReplicationControllerComponent", "VisibilityComponent"});
  EXPECT_EQ(testing::bundle_component_names<TrapBundle>(), standing);
  EXPECT_EQ(testing::bundle_component_names<LaidTrapBundle>(), laid);
  std::vector<std::string_view> circle = laid;
  circle.push_back("SacrificesComponent");
  EXPECT_EQ(testing::bundle_component_names<SacrificeCircleBundle>(), circle);
}

TEST(TrapPrefabs, ATrapFromAnEmptySectionIsHiddenFreeAndCatchesNothing) {
  testing::PrefabWorld w;
  const auto trap = create_entity_of_type(EntityType::Trap, w.world, "entities.trap");
  ASSERT_TRUE(trap);
  EXPECT_EQ(w.component_count(*trap), 11u) << ::testing::PrintToString(w.component_names(*trap));
  EXPECT_EQ(w.world.get<EntityTypeComponent>(*trap)->kind, EntityType::Trap);
  EXPECT_NE(w.world.get<modules::id::IdComponent>(*trap)->id, 0u);

  const auto* transform = w.world.get<TransformComponent>(*trap);
  EXPECT_EQ(transform->position.value.x, 0.0f);
  EXPECT_EQ(transform->position.value.y, 0.0f);
  EXPECT_TRUE(transform->position.dirty);
  EXPECT_FALSE(transform->position.is_setted);
  EXPECT_TRUE(transform->position_changed);

  // Invisible from the start, and the value goes out with the first update.
  const auto* visibility = w.world.get<modules::visibility::VisibilityComponent>(*trap);
  EXPECT_EQ(visibility->visibility.value, 0.0f);
  EXPECT_TRUE(visibility->visibility.dirty);
  EXPECT_FALSE(visibility->visibility.is_setted);
  EXPECT_EQ(visibility->last_reveal, 0.0);
  EXPECT_FALSE(visibility->locked);
  EXPECT_FALSE(visibility->hidden);

  // Shown as a trap, and only to the players related to it.
  const auto* minimap = w.world.get<modules::minimap::MinimapComponent>(*trap);
  EXPECT_EQ(minimap->icon, 23);
  EXPECT_TRUE(minimap->hidden_from_strangers);
  EXPECT_FALSE(minimap->global || minimap->night_only || minimap->owner_only || minimap->always_listed);

  EXPECT_EQ(w.world.get<modules::replication::ReplicationControllerComponent>(*trap)->mode,
            modules::replication::ReplicationMode::All);

  const auto* trap_component = w.world.get<TrapComponent>(*trap);
  EXPECT_TRUE(trap_component->tags.empty());  // no tag to match: it never catches
  EXPECT_EQ(trap_component->damage, 0.0f);
  EXPECT_FALSE(trap_component->auto_destroy);
  EXPECT_FALSE(trap_component->held.has_value());
  EXPECT_FALSE(trap_component->trapped_id.value.has_value());
  EXPECT_TRUE(trap_component->trapped_id.dirty);

  const auto* health = w.world.get<modules::health::HealthComponent>(*trap);
  EXPECT_EQ(health->health.value, 0.0f);
  EXPECT_EQ(health->max_health.value, 0.0f);
  const auto* receiver = w.world.get<modules::damage::DamageReceiverComponent>(*trap);
  EXPECT_TRUE(receiver->takes_damage);
  EXPECT_FALSE(receiver->takes_power);
  EXPECT_TRUE(w.world.get<modules::tags::TagsComponent>(*trap)->tags.empty());
  const auto* physics = w.world.get<modules::physics::PhysicsComponent>(*trap);
  EXPECT_FALSE(physics->is_sensor);
  EXPECT_FALSE(physics->body.has_value());
}

TEST(TrapPrefabs, TheTrapReadsEveryKeyOfItsSection) {
  testing::PrefabWorld w(trap_settings_under("trap"));
  const auto trap = create_entity_of_type(EntityType::Trap, w.world, "entities.trap");
  ASSERT_TRUE(trap);
  const auto* trap_component = w.world.get<TrapComponent>(*trap);
  EXPECT_EQ(trap_component->tags,
            (std::vector<modules::tags::Tag>{modules::tags::Tag::Characters, modules::tags::Tag::Trappable}));
  EXPECT_EQ(trap_component->damage, 12.5f);
  EXPECT_TRUE(trap_component->auto_destroy);
  EXPECT_FALSE(trap_component->held.has_value());
  const auto* health = w.world.get<modules::health::HealthComponent>(*trap);
  EXPECT_EQ(health->health.value, 40.0f);
  EXPECT_EQ(health->max_health.value, 40.0f);
  const auto* physics = w.world.get<modules::physics::PhysicsComponent>(*trap);
  EXPECT_TRUE(physics->is_sensor);
  EXPECT_TRUE(physics->is_static);
  EXPECT_EQ(modules::physics::physics_shape_radius(*physics), 0.75f);
  EXPECT_EQ(physics->collision_groups,
            modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::GroundGroup));
  const auto* receiver = w.world.get<modules::damage::DamageReceiverComponent>(*trap);
  EXPECT_FALSE(receiver->takes_damage);  // "power" alone turns ordinary damage off
  EXPECT_TRUE(receiver->takes_power);
  EXPECT_EQ(w.world.get<modules::tags::TagsComponent>(*trap)->tags,
            (std::vector<modules::tags::Tag>{modules::tags::Tag::Buildings}));
  EXPECT_EQ(w.world.get<modules::replication::ReplicationControllerComponent>(*trap)->mode,
            modules::replication::ReplicationMode::Owner);
  // The settings do not move the fixed values.
  EXPECT_EQ(w.world.get<modules::visibility::VisibilityComponent>(*trap)->visibility.value, 0.0f);
  EXPECT_EQ(w.world.get<modules::minimap::MinimapComponent>(*trap)->icon, 23);
}

TEST(TrapPrefabs, LaidTrapsFromOneSectionDifferOnlyInTheirKind) {
  // All three built from the one section (the replication mode in it is not theirs to read).
  testing::PrefabWorld w(trap_settings_under("laid"));
  const std::uint16_t codes[] = {142, 174, 214};
  std::vector<ecs::Entity> made;
  for (std::size_t i = 0; i < std::size(kLaidTrapKinds); ++i) {
    const EntityType kind = kLaidTrapKinds[i];
    SCOPED_TRACE(entity_type_display_name(kind));
    const auto trap = create_entity_of_type(kind, w.world, "entities.laid");
    ASSERT_TRUE(trap);
    EXPECT_EQ(w.component_count(*trap), 8u) << ::testing::PrintToString(w.component_names(*trap));
    EXPECT_EQ(entity_type_code(w.world.get<EntityTypeComponent>(*trap)->kind), codes[i]);
    EXPECT_EQ(w.world.get<modules::minimap::MinimapComponent>(*trap), nullptr);
    EXPECT_EQ(w.world.get<modules::visibility::VisibilityComponent>(*trap), nullptr);
    EXPECT_EQ(w.world.get<modules::replication::ReplicationControllerComponent>(*trap), nullptr);
    made.push_back(*trap);
  }
  ASSERT_EQ(made.size(), 3u);
  const auto* first = w.world.get<TrapComponent>(made[0]);
  EXPECT_EQ(first->damage, 12.5f);
  EXPECT_TRUE(first->auto_destroy);
  for (ecs::Entity other : {made[1], made[2]}) {
    const auto* trap = w.world.get<TrapComponent>(other);
    EXPECT_EQ(trap->tags, first->tags);
    EXPECT_EQ(trap->damage, first->damage);
    EXPECT_EQ(trap->auto_destroy, first->auto_destroy);
    EXPECT_EQ(trap->held.has_value(), first->held.has_value());
    EXPECT_EQ(w.world.get<modules::health::HealthComponent>(other)->max_health.value,
              w.world.get<modules::health::HealthComponent>(made[0])->max_health.value);
    const auto* physics = w.world.get<modules::physics::PhysicsComponent>(other);
    const auto* first_physics = w.world.get<modules::physics::PhysicsComponent>(made[0]);
    EXPECT_EQ(physics->is_sensor, first_physics->is_sensor);
    EXPECT_EQ(physics->is_static, first_physics->is_static);
    EXPECT_EQ(modules::physics::physics_shape_radius(*physics), modules::physics::physics_shape_radius(*first_physics));
    EXPECT_EQ(w.world.get<modules::damage::DamageReceiverComponent>(other)->takes_power,
              w.world.get<modules::damage::DamageReceiverComponent>(made[0])->takes_power);
    EXPECT_EQ(w.world.get<modules::tags::TagsComponent>(other)->tags,
              w.world.get<modules::tags::TagsComponent>(made[0])->tags);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(other)->id, w.world.get<modules::id::IdComponent>(made[0])->id);
  }
}

TEST(TrapPrefabs, TheFactoryMakesEachTrapKindAndLogsIt) {
  velmoran::testing::LogCapture log;
  testing::PrefabWorld w;
  struct Case {
    EntityType kind;
    std::size_t components;
    const char* line;
  } cases[] = {
      {EntityType::Trap, 11, "trace|velmoran::entities|Entity spawned: Trap\n"},
      {EntityType::WebTrap, 8, "trace|velmoran::entities|Entity spawned: WebTrap\n"},
      {EntityType::IceTrap, 8, "trace|velmoran::entities|Entity spawned: IceTrap\n"},
      {EntityType::SlimeTrap, 8, "trace|velmoran::entities|Entity spawned: SlimeTrap\n"},
      {EntityType::CircleOfSacrifices, 9, "trace|velmoran::entities|Entity spawned: CircleOfSacrifices\n"},
  };
  std::optional<ecs::Entity> circle;
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    EXPECT_TRUE(has_prefab(c.kind));
    const auto trap = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    ASSERT_TRUE(trap);
    if (c.kind == EntityType::CircleOfSacrifices) circle = trap;
    EXPECT_EQ(w.world.get<EntityTypeComponent>(*trap)->kind, c.kind);
    EXPECT_EQ(w.component_count(*trap), c.components);
  }
  // The circle starts empty, its empty target id flagged for the first update.
  ASSERT_TRUE(circle);
  const auto* sacrifices = w.world.get<modules::sacrifices::SacrificesComponent>(*circle);
  ASSERT_NE(sacrifices, nullptr);
  EXPECT_FALSE(sacrifices->target.has_value());
  EXPECT_EQ(sacrifices->target_type, 0);
  EXPECT_FALSE(sacrifices->target_tags.has_value());
  EXPECT_EQ(sacrifices->target_id.value, std::nullopt);
  EXPECT_TRUE(sacrifices->target_id.dirty);
  EXPECT_FALSE(sacrifices->target_id.is_setted);
  EXPECT_FALSE(w.world.get<TrapComponent>(*circle)->held.has_value());
  const std::string text = log.text();
  for (const Case& c : cases) EXPECT_EQ(testing::count_of(text, c.line), 1u) << c.line << text;
}

// Lays a trap of the kind on `victim` standing at `at`, as the systems that
// lay traps do: build from the kind's section, place it, fill in the victim,
// spawn it deferred.
template <auto build, auto spawn_lazy>
ecs::Entity lay_trap_for_test(ecs::World& world, EntityType kind, ecs::Entity victim, std::uint64_t victim_id,
                              Vec2 at) {
  auto bundle = build(entity_config_prefix(kind), world.fetch<Config>());
  bundle.transform.position = {.value = at, .dirty = true};
  bundle.trap.held = modules::traps::TrapHold{.entity = victim, .resurrection = 3u};
  bundle.trap.trapped_id = {.value = victim_id, .dirty = true};
  return spawn_lazy(world, std::move(bundle));
}

TEST(TrapPrefabs, ADeferredTrapIsAliveAtOnceAndGetsItsComponentsAtMaintenance) {
  struct Case {
    EntityType kind;
    ecs::Entity (*lay)(ecs::World&, EntityType, ecs::Entity, std::uint64_t, Vec2);
    std::size_t components;
  } cases[] = {
      {EntityType::Trap, &lay_trap_for_test<build_trap, spawn_trap_lazy>, 11},
      {EntityType::WebTrap, &lay_trap_for_test<build_web_trap, spawn_web_trap_lazy>, 8},
      {EntityType::IceTrap, &lay_trap_for_test<build_ice_trap, spawn_ice_trap_lazy>, 8},
      {EntityType::SlimeTrap, &lay_trap_for_test<build_slime_trap, spawn_slime_trap_lazy>, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    velmoran::testing::LogCapture log;
    testing::PrefabWorld w;
    const ecs::Entity victim = w.world.create_entity();
    const ecs::Entity trap = c.lay(w.world, c.kind, victim, 77, Vec2{3.0f, -2.0f});
    EXPECT_TRUE(w.world.is_alive(trap));
    EXPECT_EQ(w.component_count(trap), 0u);  // nothing to join on until the world is maintained
    w.world.maintain();
    EXPECT_EQ(w.component_count(trap), c.components);
    EXPECT_EQ(w.world.get<EntityTypeComponent>(trap)->kind, c.kind);
    EXPECT_EQ(w.world.get<TransformComponent>(trap)->position.value.x, 3.0f);
    EXPECT_EQ(w.world.get<TransformComponent>(trap)->position.value.y, -2.0f);
    const auto* held = w.world.get<TrapComponent>(trap);
    ASSERT_TRUE(held->held.has_value());
    EXPECT_EQ(held->held->entity, victim);
    EXPECT_EQ(held->held->resurrection, 3u);
    EXPECT_EQ(held->trapped_id.value, std::optional<std::uint64_t>(77));
    EXPECT_TRUE(held->trapped_id.dirty);  // the first update carries the victim's id
    EXPECT_EQ(testing::count_of(log.text(), std::string("trace|velmoran::entities|Entity spawned: ") +
                                                std::string(entity_type_display_name(c.kind)) + "\n"),
              1u);
  }
}

TEST(TrapPrefabs, TheBundledTrapsAreStaticSensorsThatPlayersTouch) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  auto player = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(player, "entities.player", *bundled);
  ASSERT_FALSE(player.is_static);

  const TrapBundle trap = build_trap("entities.trap", *bundled);
  EXPECT_FALSE(trap.trap.auto_destroy);
  std::vector<std::pair<EntityType, LaidTrapBundle>> laid;
  laid.emplace_back(EntityType::WebTrap, build_web_trap("entities.webtrap", *bundled));
  laid.emplace_back(EntityType::IceTrap, build_ice_trap("entities.icetrap", *bundled));
  laid.emplace_back(EntityType::SlimeTrap, build_slime_trap("entities.slimetrap", *bundled));
  for (const auto& [kind, bundle] : laid) {
    SCOPED_TRACE(entity_type_display_name(kind));
    EXPECT_EQ(bundle.type.kind, kind);
    EXPECT_TRUE(bundle.trap.auto_destroy);  // a laid trap goes once it lets go
  }

  const auto check = [&](std::string_view name, const auto& bundle) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(bundle.physics.is_sensor);
    EXPECT_TRUE(bundle.physics.is_static);
    EXPECT_TRUE(modules::physics::groups_interact(bundle.physics.collision_groups, player.collision_groups));
    EXPECT_GT(bundle.health.max_health.value, 0.0f);
    EXPECT_TRUE(bundle.damage_receiver.takes_damage);
    EXPECT_FALSE(bundle.trap.tags.empty());
    EXPECT_GT(bundle.trap.damage, 0.0f);
  };
  check("trap", trap);
  for (const auto& [kind, bundle] : laid) check(entity_type_display_name(kind), bundle);

  // The circle holds what it catches for its sacrifice: it stays, and its
  // catch does no harm of its own (the sacrifice drains the target).
  const SacrificeCircleBundle circle = build_circle_of_sacrifices("entities.circleofsacrifices", *bundled);
  EXPECT_TRUE(circle.physics.is_sensor);
  EXPECT_TRUE(circle.physics.is_static);
  EXPECT_GT(circle.health.max_health.value, 0.0f);
  EXPECT_FALSE(circle.trap.tags.empty());
  EXPECT_FALSE(circle.trap.auto_destroy);
  EXPECT_EQ(circle.trap.damage, 0.0f);
}

}  // namespace
}  // namespace velmoran::entities
