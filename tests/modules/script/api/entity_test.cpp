// The entity functions as scripts call them: the queries with their neutral
// answers, moving an entity (with its body), switching physics, making it
// interactable and giving it an image.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api_test_world.h"
#include "entities/components.h"
#include "modules/guid/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/script/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::script::entity_test_cases {

using api_test_world::ApiWorld;
using interaction::InteractAccess;
using interaction::InteractComponent;
using interaction::InteractKind;

// A world with the storages the entity functions read and write.
struct EntityWorld : ApiWorld {
  EntityWorld() {
    ecs::World& w = ecs();
    w.register_component<TransformComponent>();
    w.register_component<physics::PhysicsComponent>();
    w.register_component<id::IdComponent>();
    w.register_component<entities::EntityTypeComponent>();
    w.register_component<teams::NameComponent>();
    w.register_component<InteractComponent>();
    w.register_component<ImageComponent>();
    w.insert_resource(guid::GUIDTable{});
    w.insert_resource(physics::PhysicsWorld{});
  }

  // An entity standing at AT, its transform's change flags cleared.
  ecs::Entity spawn(Vec2 at) {
    const ecs::Entity e = ecs().create_entity();
    TransformComponent transform(at, 0.0f);
    transform.position.dirty = false;
    transform.rotation.dirty = false;
    ecs().insert(e, transform);
    return e;
  }
  // An entity that stood at AT and has been deleted since.
  ecs::Entity deleted(Vec2 at) {
    const ecs::Entity e = spawn(at);
    ecs().delete_entity(e);
    ecs().maintain();
    return e;
  }
  const TransformComponent& transform(ecs::Entity e) { return *ecs().get<TransformComponent>(e); }
  physics::PhysicsWorld& bodies() { return ecs().fetch_mut<physics::PhysicsWorld>(); }
};

// A named tree with an id standing at (1.5, -2), an entity with nothing, a
// deleted one that had all of that: each function answers from the
// components or gives its neutral value.
TEST(ScriptEntityQueries, AnswerFromTheComponentsOrGiveTheNeutralValue) {
  EntityWorld w;
  const auto equip = [&](ecs::Entity e) {
    w.ecs().insert(e, id::IdComponent{42});
    w.ecs().insert(e, entities::EntityTypeComponent{entities::EntityType::Tree});
    w.ecs().insert(e, teams::NameComponent{{"Ann", true, false}});
  };
  const ecs::Entity tree = w.spawn({1.5f, -2.0f});
  equip(tree);
  const ecs::Entity bare = w.ecs().create_entity();
  const ecs::Entity gone = w.spawn({4.0f, 4.0f});
  equip(gone);
  w.ecs().delete_entity(gone);
  w.ecs().maintain();

  struct Case {
    const char* body;
    ecs::Entity self;
    const char* expected;
  };
  const Case cases[] = {
      {"get_entity_position(this.engine, this.entity)", tree, R"(#{"x": 1.5, "y": -2.0})"},
      {"get_entity_position(this.engine, this.entity)", bare, R"(#{"x": 0.0, "y": 0.0})"},
      {"get_entity_position(this.engine, this.entity)", gone, R"(#{"x": 0.0, "y": 0.0})"},
      // The id is the host's unsigned number, which converts to the script's own.
      {"let id = get_entity_id(this.engine, this.entity); [type_of(id), id.to_int()]", tree, R"(["u64", 42])"},
      {"get_entity_id(this.engine, this.entity)", bare, "()"},
      {"get_entity_id(this.engine, this.entity)", gone, "()"},
      {"get_entity_type(this.engine, this.entity)", tree, R"("tree")"},
      {"get_entity_type(this.engine, this.entity)", bare, "()"},
      {"get_entity_type(this.engine, this.entity)", gone, "()"},
      // The name is a text that the string functions take.
      {R"(let name = get_player_name(this.engine, this.entity); [type_of(name), name + " waves", name.len()])", tree,
       R"(["string", "Ann waves", 3])"},
      {"get_player_name(this.engine, this.entity)", bare, "()"},
      {"get_player_name(this.engine, this.entity)", gone, "()"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w.value(c.body, c.self), c.expected) << c.body << " of " << ecs::debug_string(c.self);
  }
}

// The lookup matches the whole text, case and all, and hands back the
// table's entity without asking whether it still lives.
TEST(ScriptEntityQueries, GuidLookupIsCaseSensitiveAndMayReturnADeletedEntity) {
  EntityWorld w;
  const ecs::Entity gate = w.spawn({0.0f, 0.0f});
  const ecs::Entity old = w.deleted({0.0f, 0.0f});
  auto& table = w.ecs().fetch_mut<guid::GUIDTable>().entities;
  table["gate"] = gate;
  table["old_gate"] = old;

  struct Case {
    const char* guid;
    std::optional<ecs::Entity> found;
  };
  const Case cases[] = {{"gate", gate}, {"Gate", std::nullopt}, {"gat", std::nullopt}, {"old_gate", old}};
  for (const Case& c : cases) {
    const std::string expected = c.found ? w.debug(w.value_of(*c.found)) : "()";
    EXPECT_EQ(w.value(std::string("get_entity_by_guid(this.engine, \"") + c.guid + "\")"), expected) << c.guid;
  }
}

