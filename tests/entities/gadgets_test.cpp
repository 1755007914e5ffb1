// The world gadgets: scaffold, portal, ball, scriptable entity and circle of
// return. Their component sets, what each kind is from an empty section,
// their own settings and the bundled sections.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "core/gameworld/log_capture.h"
#include "entities/factory.h"
#include "entities/gadgets.h"
#include "entities/settings_check.h"
#include "modules/drop/drop_rules.h"
#include "modules/id/systems/update_entity_table.h"
#include "modules/inventory/items_database.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/physics/systems/physics.h"
#include "modules/portal/systems/portal.h"
#include "prefab_world.h"

namespace velmoran::entities::gadgets_cases {
namespace {

using modules::building::ScaffoldComponent;
using modules::damage::DamageReceiverComponent;
using modules::drop::DropComponent;
using modules::dropset::DropSetComponent;
using modules::health::HealthComponent;
using modules::id::IdComponent;
using modules::interaction::InteractComponent;
using modules::minimap::MinimapComponent;
using modules::physics::DamageToSpeedComponent;
using modules::physics::PhysicsComponent;
using modules::portal::PortalComponent;
using modules::regeneration::RegenerationComponent;
using modules::script::ScriptComponent;
using modules::tags::TagsComponent;
using testing::PrefabWorld;
namespace physics = modules::physics;

// One entity of `kind` from its bundled section.
ecs::Entity made(EntityType kind, ecs::World& world, const Config& config) {
  // The section name is derived from the kind, so a caller cannot pair a kind with another kind's
  // section. The config is handed in, which lets a world made without settings build from the
  // bundled ones.
  return create_entity_of_type_with_config(kind, world, entity_config_prefix(kind), config);
}
namespace item = modules::inventory::item;

using Names = std::vector<std::string_view>;

// Comparing whole vectors checks order and length as well as the names, so moving a component
// inside a bundle fails here even when the set stays the same.
TEST(GadgetPrefabs, BundlesInsertTheirComponentsInOrder) {
  EXPECT_EQ(testing::bundle_component_names<ScaffoldBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent", "ScaffoldComponent",
                   "PhysicsComponent", "DamageReceiverComponent", "DropSetComponent", "TagsComponent"}));
  EXPECT_EQ(testing::bundle_component_names<PortalBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                   "RegenerationComponent", "PhysicsComponent", "PortalComponent", "DamageReceiverComponent",
                   "DropSetComponent", "TagsComponent"}));
  // The ball lists a DropComponent and no DropSetComponent: it is itself something to pick up,
  // where the scaffold, portal and circle carry sets of drops.
  EXPECT_EQ(testing::bundle_component_names<BallBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "IdComponent", "HealthComponent",
                   "RegenerationComponent", "PhysicsComponent", "DamageReceiverComponent", "TagsComponent",
                   "PhysicsSyncTransformMarker", "DamageToSpeedComponent", "DropComponent", "InteractComponent"}));
  EXPECT_EQ(testing::bundle_component_names<ScriptableEntityBundle>(),
            (Names{"EntityTypeComponent", "TransformComponent", "IdComponent", "TagsComponent", "PhysicsComponent",
                   "ScriptComponent"}));
  // This order differs from the other bundles: the id comes before the transform, and health comes
  // after the damage receiver.
  EXPECT_EQ(testing::bundle_component_names<CircleOfReturnBundle>(),
            (Names{"EntityTypeComponent", "IdComponent", "TransformComponent", "PhysicsComponent",
                   "DropSetComponent", "DamageReceiverComponent", "MinimapComponent", "HealthComponent",
                   "TagsComponent"}));
}

// What is expected of one kind. The flags cover the components that several kinds may share or
// lack; a component that belongs to a single kind is checked against `kind` itself.
struct KindCase {
  EntityType kind;
  // The total has to agree with the length of the kind's name list in the bundle test above, for
  // example 9 for the scaffold and 12 for the ball.
  std::size_t components;
  // `health` answers for two components: a kind has HealthComponent and DamageReceiverComponent
  // together or has neither.
  bool health, regeneration, drop_sets, minimap;
};

