// spawn_entity and add_component_by_type, called from scripts over a world
// holding every component kind of the server and a small settings fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api_test_world.h"
#include "core/argconfig/config.h"
#include "core/ecs/component.h"
#include "core/ecs/join.h"
#include "entities/components.h"
#include "modules/damage/components.h"
#include "modules/guid/components.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"
#include "modules/transform/components.h"
#include "server/world_modules.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::script::spawning_test_cases {

using entities::EntityType;

// The wolf's section has health and a physics setting, the cow's a guid; the
// pig has no section at all.
constexpr std::string_view kSettings = R"({"entities": {
  "wolf": {"health": {"start_health": 120}, "physics": {"earth_friction": 8.0}},
  "cow": {"guid": "cow-7", "health": {"start_health": 60}}
}})";

struct SpawnWorld : api_test_world::ApiWorld {
  SpawnWorld() {
    for (const auto& module : server::world_modules()) {
      for (const auto& kind : module.component_kinds) kind.register_kind(ecs());
    }
    auto config = Config::from_json_text(kSettings);
    EXPECT_TRUE(config.has_value());
    if (config) ecs().insert_resource(*std::move(config));
  }

  // The entity BODY's value holds, expecting one.
  ecs::Entity entity_from(std::string_view body) {
    auto outcome = run(body);
    EXPECT_TRUE(outcome.ok()) << body << ": " << outcome.error.text();
    if (!outcome.ok()) return {};
    const auto entity = core::scripts::entity_of(types(), *outcome.value);
    EXPECT_TRUE(entity.has_value()) << body << " gave " << debug(*outcome.value);
    return entity.value_or(ecs::Entity{});
  }
  // Spawns KIND at POSITION with PARAMETERS (script map literals).
  ecs::Entity spawn(std::string_view kind, std::string_view position, std::string_view parameters) {
    return entity_from("this.engine.spawn_entity(\"" + std::string(kind) + "\", " + std::string(position) + ", " +
                       std::string(parameters) + ")");
  }
  // Live entities after a maintenance, which ends the deleted ones.
  std::size_t live_entities() {
    ecs().maintain();
    return ecs().entities().mask().count();
  }
  template <class C>
  const C* component(ecs::Entity e) {
    return ecs().get<C>(e);
  }
};

std::optional<EntityType> kind_of(SpawnWorld& w, ecs::Entity e) {
  const auto* type = w.component<entities::EntityTypeComponent>(e);
  return type ? std::optional(type->kind) : std::nullopt;
}

std::optional<float> health_of(SpawnWorld& w, ecs::Entity e) {
  const auto* health = w.component<health::HealthComponent>(e);
  if (health == nullptr) return std::nullopt;
  EXPECT_EQ(health->health.value, health->max_health.value);
  return health->health.value;
}

std::optional<std::string> guid_of(SpawnWorld& w, ecs::Entity e) {
  const auto* guid = w.component<guid::GUIDComponent>(e);
  return guid ? std::optional(guid->guid) : std::nullopt;
}

// ---- spawn_entity --------------------------------------------------------------

TEST(SpawnEntityTest, AKindNameOfNoKindReturnsUnitAndCreatesNothing) {
  SpawnWorld w;
  const std::size_t before = w.live_entities();
  EXPECT_EQ(w.value(R"(this.engine.spawn_entity("nosuchkind", #{x: 1}, #{}))"), "()");
  EXPECT_EQ(w.value(R"(spawn_entity(this.engine, "", #{}, #{}))"), "()");
  EXPECT_EQ(w.live_entities(), before);
}

TEST(SpawnEntityTest, KindNamesInAnyCaseFindTheSameKindAndSection) {
  for (const char* name : {"wolf", "WOLF", "Wolf"}) {
    SCOPED_TRACE(name);
    SpawnWorld w;
    const ecs::Entity e = w.spawn(name, "#{}", "#{}");
    EXPECT_EQ(kind_of(w, e), EntityType::Wolf);
    EXPECT_EQ(health_of(w, e), 120.0f);
    const auto* physics = w.component<physics::PhysicsComponent>(e);
    ASSERT_NE(physics, nullptr);
    EXPECT_FLOAT_EQ(physics->earth_friction, 8.0f);
  }
}