// Each coordinate is read by the number rule: a missing key, a text, NaN, an
// infinity or a number beyond the 32-bit range count as 0; integers and
// floats both work. The script sees the new place at once, and the transform
// goes out to clients and moves in the spatial index.
TEST(ScriptEntityPosition, PositionMapsAreReadCoordinateByCoordinate) {
  struct Case {
    const char* map;
    Vec2 expected;
  };
  const Case cases[] = {
      {"#{}", {0.0f, 0.0f}},
      {"#{x: 3}", {3.0f, 0.0f}},
      {R"(#{x: 3, y: "4"})", {3.0f, 0.0f}},
      {"#{x: 3, y: 4}", {3.0f, 4.0f}},
      {"#{x: 1.5, y: -2.5}", {1.5f, -2.5f}},
      {"#{x: 0.0 / 0.0, y: 1.0 / 0.0}", {0.0f, 0.0f}},
      {"#{x: 1e39, y: -2}", {0.0f, -2.0f}},
      {"#{y: 6, z: 9}", {0.0f, 6.0f}},
  };
  for (const Case& c : cases) {
    EntityWorld w;
    const ecs::Entity e = w.spawn({7.0f, 8.0f});
    const std::string body = std::string("set_entity_position(this.engine, this.entity, ") + c.map +
                             ");\nlet p = get_entity_position(this.engine, this.entity); [p.x, p.y]";
    const std::string expected = "[" + rhai::format_float(c.expected.x) + ", " + rhai::format_float(c.expected.y) + "]";
    EXPECT_EQ(w.value(body, e), expected) << c.map;
    const TransformComponent& t = w.transform(e);
    EXPECT_EQ(t.position.value, c.expected) << c.map;
    EXPECT_TRUE(t.position.is_setted && t.position.dirty) << c.map;
    EXPECT_TRUE(t.position_changed) << c.map;
    EXPECT_FALSE(t.rotation.dirty) << c.map;
  }

  // Without a transform there is nothing to move, and none is added.
  EntityWorld w;
  const ecs::Entity bare = w.ecs().create_entity();
  EXPECT_EQ(w.value("set_entity_position(this.engine, this.entity, #{x: 1, y: 1})", bare), "()");
  EXPECT_FALSE(w.ecs().has<TransformComponent>(bare));
}

// A body moves by the transform's offset: its rotation and its place relative
// to the transform stay as they were. A handle that names no body any more,
// or no physics at all, moves the transform alone.
TEST(ScriptEntityPosition, TheBodyMovesByTheSameOffsetAsTheTransform) {
  EntityWorld w;
  const ecs::Entity e = w.spawn({10.0f, 20.0f});
  // The body's origin sits half a unit right of the transform; its centre of
  // mass lies off the origin (the square from (1, 1) to (2, 2)).
  const physics::BodyHandle body = w.bodies().insert_body({.position = {10.5f, 20.0f}, .angle = 0.7f});
  const Vec2 square[] = {{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}, {1.0f, 2.0f}};
  ASSERT_NE(w.bodies().attach_collider(body, {.shape = *physics::CollisionShape::convex_hull(square)}),
            physics::ColliderHandle{});
  physics::PhysicsComponent component = physics::new_physics_component();
  component.body = body;
  w.ecs().insert(e, component);
  const auto before = *w.bodies().body(body);

  EXPECT_EQ(w.value("set_entity_position(this.engine, this.entity, #{x: 3, y: 4})", e), "()");
  const auto after = *w.bodies().body(body);
  EXPECT_NEAR(after.position.x, 3.5f, 1e-4f);
  EXPECT_NEAR(after.position.y, 4.0f, 1e-4f);
  EXPECT_NEAR(after.angle, 0.7f, 1e-6f);
  EXPECT_NEAR(after.world_center.x - after.position.x, before.world_center.x - before.position.x, 1e-4f);
  EXPECT_NEAR(after.world_center.y - after.position.y, before.world_center.y - before.position.y, 1e-4f);
  EXPECT_EQ(w.transform(e).position.value, (Vec2{3.0f, 4.0f}));

  // The body is gone from the physics world: only the transform moves.
  ASSERT_TRUE(w.bodies().remove_body(body));
  EXPECT_EQ(w.value("set_entity_position(this.engine, this.entity, #{x: -1, y: -1})", e), "()");
  EXPECT_EQ(w.transform(e).position.value, (Vec2{-1.0f, -1.0f}));
  EXPECT_EQ(w.bodies().body_count(), 0u);

  // No physics component at all.
  const ecs::Entity plain = w.spawn({1.0f, 1.0f});
  const physics::BodyHandle other = w.bodies().insert_body({.position = {1.0f, 1.0f}});
  EXPECT_EQ(w.value("set_entity_position(this.engine, this.entity, #{x: 2, y: 2})", plain), "()");
  EXPECT_EQ(w.transform(plain).position.value, (Vec2{2.0f, 2.0f}));
  EXPECT_EQ(w.bodies().body(other)->position, (Vec2{1.0f, 1.0f})) << "another body stays where it is";
}