// Two tests walk this table. A new row is built from an empty section in one and from the bundled
// settings in the other, where a kind with health must come out with a maximum above zero.
constexpr KindCase kKinds[] = {
    {EntityType::Scaffold, 9, true, false, true, false},
    {EntityType::Portal, 10, true, true, true, false},
    {EntityType::Ball, 12, true, true, false, false},
    {EntityType::ScriptableEntity, 6, false, false, false, false},
    {EntityType::CircleOfReturn, 9, true, false, true, true},
};

// Every gadget from an empty section: the shared defaults where the kind has
// the set, and its own component as the prefab fixes it.
TEST(GadgetPrefabs, EveryKindFromAnEmptySectionHoldsTheBuildersDefaults) {
  // The five gadgets are built into this one world, so each check goes through the entity handle
  // `e` and not through what the world holds in total.
  PrefabWorld w;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    // The capture starts before the entity is made and ends with the pass, so the spawn line
    // counted at the bottom of the loop is the one this pass wrote.
    velmoran::testing::LogCapture log;
    const ecs::Entity e = create_entity_of_type(c.kind, w.world, entity_config_prefix(c.kind));
    EXPECT_EQ(w.component_count(e), c.components) << ::testing::PrintToString(w.component_names(e));
    EXPECT_EQ(w.world.get<EntityTypeComponent>(e)->kind, c.kind);
    // No id system runs in this test, so a nonzero id here means that creation itself has already
    // assigned one.
    EXPECT_NE(w.world.get<IdComponent>(e)->id, 0u);
    const auto* transform = w.world.get<TransformComponent>(e);
    EXPECT_EQ(transform->position.value.x, 0.0f);
    EXPECT_EQ(transform->rotation.value, 0.0f);
    const auto* body = w.world.get<PhysicsComponent>(e);
    EXPECT_EQ(body->shape.kind(), physics::ShapeKind::Rectangle);
    // Half extents are measured from the centre, so 1.0 means a default rectangle 2 units wide.
    EXPECT_EQ(body->shape.half_extents().x, 1.0f);
    EXPECT_FALSE(body->is_static);
    EXPECT_TRUE(w.world.get<TagsComponent>(e)->tags.empty());

    // Comparing has() with the flag checks both directions: a missing component fails, and so does
    // one that the kind should not have.
    EXPECT_EQ(w.world.has<HealthComponent>(e), c.health);
    EXPECT_EQ(w.world.has<DamageReceiverComponent>(e), c.health);
    EXPECT_EQ(w.world.has<RegenerationComponent>(e), c.regeneration);
    EXPECT_EQ(w.world.has<DropSetComponent>(e), c.drop_sets);
    EXPECT_EQ(w.world.has<MinimapComponent>(e), c.minimap);
    // The blocks from here on run only when the component is there. A kind that lost its component
    // would skip its block without a word, which is why presence is compared separately.
    if (const auto* health = w.world.get<HealthComponent>(e)) {
      EXPECT_EQ(health->health.value, 0.0f);
      EXPECT_EQ(health->max_health.value, 0.0f);
      // The two flags are independent: a fresh value is already dirty although nothing has marked
      // it as set.
      EXPECT_TRUE(health->health.dirty);
      EXPECT_FALSE(health->health.is_setted);
      // The receiver is read without a null test, which relies on the rule that a kind with health
      // also has a receiver.
      EXPECT_TRUE(w.world.get<DamageReceiverComponent>(e)->takes_damage);
      EXPECT_FALSE(w.world.get<DamageReceiverComponent>(e)->takes_power);
    }
    if (const auto* regeneration = w.world.get<RegenerationComponent>(e)) {
      EXPECT_EQ(regeneration->timeout, 0.0);
      EXPECT_EQ(regeneration->speed, 0.0f);
    }
    if (const auto* drops = w.world.get<DropSetComponent>(e)) {
      EXPECT_TRUE(drops->sets.empty());
    }
    if (const auto* minimap = w.world.get<MinimapComponent>(e)) {
      EXPECT_EQ(minimap->icon, 16);
      // Joining the flags with "or" makes one expectation cover all five: a single true value
      // fails it.
      EXPECT_FALSE(minimap->global || minimap->night_only || minimap->hidden_from_strangers || minimap->owner_only ||
                   minimap->always_listed);
    }
    // Each of these seven components belongs to one kind, so over the five passes each is seen
    // present once and absent four times.
    EXPECT_EQ(w.world.has<ScaffoldComponent>(e), c.kind == EntityType::Scaffold);
    EXPECT_EQ(w.world.has<PortalComponent>(e), c.kind == EntityType::Portal);
    EXPECT_EQ(w.world.has<DamageToSpeedComponent>(e), c.kind == EntityType::Ball);
    EXPECT_EQ(w.world.has<physics::PhysicsSyncTransformMarker>(e), c.kind == EntityType::Ball);
    EXPECT_EQ(w.world.has<DropComponent>(e), c.kind == EntityType::Ball);
    EXPECT_EQ(w.world.has<InteractComponent>(e), c.kind == EntityType::Ball);
    EXPECT_EQ(w.world.has<ScriptComponent>(e), c.kind == EntityType::ScriptableEntity);

    if (const auto* site = w.world.get<ScaffoldComponent>(e)) {
      // The spectator's code holds the place until the build step writes the building.
      EXPECT_EQ(site->ty.value, 2);
      EXPECT_EQ(site->timeout.value, 0.0f);
      EXPECT_EQ(site->max_timeout.value, 0.0f);
      // The type code already holds 2 here, yet it is expected to be dirty and not set, the same
      // as the two zero timers: a value given at construction does not count as set.
      for (const bool dirty : {site->ty.dirty, site->timeout.dirty, site->max_timeout.dirty}) EXPECT_TRUE(dirty);
      for (const bool set : {site->ty.is_setted, site->timeout.is_setted, site->max_timeout.is_setted}) {
        EXPECT_FALSE(set);
      }
    }
    if (const auto* portal = w.world.get<PortalComponent>(e)) {
      EXPECT_FALSE(portal->is_enabled.value) << "off until linked";
      EXPECT_TRUE(portal->is_enabled.dirty) << "the first replication sends it";
      EXPECT_FALSE(portal->is_enabled.is_setted);
      EXPECT_TRUE(portal->arrivals.empty());
      EXPECT_FALSE(portal->link.has_value());
    }
    if (const auto* push = w.world.get<DamageToSpeedComponent>(e)) {
      EXPECT_EQ(push->rate, 0.0f) << "an empty section gives a ball no push";
      EXPECT_EQ(push->max, 0.0f);
    }
    if (const auto* drop = w.world.get<DropComponent>(e)) {
      EXPECT_TRUE(drop->uuid.empty());
      EXPECT_FALSE(drop->lock_hash.value.has_value());
      EXPECT_FALSE(drop->source.has_value());
      EXPECT_EQ(drop->drop_time, 0.0);
      EXPECT_FALSE(drop->collected);
      EXPECT_TRUE(drop->item_count.dirty && drop->item_type.dirty && drop->lock_hash.dirty);
      EXPECT_FALSE(drop->item_count.is_setted || drop->item_type.is_setted || drop->lock_hash.is_setted);
      // A pick-up gives one ball without durability.
      modules::inventory::ItemsDatabase items;
      // One handmade record is enough for this conversion, so the test does not depend on the
      // bundled items. The same conversion is tried against the bundled database further down.
      items.records[item::Ball].item_type = item::Ball;
      const auto stack = modules::drop::stack_from_drop(*drop, items);
      EXPECT_EQ(stack.count, 1u);
      EXPECT_EQ(stack.kind(), item::Ball);
      EXPECT_EQ(stack.item.durability, -1);
    }
    if (const auto* interact = w.world.get<InteractComponent>(e)) {
      EXPECT_EQ(interact->enabled, 1);
      EXPECT_EQ(interact->access, modules::interaction::InteractAccess::Anyone);
      EXPECT_EQ(interact->kind, modules::interaction::InteractKind::Item);
      EXPECT_EQ(interact->extra, 0);
    }
    if (const auto* script = w.world.get<ScriptComponent>(e)) {
      EXPECT_TRUE(script->script.empty());
      EXPECT_FALSE(script->script_id.has_value());
    }
    // The newline is part of the searched text, so the kind's name must end the line and a longer
    // name that starts the same way does not match. Both no line and a second line fail the count.
    EXPECT_EQ(testing::count_of(log.text(), std::string("trace|velmoran::entities|Entity spawned: ") +
                                                std::string(entity_type_display_name(c.kind)) + "\n"),
              1u);
  }
}

