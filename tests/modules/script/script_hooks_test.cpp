// Broadcasts and the physics step's overlaps and contacts as queued script
// calls: who receives them, in which order, with which argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scripts/messages.h"
#include "modules/devices/device_world.h"
#include "modules/script/hook_scripts.h"
#include "modules/script/systems/script_broadcast_system.h"
#include "modules/script/systems/script_proximity_event_system.h"
#include "modules/spatial/resources.h"

namespace velmoran::modules::script::script_hooks_test_cases {

// Joins a script context to a world with the two systems under test. A test makes entities, runs a
// system by hand and reads what it queued through calls(). The queued functions are not executed
// here, so a script with nothing but an empty init is enough to receive them.
struct HookWorld : velmoran::testing::DeviceWorld {
  hook_scripts::HookScripts scripts;
  ScriptBroadcastSystem broadcasts;
  ScriptProximityEventSystem proximity;

  HookWorld() {
    world.register_component<ScriptComponent>();
    // calls() fetches this resource, so it has to exist even when no system has queued anything
    // yet.
    world.insert_resource(core::scripts::ImmediateScriptCalls{});
    world.insert_resource(ScriptBroadcasts{});
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(physics::ProximityPairs{});
    ecs::ensure_access<ScriptBroadcastSystem>(world);
    ecs::ensure_access<ScriptProximityEventSystem>(world);
  }
  // A scripted entity at AT (filed in the spatial hash), or without a position.
  ecs::Entity scripted(std::optional<Vec2> at) {
    const ecs::Entity e = at ? entity(*at) : world.create_entity();
    if (at) world.fetch_mut<spatial::SpatialHash>().insert(e, *at);
    scripts.attach(world, e, "fn init() {}");
    return e;
  }
  // Dereferences both the component pointer and the optional id, so the entity must already have
  // gone through a successful attach().
  std::uint64_t id_of(ecs::Entity e) { return *world.get<ScriptComponent>(e)->script_id; }
  // The queued calls as "function/script id/argument".
  std::vector<std::string> calls() {
    // A call without arguments ends after the id, as in "near/7"; one with the integer 1 reads
    // "everyone/7/1". The queue is only read, not drained, so a second look still shows the
    // earlier calls.
    std::vector<std::string> out;
    for (const auto& call : world.fetch<core::scripts::ImmediateScriptCalls>().messages) {
      std::string args;
      for (const auto& arg : call.args) args += "/" + scripts.cell.context.engine->to_display(arg);
      out.push_back(std::string(std::string_view(call.function)) + "/" + std::to_string(call.script_id) + args);
    }
    return out;
  }
  // Has to match what to_display gives for an entity argument, since the expected calls are
  // compared as whole strings.
  std::string entity_text(ecs::Entity e) { return fmt::format("Entity({}, Generation({}))", e.index, e.generation); }
};

TEST(ScriptBroadcast, NewestFirstToEveryScriptOrToThoseStrictlyWithinTheRadius) {
  HookWorld w;
  const ecs::Entity centre = w.scripted(Vec2{10.0f, 10.0f});
  const ecs::Entity at_radius = w.scripted(Vec2{13.0f, 10.0f});
  const ecs::Entity nowhere = w.scripted(std::nullopt);
  // Only 0.5 from the centre and filed in the hash, so the radius search can find it; having no
  // script must be what keeps it out of the result.
  const ecs::Entity unscripted = w.entity({10.5f, 10.0f});
  w.world.fetch_mut<spatial::SpatialHash>().insert(unscripted, {10.5f, 10.0f});
  auto& requests = w.world.fetch_mut<ScriptBroadcasts>().requests;
  requests.push_back(ScriptBroadcastAll{"everyone", {rhai::Value(std::int64_t{1})}});
  // The entity at x = 13 is exactly 3.0 from the centre, and 3 < 3 is false, so "near" reaches the
  // centre alone.
  requests.push_back(ScriptBroadcastInRadius{{10.0f, 10.0f}, 3.0f, "near", {}});
  // With radius 0 even the entity on the spot is left out, as its distance 0 is not below 0.
  requests.push_back(ScriptBroadcastInRadius{{10.0f, 10.0f}, 0.0f, "nobody", {}});
  w.world.maintain();  // the new entities join
  w.broadcasts.run(w.world);
  const std::string c = std::to_string(w.id_of(centre));
  // "everyone" was pushed before "near" but is called after it, while within one request the
  // scripts come in the order they were made.
  EXPECT_EQ(w.calls(), (std::vector<std::string>{"near/" + c, "everyone/" + c + "/1",
                                                 "everyone/" + std::to_string(w.id_of(at_radius)) + "/1",
                                                 "everyone/" + std::to_string(w.id_of(nowhere)) + "/1"}));
  EXPECT_TRUE(w.world.fetch<ScriptBroadcasts>().requests.empty()) << "every request is used up";
}

TEST(ScriptProximity, OverlapsAndContactsCallBothScriptedSides) {
  HookWorld w;
  const ecs::Entity area = w.entity({0, 0});
  w.sensor_area(area, {0, 0}, 1.0f);
  w.scripts.attach(w.world, area, "fn init() {}");
  const ecs::Entity visitor = w.walker({0.5f, 0});  // no script
  w.physics();
  w.proximity.run(w.world);
  const std::string a = std::to_string(*w.world.get<ScriptComponent>(area)->script_id);
  EXPECT_EQ(w.calls(), std::vector<std::string>{"on_trigger_enter/" + a + "/" + w.entity_text(visitor)})
      << "one call, on the scripted side, with the other entity";

  // Without this the enter call would still be in the list and the exact comparison below would
  // fail.
  w.world.fetch_mut<core::scripts::ImmediateScriptCalls>().messages.clear();
  w.move(visitor, {10, 0});
  w.physics();
  w.proximity.run(w.world);
  EXPECT_EQ(w.calls(), std::vector<std::string>{"on_trigger_exit/" + a + "/" + w.entity_text(visitor)});

  // Two scripted bodies that collide: both hear of it in one tick, the first
  // collider's entity first.
  w.world.fetch_mut<core::scripts::ImmediateScriptCalls>().messages.clear();
  // The pair stands 0.5 apart around x = 20, well away from the area at 0 and the visitor at 10,
  // so no other contact mixes in.
  const ecs::Entity left = w.walker({20.0f, 0});
  const ecs::Entity right = w.walker({20.5f, 0});
  w.scripts.attach(w.world, left, "fn init() {}");
  w.scripts.attach(w.world, right, "fn init() {}");
  w.physics();
  w.proximity.run(w.world);
  const auto calls = w.calls();
  ASSERT_EQ(calls.size(), 2u);
  const std::string l = std::to_string(*w.world.get<ScriptComponent>(left)->script_id);
  const std::string r = std::to_string(*w.world.get<ScriptComponent>(right)->script_id);
  // Which collider comes first is up to the physics step, so either order passes, but the second
  // call must then be the mirror of the first: the other script, with the opposite entity.
  const bool left_first = calls[0].starts_with("on_collision_enter/" + l);
  EXPECT_EQ(calls[0], left_first ? "on_collision_enter/" + l + "/" + w.entity_text(right)
                                 : "on_collision_enter/" + r + "/" + w.entity_text(left));
  EXPECT_EQ(calls[1], left_first ? "on_collision_enter/" + r + "/" + w.entity_text(left)
                                 : "on_collision_enter/" + l + "/" + w.entity_text(right));
}

}  // namespace velmoran::modules::script::script_hooks_test_cases