// Writing the value the entity already has asks for no rebuild; switching off
// and on again in one run leaves one rebuild asked for with physics on. Every
// call is announced to the physics step as a modification.
TEST(ScriptEntityPhysics, ToggleAsksForARebuildOnlyWhenTheFlagChanges) {
  struct Case {
    bool enabled;
    const char* calls;
    bool enabled_after;
    bool rebuild_after;
  };
  const Case cases[] = {
      {true, "toggle_entity_physics(this.engine, this.entity, true);", true, false},
      {false, "toggle_entity_physics(this.engine, this.entity, false);", false, false},
      {true, "toggle_entity_physics(this.engine, this.entity, false);", false, true},
      {false, "toggle_entity_physics(this.engine, this.entity, true);", true, true},
      {true,
       "toggle_entity_physics(this.engine, this.entity, false);\n"
       "toggle_entity_physics(this.engine, this.entity, true);",
       true, true},
  };
  for (const Case& c : cases) {
    EntityWorld w;
    const ecs::Entity e = w.spawn({0.0f, 0.0f});
    physics::PhysicsComponent component = physics::new_physics_component();
    component.enabled = c.enabled;
    w.ecs().insert(e, component);
    auto& storage = w.ecs().write<physics::PhysicsComponent>();
    const ecs::ReaderId reader = storage.register_reader();
    w.value(c.calls, e);
    const auto* after = w.ecs().get<physics::PhysicsComponent>(e);
    EXPECT_EQ(after->enabled, c.enabled_after) << c.calls;
    EXPECT_EQ(after->rebuild, c.rebuild_after) << c.calls;
    const auto events = storage.read_events(reader);
    EXPECT_FALSE(events.empty()) << c.calls;
    for (const ecs::ComponentEvent& event : events) {
      EXPECT_EQ(event.kind, ecs::ComponentEventKind::modified) << c.calls;
      EXPECT_EQ(event.index, e.index) << c.calls;
    }
  }

  // An entity without physics stays without.
  EntityWorld w;
  const ecs::Entity bare = w.spawn({0.0f, 0.0f});
  EXPECT_EQ(w.value("toggle_entity_physics(this.engine, this.entity, true)", bare), "()");
  EXPECT_FALSE(w.ecs().has<physics::PhysicsComponent>(bare));
}

// True keeps whatever interaction the entity has and otherwise adds the
// script interaction; false removes any. A dead entity gets nothing.
TEST(ScriptEntityInteraction, TrueAddsTheScriptInteractionOnceAndFalseRemovesAny) {
  const InteractComponent door{.enabled = 1, .access = InteractAccess::Owner, .kind = InteractKind::Door, .extra = 0};
  const InteractComponent script{
      .enabled = 1, .access = InteractAccess::Anyone, .kind = InteractKind::Script, .extra = 14};
  struct Case {
    std::optional<InteractComponent> before;
    const char* calls;
    std::optional<InteractComponent> after;
  };
  const Case cases[] = {
      {door, "set_entity_interactable(this.engine, this.entity, true);", door},
      {door, "set_entity_interactable(this.engine, this.entity, false);", std::nullopt},
      {std::nullopt, "set_entity_interactable(this.engine, this.entity, true);", script},
      {std::nullopt,
       "set_entity_interactable(this.engine, this.entity, true);\n"
       "set_entity_interactable(this.engine, this.entity, true);",
       script},
      {std::nullopt, "set_entity_interactable(this.engine, this.entity, false);", std::nullopt},
      {door,
       "set_entity_interactable(this.engine, this.entity, false);\n"
       "set_entity_interactable(this.engine, this.entity, true);",
       script},
  };
  const auto same = [](const InteractComponent& a, const InteractComponent& b) {
    return a.enabled == b.enabled && a.access == b.access && a.kind == b.kind && a.extra == b.extra;
  };
  for (const Case& c : cases) {
    EntityWorld w;
    const ecs::Entity e = w.spawn({0.0f, 0.0f});
    if (c.before) w.ecs().insert(e, *c.before);
    w.value(c.calls, e);
    const auto* after = w.ecs().get<InteractComponent>(e);
    ASSERT_EQ(after != nullptr, c.after.has_value()) << c.calls;
    if (after != nullptr) { EXPECT_TRUE(same(*after, *c.after)) << c.calls; }
    EXPECT_EQ(w.ecs().read<InteractComponent>().size(), c.after ? 1u : 0u) << c.calls;
  }

  EntityWorld w;
  const ecs::Entity gone = w.deleted({0.0f, 0.0f});
  EXPECT_EQ(w.value("set_entity_interactable(this.engine, this.entity, true)", gone), "()");
  EXPECT_EQ(w.ecs().read<InteractComponent>().size(), 0u);
}