TEST(GadgetPrefabs, TheBallReadsItsPushAndKeepsWhatIsMissing) {
  // `physics` is the JSON put in as the ball's physics section; `rate` and `max` are what the
  // component must then hold.
  struct Case {
    const char* physics;
    float rate, max;
  } cases[] = {
      {R"({"damage_to_speed_rate": 2, "damage_to_speed_max": 10})", 2.0f, 10.0f},
      {R"({"damage_to_speed_rate": 0.5})", 0.5f, 0.0f},  // no cap: a hit still gives no speed
      {R"({"damage_to_speed_rate": "fast", "damage_to_speed_max": 4})", 0.0f, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.physics);
    // The opening text leaves three braces open and the ending closes them. The second case gives
    // {"entities": {"ball": {"physics": {"damage_to_speed_rate": 0.5}}}}.
    PrefabWorld w(std::string(R"({"entities": {"ball": {"physics": )") + c.physics + "}}}");
    const ecs::Entity ball = create_entity_of_type(EntityType::Ball, w.world, "entities.ball");
    // Each key is read on its own. In the last case "fast" is not a number, so the rate stays at
    // 0, while the cap beside it is still read as 4.
    EXPECT_EQ(w.world.get<DamageToSpeedComponent>(ball)->rate, c.rate);
    EXPECT_EQ(w.world.get<DamageToSpeedComponent>(ball)->max, c.max);
    // The drop is the row's constant whatever the section says.
    EXPECT_EQ(w.world.get<DropComponent>(ball)->item_type.value, item::Ball);
    EXPECT_EQ(w.world.get<DropComponent>(ball)->item_count.value, 1u);
  }
}