TEST(SpawnEntityTest, ThePositionMapPlacesTheEntityAndItsInitialPosition) {
  const struct {
    const char* position;
    Vec2 at;
  } cases[] = {
      {"#{x: 10, y: 2.5}", {10.0f, 2.5f}},
      {"#{x: \"10\"}", {0.0f, 0.0f}},
      {"#{}", {0.0f, 0.0f}},
      {"#{y: -3, z: 9}", {0.0f, -3.0f}},
      {"#{X: 4, x: true}", {0.0f, 0.0f}},
      {"#{x: 1e308 * 10.0, y: 1}", {0.0f, 1.0f}},  // an infinite float is no number
      {"#{x: 1e300, y: -1e300}", {0.0f, 0.0f}},    // nor is one beyond the 32-bit range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    SpawnWorld w;
    auto reader = w.ecs().write<TransformComponent>().register_reader();
    const ecs::Entity e = w.spawn("wolf", c.position, "#{}");
    const auto* transform = w.component<TransformComponent>(e);
    ASSERT_NE(transform, nullptr);
    // The placing is a tracked write, seen by the systems that follow moves.
    const auto events = w.ecs().read<TransformComponent>().read_events(reader);
    EXPECT_NE(std::find(events.begin(), events.end(), ecs::ComponentEvent{ecs::ComponentEventKind::modified, e.index}),
              events.end());
    EXPECT_EQ(transform->position.value.x, c.at.x);
    EXPECT_EQ(transform->position.value.y, c.at.y);
    EXPECT_TRUE(transform->position.is_setted);
    EXPECT_TRUE(transform->position.dirty);
    const auto* initial = w.component<InitialPositionComponent>(e);
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->position.x, c.at.x);
    EXPECT_EQ(initial->position.y, c.at.y);
  }
}

