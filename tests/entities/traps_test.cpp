// The standing trap, the three laid traps (web, ice, slime), the circle of
// sacrifices, and laying a trap on a victim.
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
#include "modules/resurrection/components.h"
#include "modules/traps/held.h"
#include "prefab_world.h"

namespace velmoran::entities::traps_cases {

using modules::traps::TrapComponent;

// The order matters: the test that builds these from one section pairs each entry with a type code
// at the same index, so reordering this list alone makes that test fail.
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

// Wraps the full section in an entities object under the given name, so
// trap_settings_under("trap") is read through the prefix "entities.trap". The name goes in
// verbatim, without escaping, and a test has to build its entity with the matching prefix or the
// section is not found.
std::string trap_settings_under(std::string_view name) {
  // The first raw literal ends with an open quote and the next plain literal closes it, which is
  // why the pieces look unbalanced on their own.
  return std::string(R"({"entities": {")") + std::string(name) + "\": " + std::string(kFullTrapSection) + "}}";
}

TEST(TrapPrefabs, BundlesInsertTheirComponentsInOrder) {
  const std::vector<std::string_view> laid{"EntityTypeComponent", "TransformComponent",     "IdComponent",
                                           "HealthComponent",     "PhysicsComponent",       "TrapComponent",
                                           "DamageReceiverComponent", "TagsComponent"};
  // The longer lists are grown from a copy of the laid list, so a change to the shared eight
  // components is made in one place and the extras have to come last.
  std::vector<std::string_view> standing = laid;
  standing.insert(standing.end(), {"MinimapComponent", "ReplicationControllerComponent", "VisibilityComponent"});
  // The names come from the bundle type alone, so no world or settings are involved. Comparing
  // vectors checks the order as well as the membership.
  EXPECT_EQ(testing::bundle_component_names<TrapBundle>(), standing);
  EXPECT_EQ(testing::bundle_component_names<LaidTrapBundle>(), laid);
  std::vector<std::string_view> circle = laid;
  circle.push_back("SacrificesComponent");
  EXPECT_EQ(testing::bundle_component_names<SacrificeCircleBundle>(), circle);
}

TEST(TrapPrefabs, ATrapFromAnEmptySectionIsHiddenFreeAndCatchesNothing) {
  testing::PrefabWorld w;
  const auto trap = create_entity_of_type(EntityType::Trap, w.world, "entities.trap");
  // Eleven is the eight components of a laid trap plus minimap, replication controller and
  // visibility. On a mismatch the message prints the names that are really there.
  EXPECT_EQ(w.component_count(trap), 11u) << ::testing::PrintToString(w.component_names(trap));
  EXPECT_EQ(w.world.get<EntityTypeComponent>(trap)->kind, EntityType::Trap);
  EXPECT_NE(w.world.get<modules::id::IdComponent>(trap)->id, 0u);

  const auto* transform = w.world.get<TransformComponent>(trap);
  EXPECT_EQ(transform->position.value.x, 0.0f);
  EXPECT_EQ(transform->position.value.y, 0.0f);
  // A freshly built field is expected dirty but not is_setted. The laying test further down relies
  // on the same pair of flags to tell a fresh position from a copied one.
  EXPECT_TRUE(transform->position.dirty);
  EXPECT_FALSE(transform->position.is_setted);
  EXPECT_TRUE(transform->position_changed);

  // Invisible from the start, and the value goes out with the first update.
  const auto* visibility = w.world.get<modules::visibility::VisibilityComponent>(trap);
  EXPECT_EQ(visibility->visibility.value, 0.0f);
  EXPECT_TRUE(visibility->visibility.dirty);
  EXPECT_FALSE(visibility->visibility.is_setted);
  EXPECT_EQ(visibility->last_reveal, 0.0);
  EXPECT_FALSE(visibility->locked);
  EXPECT_FALSE(visibility->hidden);

  // Shown as a trap, and only to the players related to it.
  const auto* minimap = w.world.get<modules::minimap::MinimapComponent>(trap);
  EXPECT_EQ(minimap->icon, 23);
  EXPECT_TRUE(minimap->hidden_from_strangers);
  // The flags are joined with "or", so one assertion requires all four to be false; a failure does
  // not say which one was set.
  EXPECT_FALSE(minimap->global || minimap->night_only || minimap->owner_only || minimap->always_listed);

  // All is what a section without a replication key gives. The next test sets "owner" in the
  // section and expects the mode to follow it.
  EXPECT_EQ(w.world.get<modules::replication::ReplicationControllerComponent>(trap)->mode,
            modules::replication::ReplicationMode::All);

  const auto* trap_component = w.world.get<TrapComponent>(trap);
  EXPECT_TRUE(trap_component->tags.empty());  // no tag to match: it never catches
  EXPECT_EQ(trap_component->damage, 0.0f);
  EXPECT_FALSE(trap_component->auto_destroy);
  // The catch is kept twice: held is the record of the victim and trapped_id is the id that goes
  // out in updates. Both start empty, and the empty id is still dirty, so clients are told that
  // nothing is caught.
  EXPECT_FALSE(trap_component->held.has_value());
  EXPECT_FALSE(trap_component->trapped_id.value.has_value());
  EXPECT_TRUE(trap_component->trapped_id.dirty);

  const auto* health = w.world.get<modules::health::HealthComponent>(trap);
  // Without a start_health key both the current and the maximum value are zero; building the trap
  // does not fail over it.
  EXPECT_EQ(health->health.value, 0.0f);
  EXPECT_EQ(health->max_health.value, 0.0f);
  const auto* receiver = w.world.get<modules::damage::DamageReceiverComponent>(trap);
  // With no types listed a trap takes ordinary damage but not power damage. Naming types replaces
  // this default instead of adding to it, as the test of the full section shows.
  EXPECT_TRUE(receiver->takes_damage);
  EXPECT_FALSE(receiver->takes_power);
  EXPECT_TRUE(w.world.get<modules::tags::TagsComponent>(trap)->tags.empty());
  const auto* physics = w.world.get<modules::physics::PhysicsComponent>(trap);
  EXPECT_FALSE(physics->is_sensor);
  // The factory fills in the physics settings, but no body exists yet at this point.
  EXPECT_FALSE(physics->body.has_value());
}

TEST(TrapPrefabs, TheTrapReadsEveryKeyOfItsSection) {
  // The name passed here and the prefix on the next line have to agree; a mismatch would quietly
  // compare defaults with the expected values.
  testing::PrefabWorld w(trap_settings_under("trap"));
  const auto trap = create_entity_of_type(EntityType::Trap, w.world, "entities.trap");
  const auto* trap_component = w.world.get<TrapComponent>(trap);
  // The section writes one tag with a capital and the other without, and both are recognised. The
  // vector comparison also fixes the order to that of the settings.
  EXPECT_EQ(trap_component->tags,
            (std::vector<modules::tags::Tag>{modules::tags::Tag::Characters, modules::tags::Tag::Trappable}));
  EXPECT_EQ(trap_component->damage, 12.5f);
  EXPECT_TRUE(trap_component->auto_destroy);
  // Being occupied is runtime state, so even a section that fills in the whole trap record leaves
  // the trap free.
  EXPECT_FALSE(trap_component->held.has_value());
  const auto* health = w.world.get<modules::health::HealthComponent>(trap);
  // The single start_health key fills both the current and the maximum value, here 40 and 40.
  EXPECT_EQ(health->health.value, 40.0f);
  EXPECT_EQ(health->max_health.value, 40.0f);
  const auto* physics = w.world.get<modules::physics::PhysicsComponent>(trap);
  EXPECT_TRUE(physics->is_sensor);
  EXPECT_TRUE(physics->is_static);
  // Exact comparison is fine here because 0.75, like the damage of 12.5, has an exact binary
  // floating-point form.
  EXPECT_EQ(modules::physics::physics_shape_radius(*physics), 0.75f);
  // The expected groups are worked out from the kind, so this checks that the name "groundgroup"
  // maps to GroundGroup without fixing the bit values.
  EXPECT_EQ(physics->collision_groups,
            modules::physics::collision_groups_for(modules::physics::CollisionGroupKind::GroundGroup));
  const auto* receiver = w.world.get<modules::damage::DamageReceiverComponent>(trap);
  EXPECT_FALSE(receiver->takes_damage);  // "power" alone turns ordinary damage off
  EXPECT_TRUE(receiver->takes_power);
  EXPECT_EQ(w.world.get<modules::tags::TagsComponent>(trap)->tags,
            (std::vector<modules::tags::Tag>{modules::tags::Tag::Buildings}));
  EXPECT_EQ(w.world.get<modules::replication::ReplicationControllerComponent>(trap)->mode,
            modules::replication::ReplicationMode::Owner);
  // The settings do not move the fixed values.
  EXPECT_EQ(w.world.get<modules::visibility::VisibilityComponent>(trap)->visibility.value, 0.0f);
  EXPECT_EQ(w.world.get<modules::minimap::MinimapComponent>(trap)->icon, 23);
}

TEST(TrapPrefabs, LaidTrapsFromOneSectionDifferOnlyInTheirKind) {
  // All three built from the one section (the replication mode in it is not theirs to read).
  testing::PrefabWorld w(trap_settings_under("laid"));
  // Indexed in step with kLaidTrapKinds: web 142, ice 174, slime 214. Literal numbers are used so
  // that a renumbered kind fails here instead of changing unnoticed.
  const std::uint16_t codes[] = {142, 174, 214};
  std::vector<ecs::Entity> made;
  for (std::size_t i = 0; i < std::size(kLaidTrapKinds); ++i) {
    const EntityType kind = kLaidTrapKinds[i];
    SCOPED_TRACE(entity_type_display_name(kind));
    // The prefix names a section that belongs to none of the kinds. The prefix argument picks the
    // settings and the kind argument picks the type, which is what lets three kinds share one
    // section.
    const auto trap = create_entity_of_type(kind, w.world, "entities.laid");
    EXPECT_EQ(w.component_count(trap), 8u) << ::testing::PrintToString(w.component_names(trap));
    EXPECT_EQ(entity_type_code(w.world.get<EntityTypeComponent>(trap)->kind), codes[i]);
    // A null pointer means the component is absent. The section does hold a replication key, so
    // the missing controller shows that a laid trap ignores it.
    EXPECT_EQ(w.world.get<modules::minimap::MinimapComponent>(trap), nullptr);
    EXPECT_EQ(w.world.get<modules::visibility::VisibilityComponent>(trap), nullptr);
    EXPECT_EQ(w.world.get<modules::replication::ReplicationControllerComponent>(trap), nullptr);
    made.push_back(trap);
  }
  // An assertion that stops the test, because the lines below index made[0] to made[2] without
  // checking.
  ASSERT_EQ(made.size(), 3u);
  const auto* first = w.world.get<TrapComponent>(made[0]);
  // The first trap is checked against the settings' own numbers before the others are compared
  // with it; otherwise three traps full of defaults would agree with each other and pass.
  EXPECT_EQ(first->damage, 12.5f);
  EXPECT_TRUE(first->auto_destroy);
  // The ice and slime traps are both compared with the web trap. The loop only reads, so the
  // component pointers taken from the world stay valid.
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
    // The id is the one value that must not match: it is given per entity and does not come from
    // the section.
    EXPECT_NE(w.world.get<modules::id::IdComponent>(other)->id, w.world.get<modules::id::IdComponent>(made[0])->id);
  }
}