TEST(GadgetPrefabs, TheScriptableEntityKeepsItsScriptTextAsWritten) {
  struct Case {
    const char* value;
    std::string script;
  } cases[] = {
      {R"("@door.rhai")", "@door.rhai"},  // a file name: the script handling reads the file
      {R"("fn init() { }")", "fn init() { }"},
      {"42", ""},  // no text: kept empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The case values bring their own JSON quotes, so 42 goes in as a number and not as the text
    // "42".
    PrefabWorld w(std::string(R"({"entities": {"scriptableentity": {"script": )") + c.value + "}}}");
    const ecs::Entity e =
        create_entity_of_type(EntityType::ScriptableEntity, w.world, "entities.scriptableentity");
    // The leading "@" must survive: building the entity neither strips it nor replaces the name
    // with the file's contents.
    EXPECT_EQ(w.world.get<ScriptComponent>(e)->script, c.script);
    EXPECT_FALSE(w.world.get<ScriptComponent>(e)->script_id.has_value());
    // The count is the same 6 as from an empty section, so a script text fills the existing
    // component and adds no other.
    EXPECT_EQ(w.component_count(e), 6u);
  }
}

// Two gadgets built from one section under their own names differ in their
// code and id only.
TEST(GadgetPrefabs, OneSectionForTwoKindsGivesTwoCodesAndTwoIds) {
  constexpr std::string_view section = R"({"health": {"start_health": 40}, "tags": ["buildings"],
    "physics": {"shape": {"shape": "circle", "radius": 0.5}, "is_static": true}})";
  // The same text is pasted under both keys, so a difference between the two entities can only
  // come from their kinds or from creation, not from their settings.
  PrefabWorld w(std::string(R"({"entities": {"portal": )") + std::string(section) + R"(, "circleofreturn": )" +
                std::string(section) + "}}");
  const ecs::Entity portal = create_entity_of_type(EntityType::Portal, w.world, "entities.portal");
  const ecs::Entity circle = create_entity_of_type(EntityType::CircleOfReturn, w.world, "entities.circleofreturn");
  EXPECT_EQ(w.world.get<EntityTypeComponent>(portal)->kind, EntityType::Portal);
  EXPECT_EQ(w.world.get<EntityTypeComponent>(circle)->kind, EntityType::CircleOfReturn);
  EXPECT_NE(w.world.get<IdComponent>(portal)->id, w.world.get<IdComponent>(circle)->id);
  for (const ecs::Entity e : {portal, circle}) {
    // The section names only start_health, and the maximum follows it: 40 in, 40 as max_health.
    EXPECT_EQ(w.world.get<HealthComponent>(e)->max_health.value, 40.0f);
    EXPECT_EQ(w.world.get<PhysicsComponent>(e)->shape.radius(), 0.5f);
    EXPECT_TRUE(w.world.get<PhysicsComponent>(e)->is_static);
    // The text "buildings" is turned into its tag value. Comparing the whole vector also rules out
    // extra tags added by either kind.
    EXPECT_EQ(w.world.get<TagsComponent>(e)->tags, std::vector<modules::tags::Tag>{modules::tags::Tag::Buildings});
  }
}