TEST(SpawnEntityTest, ParametersOverrideSingleSettingsAndGiveTheGuid) {
  const struct {
    const char* name;
    const char* kind;
    const char* parameters;
    float health;
    std::optional<std::string> guid;
  } cases[] = {
      {"section as it stands", "wolf", "#{}", 120.0f, std::nullopt},
      {"nested override, integer", "wolf", R"(#{"health.start_health": 50})", 50.0f, std::nullopt},
      {"nested override, float", "wolf", R"(#{"health.start_health": 2.5})", 2.5f, std::nullopt},
      {"nested override, text", "wolf", R"(#{"Health.Start_Health": "30"})", 30.0f, std::nullopt},
      {"guid from the parameters", "wolf", R"(#{guid: "gate-1"})", 120.0f, "gate-1"},
      {"guid from the section", "cow", "#{}", 60.0f, "cow-7"},
      {"the parameters' guid wins", "cow", R"(#{guid: "cow-8"})", 60.0f, "cow-8"},
      {"a number as guid is its text", "wolf", R"(#{guid: 12})", 120.0f, "12"},
      {"no section: defaults and parameters", "pig", R"(#{"health.start_health": 40})", 40.0f, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnWorld w;
    const ecs::Entity e = w.spawn(c.kind, "#{x: 1, y: 2}", c.parameters);
    EXPECT_EQ(health_of(w, e), c.health);
    EXPECT_EQ(guid_of(w, e), c.guid);
    if (std::string_view(c.kind) == "wolf") {
      // Settings the parameters do not name stay as in the server's section.
      const auto* physics = w.component<physics::PhysicsComponent>(e);
      ASSERT_NE(physics, nullptr);
      EXPECT_FLOAT_EQ(physics->earth_friction, 8.0f);
    }
  }
}

TEST(SpawnEntityTest, OpenCasesFailTheCallAndLeaveNothingMade) {
  const struct {
    const char* kind;
    const char* parameters;
    const char* error;
  } cases[] = {
      {"wolf", R"(#{"bad key": 1})", "Can't override parameter: \"bad key\""},
      {"wolf", R"(#{"": 1})", "Can't override parameter: \"\""},
      {"wolf", R"(#{"health.": 1})", "Can't override parameter: \"health.\""},
      {"wolf", R"(#{"drops[100000]": 1})", "Can't build config"},
      {"bag", "#{}", "Can't find transform component on entity 'bag'"},
      {"Bag", R"(#{guid: "b"})", "Can't find transform component on entity 'Bag'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    SpawnWorld w;
    const std::size_t before = w.live_entities();
    const auto outcome =
        w.run("this.engine.spawn_entity(\"" + std::string(c.kind) + "\", #{}, " + std::string(c.parameters) + ")");
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error.kind, rhai::ErrorKind::Runtime);
    EXPECT_EQ(outcome.error.message, c.error);
    EXPECT_EQ(w.live_entities(), before);
    EXPECT_EQ(w.ecs().read<guid::GUIDComponent>().size(), 0u);
  }
}

// A parameter key is an override path below "root": 64 names and subscripts
// and 1 KiB at most for the whole path. Deeper or longer keys, up to the
// 100,000 levels a script can build within its limits, fail the call at once
// and leave nothing made.
TEST(SpawnEntityTest, DeepAndLongParameterKeysFailTheCallAndLeaveNothingMade) {
  struct Case {
    const char* what;
    const char* key;  // script expression of the key
    const char* error;  // empty: the call succeeds
  };
  const Case cases[] = {
      {"63 levels below root", R"({ let k = "h"; for i in 0..62 { k += ".a"; } k })", ""},
      {"64 levels below root", R"({ let k = "h"; for i in 0..63 { k += ".a"; } k })",
       "Can't override parameter: \"h.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a....\""},
      {"a key of 1 KiB, past the path's 1 KiB with root", R"({ let k = "h"; for i in 0..10 { k += k; } k })",
       "Can't override parameter: \"hhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhhh...\""},
      {"100,000 levels", R"({ let k = ".a"; for i in 0..17 { k += k; } "a" + k.sub_string(0, 199998) })",
       "Can't override parameter: \"a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a.a....\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpawnWorld w;
    const std::size_t before = w.live_entities();
    const auto outcome = w.run(std::string("let p = #{}; p[") + c.key + "] = 1; this.engine.spawn_entity(\"wolf\", #{}, p)");
    if (std::string_view(c.error).empty()) {
      EXPECT_TRUE(outcome.ok()) << outcome.error.text();
      EXPECT_EQ(w.live_entities(), before + 1);
      continue;
    }
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error.message, c.error);
    EXPECT_EQ(w.live_entities(), before);
  }
}

// The scripts make at most 200 entities and components a tick together; the
// next tick has its own 200. Each tick's entities are deleted before the next,
// as culling or deaths would, so that only the tick's budget is at work.
TEST(SpawnEntityTest, ScriptsMakeAtMost200EntitiesAndComponentsATick) {
  SpawnWorld w;
  velmoran::testing::MemoryLogCapture log;
  const std::size_t before = w.live_entities();
  const auto next_tick = [&](double seconds) {
    w.ecs().maintain();  // entities made since the last one join from then on
    std::vector<ecs::Entity> made;
    ecs::join(w.ecs().entities(), w.ecs().read<entities::EntityTypeComponent>())
        .each([&](ecs::Entity entity, const entities::EntityTypeComponent& type) {
          if (type.kind == EntityType::Wolf || type.kind == EntityType::Cow) made.push_back(entity);
        });
    for (const ecs::Entity entity : made) w.ecs().delete_entity(entity);
    EXPECT_EQ(w.live_entities(), before);
    w.ecs().fetch_mut<core::gameworld::Time>().total += seconds;
  };
  const auto many = w.run(R"(for i in 0..150 { this.engine.spawn_entity("wolf", #{}, #{}); })");
  ASSERT_TRUE(many.ok()) << many.error.text();
  const auto more = w.run(R"(
    let made = 0;
    for i in 0..100 {
      let e = this.engine.spawn_entity("cow", #{}, #{});
      made += 1;
      this.engine.add_component_by_type(e, "interactable", #{});
      made += 1;
    }
  )");
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(more.error.message, "Too many entities made by scripts in one tick: at most 200");
  EXPECT_EQ(w.live_entities(), before + 175) << "150 wolves, then 25 cows with 25 components";
  EXPECT_EQ(w.ecs().read<interaction::InteractComponent>().size(), 25u);
  EXPECT_EQ(log.count("Scripts tried to make more than 200 entities and components in one tick"), 1u);

  EXPECT_FALSE(w.run(R"(this.engine.spawn_entity("wolf", #{}, #{}))").ok()) << "the same tick";
  next_tick(0.05);
  EXPECT_TRUE(w.run(R"(for i in 0..200 { this.engine.spawn_entity("wolf", #{}, #{}); })").ok()) << "the next tick";
  EXPECT_FALSE(w.run(R"(this.engine.spawn_entity("wolf", #{}, #{}))").ok());
  EXPECT_EQ(log.count("Scripts tried to make more than 200"), 1u) << "one warning a minute";
  next_tick(60.0);
  EXPECT_TRUE(w.run(R"(for i in 0..200 { this.engine.spawn_entity("wolf", #{}, #{}); })").ok());
  EXPECT_FALSE(w.run(R"(this.engine.spawn_entity("wolf", #{}, #{}))").ok());
  EXPECT_EQ(log.count("Scripts tried to make more than 200"), 2u);
}

// At most 250 entities the scripts spawned live at once, whatever the ticks:
// a place comes free when one of them is gone.
TEST(SpawnEntityTest, AtMost250EntitiesSpawnedByScriptsLiveAtOnce) {
  SpawnWorld w;
  velmoran::testing::MemoryLogCapture log;
  const std::size_t before = w.live_entities();
  auto& time = w.ecs().fetch_mut<core::gameworld::Time>();
  ASSERT_TRUE(w.run(R"(for i in 0..200 { this.engine.spawn_entity("wolf", #{}, #{}); })").ok());
  time.total += 0.05;
  const auto full = w.run(R"(for i in 0..100 { this.engine.spawn_entity("wolf", #{}, #{}); })");
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error.message, "Too many entities spawned by scripts alive: at most 250");
  EXPECT_EQ(w.live_entities(), before + 250);
  EXPECT_EQ(log.count("Scripts keep 250 spawned entities alive"), 1u);
  time.total += 0.05;
  EXPECT_FALSE(w.run(R"(this.engine.spawn_entity("wolf", #{}, #{}))").ok()) << "a new tick frees no place";

  // One gone frees one place.
  w.ecs().maintain();
  std::vector<ecs::Entity> wolves;
  ecs::join(w.ecs().entities(), w.ecs().read<entities::EntityTypeComponent>())
      .each([&](ecs::Entity entity, const entities::EntityTypeComponent& type) {
        if (type.kind == EntityType::Wolf) wolves.push_back(entity);
      });
  ASSERT_EQ(wolves.size(), 250u);
  w.ecs().delete_entity(wolves.front());
  EXPECT_EQ(w.live_entities(), before + 249);
  EXPECT_TRUE(w.run(R"(this.engine.spawn_entity("wolf", #{}, #{}))").ok());
  EXPECT_FALSE(w.run(R"(this.engine.spawn_entity("wolf", #{}, #{}))").ok());
  EXPECT_EQ(w.live_entities(), before + 250);
  EXPECT_EQ(log.count("Scripts keep 250 spawned entities alive"), 1u) << "one warning a minute";
}

// ---- add_component_by_type -----------------------------------------------------

TEST(AddComponentByTypeTest, HealthFromTheParametersOnlyWhenTheEntityHasNone) {
  const struct {
    const char* name;
    std::optional<float> existing;
    const char* call;
    float health;
  } cases[] = {
      {"\"Health\" with a start health", std::nullopt, R"("Health", #{"health.start_health": 30})", 30.0f},
      {"a float start health", std::nullopt, R"("HEALTH", #{"health.start_health": 12.5})", 12.5f},
      {"no start health gives 0", std::nullopt, R"("health", #{})", 0.0f},
      {"\"Health\" on a healthy entity", 77.0f, R"("Health", #{"health.start_health": 30})", 77.0f},
      {"a healthy entity's parameters are not read", 77.0f, R"("health", #{"bad key": 1})", 77.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnWorld w;
    const ecs::Entity e = w.ecs().create_entity();
    if (c.existing) {
      health::HealthComponent health;
      health.health = {*c.existing, true, true};
      health.max_health = {*c.existing, true, true};
      w.ecs().insert(e, health);
    }
    EXPECT_EQ(w.value(std::string("this.engine.add_component_by_type(this.entity, ") + c.call + ")", e), "()");
    const auto* health = w.component<health::HealthComponent>(e);
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(health->health.value, c.health);
    EXPECT_EQ(health->max_health.value, c.health);
    // A new component is set and clean, an existing one keeps its flags.
    EXPECT_TRUE(health->health.is_setted);
    EXPECT_EQ(health->health.dirty, c.existing.has_value());
  }
}

TEST(AddComponentByTypeTest, DamagePhysicsAndInteractableFromTheirSettings) {
  SpawnWorld w;
  auto add = [&](ecs::Entity e, std::string_view call) {
    EXPECT_EQ(w.value("this.engine.add_component_by_type(this.entity, " + std::string(call) + ")", e), "()");
  };

  const ecs::Entity power = w.ecs().create_entity();
  add(power, R"("Damage", #{"damage_receiver.types": "power"})");
  const auto* receiver = w.component<damage::DamageReceiverComponent>(power);
  ASSERT_NE(receiver, nullptr);
  EXPECT_FALSE(receiver->takes_damage);
  EXPECT_TRUE(receiver->takes_power);

  const ecs::Entity both = w.ecs().create_entity();
  add(both, R"("damage", #{"damage_receiver.types[0]": "damage", "damage_receiver.types[1]": "power"})");
  receiver = w.component<damage::DamageReceiverComponent>(both);
  ASSERT_NE(receiver, nullptr);
  EXPECT_TRUE(receiver->takes_damage);
  EXPECT_TRUE(receiver->takes_power);

  const ecs::Entity moving = w.ecs().create_entity();
  add(moving, R"("physics", #{"physics.earth_friction": 3, "physics.is_static": true, "physics.inertia": "2.5"})");
  const auto* physics = w.component<physics::PhysicsComponent>(moving);
  ASSERT_NE(physics, nullptr);
  EXPECT_FLOAT_EQ(physics->earth_friction, 3.0f);
  EXPECT_TRUE(physics->is_static);
  EXPECT_FLOAT_EQ(physics->inertia, 2.5f);

  // A shape the reader refuses keeps the preset component rather than ending the script.
  const ecs::Entity odd = w.ecs().create_entity();
  add(odd, R"("Physics", #{"physics.shape.shape": "triangle", "physics.earth_friction": 3})");
  physics = w.component<physics::PhysicsComponent>(odd);
  ASSERT_NE(physics, nullptr);
  EXPECT_FLOAT_EQ(physics->earth_friction, physics::new_physics_component().earth_friction);

  for (const char* parameters : {"#{}", R"(#{enabled: 0, access: 2, kind: 3})"}) {
    SCOPED_TRACE(parameters);
    const ecs::Entity e = w.ecs().create_entity();
    add(e, std::string("\"interactable\", ") + parameters);
    const auto* interact = w.component<interaction::InteractComponent>(e);
    ASSERT_NE(interact, nullptr);
    EXPECT_EQ(interact->enabled, 1);
    EXPECT_EQ(interact->access, interaction::InteractAccess::Anyone);
    EXPECT_EQ(interact->kind, interaction::InteractKind::Item);
    EXPECT_EQ(interact->extra, 0);
  }
}

TEST(AddComponentByTypeTest, OtherNamesAndDeletedEntitiesChangeNothing) {
  const struct {
    const char* name;
    const char* component;
    bool deleted;
  } cases[] = {
      {"unknown name", "armor", false},
      {"a name with spaces", " health", false},
      {"health on a deleted entity", "health", true},
      {"damage on a deleted entity", "damage", true},
      {"physics on a deleted entity", "physics", true},
      {"interactable on a deleted entity", "interactable", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnWorld w;
    const ecs::Entity e = w.ecs().create_entity();
    if (c.deleted) {
      w.ecs().delete_entity(e);
      w.ecs().maintain();
    }
    const auto outcome = w.run(std::string("this.engine.add_component_by_type(this.entity, \"") + c.component +
                                   "\", #{\"health.start_health\": 5})",
                               e);
    ASSERT_TRUE(outcome.ok()) << outcome.error.text();
    EXPECT_EQ(w.debug(*outcome.value), "()");
    EXPECT_FALSE(w.ecs().has<health::HealthComponent>(e));
    EXPECT_FALSE(w.ecs().has<damage::DamageReceiverComponent>(e));
    EXPECT_FALSE(w.ecs().has<physics::PhysicsComponent>(e));
    EXPECT_FALSE(w.ecs().has<interaction::InteractComponent>(e));
  }
}

TEST(AddComponentByTypeTest, AParameterKeyThatIsNoPathFailsTheCall) {
  SpawnWorld w;
  const ecs::Entity e = w.ecs().create_entity();
  const auto outcome = w.run(R"(this.engine.add_component_by_type(this.entity, "health", #{"a b": 1}))", e);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error.message, "Can't override parameter: \"a b\"");
  EXPECT_FALSE(w.ecs().has<health::HealthComponent>(e));
}

}  // namespace velmoran::modules::script::spawning_test_cases