TEST(TrapPrefabs, TheFactoryMakesEachTrapKindAndLogsIt) {
  // The capture has to exist before the first trap is made, or its spawn line would be missing
  // from the text counted at the end.
  velmoran::testing::LogCapture log;
  testing::PrefabWorld w;
  struct Case {
    EntityType kind;
    std::size_t components;
    // The expected text runs from the level to the newline, so the whole kind name is matched: the
    // line for Trap is not found inside the line for WebTrap, because "spawned: " has to come
    // directly before the name.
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
    // Here each kind uses its own prefix, unlike the shared section above. The world has no
    // settings for them, so the counts hold for empty sections too.
    const auto trap = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    if (c.kind == EntityType::CircleOfSacrifices) circle = trap;
    EXPECT_EQ(w.world.get<EntityTypeComponent>(trap)->kind, c.kind);
    // The circle's nine components are the eight of a laid trap plus SacrificesComponent.
    EXPECT_EQ(w.component_count(trap), c.components);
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
  // The circle carries an ordinary trap record beside its sacrifices, and that record starts free
  // as well.
  EXPECT_FALSE(w.world.get<TrapComponent>(*circle)->held.has_value());
  const std::string text = log.text();
  // A count of exactly one catches both a missing line and a kind that logs its creation twice.
  for (const Case& c : cases) EXPECT_EQ(testing::count_of(text, c.line), 1u) << c.line << text;
}

// A world with the traps' resource and a victim standing at (3, -2) with id 77
// and a resurrection count of 3.
struct LayWorld : testing::PrefabWorld {
  explicit LayWorld(std::string_view settings_json = R"({"entities": {}})") : PrefabWorld(settings_json) {
    // The record of who is held by which trap. lay_trap writes to it and is_held reads it, so it
    // has to be in the world before either is called.
    world.insert_resource(modules::traps::TrappedEntities{});
    victim = world.create_entity();
    TransformComponent at = new_transform_component();
    // The two flags are is_setted and then dirty, so the victim's position is the reverse of a
    // fresh field, which is dirty and not is_setted. That difference lets the test see whether a
    // trap copied the field or built a new one.
    at.position = {Vec2{3.0f, -2.0f}, true, false};
    world.insert(victim, at);
    world.insert(victim, modules::id::IdComponent{77});
    // A count other than zero, so that a trap which failed to copy it into its held record would
    // show.
    world.insert(victim, modules::resurrection::ResurrectionComponent{3});
  }
  // Fetches the resource anew on every call, so a check made after lay_trap or maintenance sees
  // the current record.
  modules::traps::TrappedEntities& trapped() { return world.fetch_mut<modules::traps::TrappedEntities>(); }
  ecs::Entity victim;
};

// The four kinds a system can lay: alive at once and already recorded as
// holding the victim, though no join sees it before the world is maintained;
// then every component of its kind, standing where the victim stands and
// holding it, the victim's id going out with its first update.
TEST(LayTrap, ALaidTrapIsAliveAtOnceHoldsItsVictimAndGetsItsComponentsAtMaintenance) {
  struct Case {
    EntityType kind;
    TrapPlacement placement;
    std::size_t components;
  } cases[] = {
      {EntityType::Trap, TrapPlacement::fresh, 11},
      {EntityType::WebTrap, TrapPlacement::copied, 8},
      {EntityType::IceTrap, TrapPlacement::copied, 8},
      {EntityType::SlimeTrap, TrapPlacement::fresh, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    velmoran::testing::LogCapture log;
    // Every case gets a world of its own, since a victim already held would carry over into the
    // next case. Only the web trap has a section, which shows below that each kind reads its own.
    LayWorld w(R"({"entities": {"webtrap": {"trap": {"damage": 7.5, "auto_destroy": true}}}})");
    const auto trap = lay_trap(w.world, c.kind, w.victim, c.placement);
    // Stops the test on an empty result, because the rest dereferences the handle.
    ASSERT_TRUE(trap);
    EXPECT_TRUE(w.world.is_alive(*trap));
    // What a system running later in the same tick finds.
    EXPECT_EQ(w.world.get<TrapComponent>(*trap), nullptr);
    // The entity exists but its components are still queued, so code that looks for the trap
    // through its TrapComponent in this tick finds nothing.
    EXPECT_EQ(w.component_count(*trap), 0u);
    // This entry is written at once and not queued. It is what lets is_held answer true on the
    // next line while the trap has no component yet, so a second system in the same tick can tell
    // that the victim is taken.
    EXPECT_EQ(w.trapped().trap_of.at(w.victim), *trap);
    EXPECT_TRUE(modules::traps::is_held(w.world, w.trapped(), w.victim));

    // Applies the queued components. The checks above have to run before this call and those below
    // after it.
    w.world.maintain();
    EXPECT_EQ(w.component_count(*trap), c.components) << ::testing::PrintToString(w.component_names(*trap));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(*trap)->kind, c.kind);
    EXPECT_NE(w.world.get<modules::id::IdComponent>(*trap)->id, 0u);
    const auto& position = w.world.get<TransformComponent>(*trap)->position;
    // The value is the victim's position whichever placement is used; the placement decides only
    // the flags checked next.
    EXPECT_EQ(position.value, (Vec2{3.0f, -2.0f}));
    if (c.placement == TrapPlacement::fresh) {
      EXPECT_TRUE(position.dirty && !position.is_setted);
    } else {  // the victim's field, flags and all
      EXPECT_TRUE(!position.dirty && position.is_setted);
    }
    const auto* held = w.world.get<TrapComponent>(*trap);
    ASSERT_TRUE(held->held.has_value());
    EXPECT_EQ(held->held->entity, w.victim);
    // The count is the victim's resurrection count at the time of laying, stored beside the entity
    // handle.
    EXPECT_EQ(held->held->resurrection, 3u);
    EXPECT_EQ(held->trapped_id.value, std::optional<std::uint64_t>(77));
    EXPECT_TRUE(held->trapped_id.dirty);
    EXPECT_FALSE(held->trapped_id.is_setted);
    // Built from the kind's own section: only the web trap has one here.
    EXPECT_EQ(held->auto_destroy, c.kind == EntityType::WebTrap);
    EXPECT_EQ(held->damage, c.kind == EntityType::WebTrap ? 7.5f : 0.0f);
    // Asked again now that the TrapComponent exists: the answer has to be the same before and
    // after maintenance.
    EXPECT_TRUE(modules::traps::is_held(w.world, w.trapped(), w.victim));
    // The log covers both the laying and the maintenance, so one line in total means the delayed
    // creation is reported once and not at both steps.
    EXPECT_EQ(testing::count_of(log.text(), std::string("trace|velmoran::entities|Entity spawned: ") +
                                                std::string(entity_type_display_name(c.kind)) + "\n"),
              1u);
  }
}

TEST(LayTrap, NothingIsLaidForAnotherKindOrAVictimThatCannotBeHeld) {
  struct Case {
    const char* name;
    EntityType kind;
    // A plain function pointer, so the lambdas below cannot capture and have to do everything
    // through the world they are given.
    void (*change)(LayWorld&);
  } cases[] = {
      {"the circle of sacrifices", EntityType::CircleOfSacrifices, [](LayWorld&) {}},
      {"a kind that is no trap", EntityType::WoodWall, [](LayWorld&) {}},
      {"a victim that is gone", EntityType::WebTrap,
       [](LayWorld& w) {
         // Maintenance runs before lay_trap is tried, so the deletion is complete and w.victim is
         // left as a handle to an entity that no longer exists.
         w.world.delete_entity(w.victim);
         w.world.maintain();
       }},
      {"a victim without a transform", EntityType::IceTrap,
       [](LayWorld& w) { w.world.remove<TransformComponent>(w.victim); }},
      {"a victim without an id", EntityType::Trap,
       [](LayWorld& w) { w.world.remove<modules::id::IdComponent>(w.victim); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayWorld w;
    c.change(w);
    // The placement is left to its default, as the refusal does not depend on it.
    EXPECT_EQ(lay_trap(w.world, c.kind, w.victim), std::nullopt);
    // A refusal must leave no entry behind, or the victim would count as held by a trap that was
    // never made.
    EXPECT_TRUE(w.trapped().trap_of.empty());
    // A laid trap shows its component only after maintenance, so counting without this call would
    // give zero even if a trap had been queued.
    w.world.maintain();
    std::size_t traps = 0;
    ecs::join(w.world.entities(), w.world.read<TrapComponent>())
        .each([&](ecs::Entity, const TrapComponent&) { ++traps; });
    EXPECT_EQ(traps, 0u);
  }
}

// A tag the trap record cannot name stops start-up, naming the key, for every
// kind that carries the record.
TEST(TrapPrefabs, AnUnknownTrapTagStopsStartUpNamingTheKey) {
  for (const EntityType kind : {EntityType::Trap, EntityType::WebTrap, EntityType::IceTrap, EntityType::SlimeTrap,
                                EntityType::CircleOfSacrifices}) {
    SCOPED_TRACE(entity_type_display_name(kind));
    const std::string name(entity_type_name(kind));
    // "trappable" is a known tag and "ghosts" is not, so one good name in the list does not excuse
    // the other.
    const auto config =
        Config::from_json_text(R"({"entities": {")" + name + R"(": {"trap": {"tags": ["trappable", "ghosts"]}}}})");
    // The text is valid JSON and has to load; the refusal belongs to the settings check that
    // follows.
    ASSERT_TRUE(config);
    const auto error = check_entity_settings(*config);
    ASSERT_TRUE(error);
    // The full path is searched for, such as entities.webtrap.trap.tags, so the message leads to
    // the section at fault and not just to the word "tags".
    EXPECT_NE(error->find("entities." + name + ".trap.tags"), std::string::npos) << *error;
  }
}

TEST(TrapPrefabs, TheBundledTrapsAreStaticSensorsThatPlayersTouch) {
  // The path is relative, so the test depends on being run from a directory that has settings
  // beside it.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  // The player's physics is read straight from its section, without creating a player, because
  // only its groups and its static flag are needed.
  auto player = modules::physics::new_physics_component();
  modules::physics::read_physics_settings(player, "entities.player", *bundled);
  // The traps are static, so the player has to be the side that moves. The test stops here if that
  // does not hold.
  ASSERT_FALSE(player.is_static);

  // build_kind returns the bundle itself, so no world is needed and components are picked out by
  // type with std::get.
  const TrapBundle trap = prefab::build_kind(traps::kTrap, "entities.trap", *bundled);
  // The standing trap stays after it lets go, in contrast to the laid ones checked in the loop
  // below.
  EXPECT_FALSE(std::get<TrapComponent>(trap).auto_destroy);
  std::vector<std::pair<EntityType, LaidTrapBundle>> laid;
  laid.emplace_back(EntityType::WebTrap, prefab::build_kind(traps::kWebTrap, "entities.webtrap", *bundled));
  laid.emplace_back(EntityType::IceTrap, prefab::build_kind(traps::kIceTrap, "entities.icetrap", *bundled));
  laid.emplace_back(EntityType::SlimeTrap, prefab::build_kind(traps::kSlimeTrap, "entities.slimetrap", *bundled));
  for (const auto& [kind, bundle] : laid) {
    SCOPED_TRACE(entity_type_display_name(kind));
    EXPECT_EQ(std::get<EntityTypeComponent>(bundle).kind, kind);
    EXPECT_TRUE(std::get<TrapComponent>(bundle).auto_destroy);  // a laid trap goes once it lets go
  }

  // A generic lambda, because the standing and the laid traps have different bundle types while
  // the same rules apply to both.
  const auto check = [&](std::string_view name, const auto& bundle) {
    SCOPED_TRACE(name);
    const auto& physics = std::get<modules::physics::PhysicsComponent>(bundle);
    EXPECT_TRUE(physics.is_sensor);
    EXPECT_TRUE(physics.is_static);
    // Collision groups are set separately in the trap's and the player's sections, so a change to
    // either one can stop the two from touching.
    EXPECT_TRUE(modules::physics::groups_interact(physics.collision_groups, player.collision_groups));
    // Health above zero and taking ordinary damage belong together: they are what allows a trap to
    // be worn down.
    EXPECT_GT(std::get<modules::health::HealthComponent>(bundle).max_health.value, 0.0f);
    EXPECT_TRUE(std::get<modules::damage::DamageReceiverComponent>(bundle).takes_damage);
    // A trap with no tags matches nobody and would never catch.
    EXPECT_FALSE(std::get<TrapComponent>(bundle).tags.empty());
    EXPECT_GT(std::get<TrapComponent>(bundle).damage, 0.0f);
  };
  check("trap", trap);
  for (const auto& [kind, bundle] : laid) check(entity_type_display_name(kind), bundle);

  // The circle holds what it catches for its sacrifice: it stays, and its
  // catch does no harm of its own (the sacrifice drains the target).
  const SacrificeCircleBundle circle =
      prefab::build_kind(traps::kCircleOfSacrifices, "entities.circleofsacrifices", *bundled);
  // The circle is checked by hand and not through the lambda above, which demands damage above
  // zero and would fail on the circle's zero.
  EXPECT_TRUE(std::get<modules::physics::PhysicsComponent>(circle).is_sensor);
  EXPECT_TRUE(std::get<modules::physics::PhysicsComponent>(circle).is_static);
  EXPECT_GT(std::get<modules::health::HealthComponent>(circle).max_health.value, 0.0f);
  EXPECT_FALSE(std::get<TrapComponent>(circle).tags.empty());
  EXPECT_FALSE(std::get<TrapComponent>(circle).auto_destroy);
  EXPECT_EQ(std::get<TrapComponent>(circle).damage, 0.0f);
}

}  // namespace velmoran::entities::traps_cases