// The bundled sections pass the start-up check and make usable gadgets: a
// ball that a hit pushes, a portal travellers can overlap, a script file that
// is there.
TEST(GadgetPrefabs, TheBundledGadgetsAreUsable) {
  // The path is relative, so the test has to run from a directory that sits beside settings. The
  // empty last argument passes no environment overrides.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  // This has to stop the test and not merely record a failure, because the lines below dereference
  // the result.
  ASSERT_TRUE(bundled) << bundled.error();
  EXPECT_EQ(check_entity_settings(*bundled), std::nullopt);
  PrefabWorld w;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(entity_type_display_name(c.kind));
    const auto made = create_entity_of_type_with_config(c.kind, w.world, entity_config_prefix(c.kind), *bundled);
    if (const auto* health = w.world.get<HealthComponent>(made)) {
      // The scriptable entity has no health and passes through this loop on being built alone.
      EXPECT_GT(health->max_health.value, 0.0f);
    }
  }
  PrefabWorld b;
  const ecs::Entity ball =
      create_entity_of_type_with_config(EntityType::Ball, b.world, "entities.ball", *bundled);
  const auto* push = b.world.get<DamageToSpeedComponent>(ball);
  // Both numbers must be above zero for a hit to move the ball: a rate of 0.5 with a cap of 0
  // still gives no speed.
  EXPECT_GT(push->rate, 0.0f);
  EXPECT_GT(push->max, 0.0f);
  EXPECT_FALSE(b.world.get<PhysicsComponent>(ball)->is_static) << "a ball rolls";
  // The bundled items know the ball, so a pick-up finds its record.
  auto items = modules::inventory::load_items_database(*bundled);
  ASSERT_TRUE(items) << items.error();
  ASSERT_NE(modules::inventory::find_item_info(*items, item::Ball), nullptr);
  const auto picked = modules::drop::stack_from_drop(*b.world.get<DropComponent>(ball), *items);
  EXPECT_EQ(picked.count, 1u);
  EXPECT_EQ(picked.kind(), item::Ball);
  EXPECT_EQ(picked.item.durability, -1);
  const ecs::Entity portal =
      create_entity_of_type_with_config(EntityType::Portal, b.world, "entities.portal", *bundled);
  // A sensor reports overlaps without blocking, so a traveller can walk onto the portal instead of
  // being stopped at its edge.
  EXPECT_TRUE(b.world.get<PhysicsComponent>(portal)->is_sensor);
  const ecs::Entity scripted = create_entity_of_type_with_config(EntityType::ScriptableEntity, b.world,
                                                                 "entities.scriptableentity", *bundled);
  const std::string& script = b.world.get<ScriptComponent>(scripted)->script;
  // The mark is asserted first because the next line cuts off one character. "@door.rhai" would be
  // looked up as ../maps/standard/scripts/door.rhai.
  ASSERT_TRUE(script.starts_with("@")) << script;
  EXPECT_TRUE(std::filesystem::exists("../maps/standard/scripts/" + script.substr(1))) << script;
}