// The kind of the scale picks the form: an integer is converted, a float
// narrowed. A new image arrives set and flagged changed, so that viewers who
// already have the entity get it; a replaced one has all four fields flagged,
// changed or not.
TEST(ScriptEntityImage, NewAndReplacedImagesAreSetAndFlaggedChanged) {
  struct Case {
    const char* scale;
    float expected;
  };
  const Case cases[] = {{"2", 2.0f}, {"1.5", 1.5f}, {"0.1", 0.1f}, {"16777217", 16777216.0f}, {"-3", -3.0f}};
  for (const Case& c : cases) {
    EntityWorld w;
    const ecs::Entity e = w.spawn({0.0f, 0.0f});
    EXPECT_EQ(w.value(std::string(R"(set_entity_image(this.engine, this.entity, "sign.png", )") + c.scale +
                          R"(, "top"))",
                      e),
              "()");
    const auto* image = w.ecs().get<ImageComponent>(e);
    ASSERT_NE(image, nullptr) << c.scale;
    EXPECT_EQ(image->image.value, "sign.png");
    EXPECT_EQ(image->layer.value, "top");
    EXPECT_EQ(image->scale_x.value, c.expected) << c.scale;
    EXPECT_EQ(image->scale_y.value, c.expected) << c.scale;
    for (bool flag : {image->image.is_setted, image->image.dirty, image->layer.is_setted, image->layer.dirty,
                      image->scale_x.is_setted, image->scale_x.dirty, image->scale_y.is_setted, image->scale_y.dirty}) {
      EXPECT_TRUE(flag) << c.scale;
    }
  }

  EntityWorld w;
  const ecs::Entity e = w.spawn({0.0f, 0.0f});
  w.ecs().insert(e, ImageComponent{.image = {"sign.png", true, false},
                                   .layer = {"top", true, false},
                                   .scale_x = {2.0f, true, false},
                                   .scale_y = {3.0f, true, false}});
  w.value(R"(set_entity_image(this.engine, this.entity, "sign.png", 2, "top"))", e);
  const auto* image = w.ecs().get<ImageComponent>(e);
  EXPECT_TRUE(image->image.dirty && image->layer.dirty && image->scale_x.dirty && image->scale_y.dirty)
      << "unchanged values go out again";
  EXPECT_EQ(image->scale_y.value, 2.0f);

  const ecs::Entity gone = w.deleted({0.0f, 0.0f});
  EXPECT_EQ(w.value(R"(set_entity_image(this.engine, this.entity, "x.png", 1, "top"))", gone), "()");
  EXPECT_EQ(w.ecs().read<ImageComponent>().size(), 1u);
}

// Arguments of the wrong kind reach no function: the engine reports it as not
// found and nothing changes.
TEST(ScriptEntityArguments, AWrongKindFailsAsFunctionNotFoundAndChangesNothing) {
  const char* calls[] = {
      "get_entity_position(this.engine, 5)",
      "set_entity_position(this.engine, 5, #{x: 1, y: 1})",
      "set_entity_position(this.engine, this.entity, [1, 1])",
      "toggle_entity_physics(this.engine, this.entity, 1)",
      R"(set_entity_image(this.engine, this.entity, "x.png", "2", "top"))",
      "get_entity_by_guid(this.engine, 5)",
      "get_player_name(this.engine, ())",
  };
  for (const char* call : calls) {
    EntityWorld w;
    const ecs::Entity e = w.spawn({7.0f, 8.0f});
    const auto outcome = w.run(call, e);
    ASSERT_FALSE(outcome.ok()) << call;
    EXPECT_EQ(outcome.error.kind, rhai::ErrorKind::FunctionNotFound) << call << ": " << outcome.error.text();
    EXPECT_EQ(w.transform(e).position.value, (Vec2{7.0f, 8.0f})) << call;
    EXPECT_FALSE(w.transform(e).position.dirty) << call;
    EXPECT_EQ(w.ecs().read<ImageComponent>().size(), 0u) << call;
  }
}

}  // namespace velmoran::modules::script::entity_test_cases