// Two bundled portals placed under one parent link to each other and turn
// on; a third portal on its own stays off.
TEST(GadgetPrefabs, TwoPortalsUnderOneParentLinkAndTurnOn) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  PrefabWorld w;
  w.world.insert_resource(core::gameworld::Time{0.05, 10.0});
  w.world.insert_resource(core::gameworld::PerfStatistics{});
  ecs::ensure_access<modules::portal::PortaSystem>(w.world);
  modules::portal::PortaSystem portals;
  portals.setup(w.world);

  const auto portal_at = [&](Vec2 at) {
    const ecs::Entity e =
        create_entity_of_type_with_config(EntityType::Portal, w.world, "entities.portal", *bundled);
    // Portals are built at the origin by default, so each one is moved to its place after creation
    // and before the portal system first runs.
    w.world.get_mut<TransformComponent>(e)->position.set(at);
    return e;
  };
  const ecs::Entity parent = w.world.create_entity();
  w.world.insert(parent, modules::hierarchy::ParentComponent{});
  const ecs::Entity a = portal_at({10, 10});
  const ecs::Entity b = portal_at({30, 10});
  const ecs::Entity loner = portal_at({50, 10});
  // The relation is written on both sides: the child names its parent, and the parent's list holds
  // the child. Keep the two in step when adding an end.
  for (const ecs::Entity end : {a, b}) {
    w.world.insert(end, modules::hierarchy::ChildComponent{parent, {}});
    w.world.get_mut<modules::hierarchy::ParentComponent>(parent)->children.push_back(end);
  }
  w.world.maintain();
  portals.run(w.world);
  // `link` is optional, and an empty optional never equals an entity, so this also proves that a
  // link exists.
  EXPECT_EQ(w.world.get<PortalComponent>(a)->link, b);
  EXPECT_EQ(w.world.get<PortalComponent>(b)->link, a);
  EXPECT_TRUE(w.world.get<PortalComponent>(a)->is_enabled.value);
  EXPECT_TRUE(w.world.get<PortalComponent>(b)->is_enabled.value);
  // The portals stand at x 10, 30 and 50, so the loner is as near to `b` as `a` is. Staying
  // unlinked shows that the shared parent makes the pair, not the distance.
  EXPECT_FALSE(w.world.get<PortalComponent>(loner)->link.has_value());
  EXPECT_FALSE(w.world.get<PortalComponent>(loner)->is_enabled.value);
}

// Two bundled portals under one parent and a bundled player, moved by the
// server's id, physics and portal steps: the player walks onto one portal and
// comes out on the other, its viewers told; it is not sent back while it
// stands there, and once it has stepped off and on again it goes back.
TEST(GadgetPrefabs, APlayerTravelsThroughTwoBundledPortalsAndBack) {
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  PrefabWorld w;
  w.world.insert_resource(core::gameworld::Time{0.05, 10.0});
  w.world.insert_resource(core::gameworld::TimeStep{});
  ecs::ensure_access<modules::id::UpdateEntityTableSystem>(w.world);
  ecs::ensure_access<physics::PhysicsSystem>(w.world);
  ecs::ensure_access<modules::portal::PortaSystem>(w.world);
  modules::id::UpdateEntityTableSystem ids;
  physics::PhysicsSystem bodies;
  modules::portal::PortaSystem portals;
  ids.setup(w.world);
  bodies.setup(w.world);
  portals.setup(w.world);
  // The reader is registered before the first tick, so the check that start-up sends no traveller
  // through can see every event from the beginning.
  const ecs::ReaderId travellers =
      w.world.fetch_mut<ecs::EventChannel<modules::portal::PortalEvent>>().register_reader();
  // The portal step comes last, after physics has worked with the new positions. The checks below
  // rely on this order: a single tick after a step onto a portal, the player must already be on
  // the other side.
  const auto tick = [&] {
    w.world.maintain();
    ids.run(w.world);
    bodies.run(w.world);
    portals.run(w.world);
  };
  const auto made_at = [&](EntityType kind, Vec2 at) {
    const ecs::Entity e = made(kind, w.world, *bundled);
    w.world.get_mut<TransformComponent>(e)->position.set(at);
    return e;
  };
  const auto position = [&](ecs::Entity e) { return w.world.get<TransformComponent>(e)->position.value; };
  // Puts the player's body (and its transform) at `at`, as its own walk would.
  const auto step_to = [&](ecs::Entity e, Vec2 at) {
    // The body is dereferenced, so this may only be called after a tick has built it. Body and
    // transform are moved together so that the physics step does not start from two different
    // places.
    w.world.fetch_mut<physics::PhysicsWorld>().set_position(*w.world.get<PhysicsComponent>(e)->body, at, 0.0f);
    w.world.get_mut<TransformComponent>(e)->position.set(at);
  };
  // Reading moves the reader forward, so each call returns only what was sent since the last one.
  // The events are copied out, so the result does not depend on the channel afterwards.
  const auto events = [&] {
    const auto span = w.world.fetch<ecs::EventChannel<modules::portal::PortalEvent>>().read(travellers);
    return std::vector<modules::portal::PortalEvent>(span.begin(), span.end());
  };
  // Collects the ids from the teleport notices, passes over other payloads and messages, and then
  // empties the whole queue. Each call therefore reports only what was queued since the one
  // before.
  const auto teleported_ids = [&] {
    std::vector<std::uint64_t> seen;
    auto& queue = w.world.fetch_mut<modules::network::NetworkBroadcastQueue>().items;
    for (auto& item : queue) {
      auto* message = std::get_if<modules::network::AnyMessage>(&item.payload);
      if (message == nullptr) continue;
      if (auto* notice = message->as<protos::RPCEntityTeleported>()) seen.push_back(notice->id);
    }
    queue.clear();
    return seen;
  };

  const ecs::Entity parent = w.world.create_entity();
  w.world.insert(parent, modules::hierarchy::ParentComponent{});
  // The portals stand 20 units apart on x, so the player's x alone tells which one it is at.
  const ecs::Entity a = made_at(EntityType::Portal, {-10, 0});
  const ecs::Entity b = made_at(EntityType::Portal, {10, 0});
  for (const ecs::Entity end : {a, b}) {
    w.world.insert(end, modules::hierarchy::ChildComponent{parent, {}});
    w.world.get_mut<modules::hierarchy::ParentComponent>(parent)->children.push_back(end);
  }
  // The player starts 5 units from the first portal's centre, clear of its sensor, so the first
  // tick can build and link without moving anyone.
  const ecs::Entity player = made_at(EntityType::Player, {-10, 5});
  tick();  // bodies built, portals linked
  // Later steps dereference this body, so the test stops here if the first tick did not build it.
  ASSERT_TRUE(w.world.get<PhysicsComponent>(player)->body);
  ASSERT_TRUE(w.world.get<PortalComponent>(a)->is_enabled.value);
  EXPECT_TRUE(events().empty());
  // Called only to empty the queue, so messages from the set-up do not mix with the notices of the
  // first trip.
  teleported_ids();

  step_to(player, {-10, 0.5f});
  tick();
  EXPECT_NEAR(position(player).x, 10.0f, 0.05f);
  // The player entered at y 0.5 but arrives at y 0: it is put on the partner's centre, and its
  // offset from the first portal is not carried over.
  EXPECT_NEAR(position(player).y, 0.0f, 0.05f);
  EXPECT_EQ(w.world.get<PortalComponent>(b)->arrivals, std::vector<ecs::Entity>{player});
  // The event holds the traveller, the portal it arrived at and then the one it left. The trip
  // back below has the last two swapped.
  EXPECT_EQ(events(), (std::vector<modules::portal::PortalEvent>{{player, b, a}}));
  EXPECT_EQ(teleported_ids(), std::vector<std::uint64_t>{w.world.get<IdComponent>(player)->id});

  for (int i = 0; i < 3; ++i) tick();  // standing on the partner: stays
  EXPECT_NEAR(position(player).x, 10.0f, 0.05f);
  EXPECT_TRUE(events().empty());

  // Measured from the centre, 1.5 is outside the sensor for this player and 0.5 is inside. The
  // tick between the two steps is needed: it clears the arrival, and while that stands the portal
  // does not send the player back.
  step_to(player, {10, 1.5f});  // off the partner's sensor, still near it
  tick();
  EXPECT_TRUE(w.world.get<PortalComponent>(b)->arrivals.empty()) << "left the sensor";
  step_to(player, {10, 0.5f});
  tick();
  EXPECT_NEAR(position(player).x, -10.0f, 0.05f);
  EXPECT_EQ(w.world.get<PortalComponent>(a)->arrivals, std::vector<ecs::Entity>{player});
  EXPECT_EQ(events(), (std::vector<modules::portal::PortalEvent>{{player, a, b}}));
}

}  // namespace
}  // namespace velmoran::entities::gadgets_cases
