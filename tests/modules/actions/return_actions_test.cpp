// "return": the way back to the invoker's circle of return, out of a trap,
// with its two ground effects.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "core/argconfig/config_loader.h"
#include "entities/components.h"
#include "modules/actions/action_world.h"
#include "modules/actions/return_actions.h"
#include "modules/inventory/items_database.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/traps/components.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::actions {
namespace return_actions_test_cases {

using testing::ActionWorld;
using testing::occurrences;

// Keeps a ground effect together with the area it was sent to, so a test can check that both name
// the same place.
struct GroundEffect {
  network::BroadcastToArea area;
  protos::RPCGroundEffect effect;
};

// An invoker with a body whose origin lies 1 unit right of its transform,
// and children of the given kinds at the given places (none: no position).
struct ReturnFixture {
  ActionWorld w;
  ecs::Entity invoker;
  physics::BodyHandle body;
  // In the order of the kinds given to the constructor, so children[0] is the entity made from the
  // first one.
  std::vector<ecs::Entity> children;

  struct Child {
    entities::EntityType kind;
    std::optional<Vec2> at;
  };

  // Builds the world in the state the action expects: a transform, a body, two held items of type
  // 7 and a parent component that lists the children in order. That order matters, because the
  // action takes the first circle it finds.
  explicit ReturnFixture(const std::vector<Child>& kids) {
    invoker = w.world.create_entity();
    w.world.insert(invoker, TransformComponent({10.0f, 20.0f}, 0.0f));
    // The body is at {11, 20} and the transform at {10, 20}, an offset of {1, 0}. A circle at {50,
    // 60} therefore brings the invoker to {50 + 1, 60} = {51, 60}, the place the tests below look
    // for.
    body = w.world.fetch_mut<physics::PhysicsWorld>().insert_body(physics::BodyDesc{.position = {11.0f, 20.0f}});
    physics::PhysicsComponent physics;
    physics.body = body;
    w.world.insert(invoker, physics);
    w.hold(invoker, 7, 2);
    hierarchy::ParentComponent parent;
    for (const Child& kid : kids) {
      const ecs::Entity child = w.world.create_entity();
      w.world.insert(child, entities::EntityTypeComponent{kid.kind});
      // A child without a place gets no transform at all, which is how the tests make a circle
      // that cannot be reached.
      if (kid.at) w.world.insert(child, TransformComponent(*kid.at, 0.0f));
      parent.children.push_back(child);
      children.push_back(child);
    }
    w.world.insert(invoker, parent);
    // The change flags are cleared last, so any flag set after a tick was set by the action.
    const auto at = w.world.get_mut<TransformComponent>(invoker);
    at->position.dirty = false;
    at->position_changed = false;
  }

  // Queues the call with null arguments, the only form "return" accepts, and with item 7 as the
  // one to use. The reference lets a test change the queued call before the tick.
  ActionInvocation& queue(ActionTarget target = ActionTargetThis{}) {
    ActionInvocation& call = w.queue(invoker, "return", nullptr, std::move(target));
    call.active_item = 7;
    return call;
  }
  Vec2 position() const { return w.world.get<TransformComponent>(invoker)->position.value; }
  // Collects the ground effects from the broadcast queue in the order they were queued. Entries
  // with another payload, another kind of recipients or another message type are passed over. The
  // queue is not emptied, so a second call returns the same effects again.
  std::vector<GroundEffect> effects() {
    std::vector<GroundEffect> out;
    for (auto& item : w.world.fetch_mut<network::NetworkBroadcastQueue>().items) {
      auto* message = std::get_if<network::AnyMessage>(&item.payload);
      const auto* area = std::get_if<network::BroadcastToArea>(&item.recipients);
      if (message == nullptr || area == nullptr) continue;
      if (const auto* effect = message->as<protos::RPCGroundEffect>()) out.push_back({*area, *effect});
    }
    return out;
  }
};

TEST(ReturnArgs, OnlyNilReads) {
  EXPECT_TRUE(read_action_no_args(nlohmann::json()).has_value());
  // Even an empty table or an empty array is refused, although both could be taken for no
  // arguments.
  const std::pair<const char*, const char*> refused[] = {
      {"{}", "invalid type: map, expected unit"},
      {"[]", "invalid type: sequence, expected unit"},
      {"0", "invalid type: integer `0`, expected unit"},
  };
  for (const auto& [json, error] : refused) {
    const auto read = read_action_no_args(nlohmann::json::parse(json));
    ASSERT_FALSE(read.has_value()) << json;
    EXPECT_EQ(read.error(), error) << json;
  }
  // An argument value given to "return" ends the invocation, nothing used.
  ReturnFixture f({{entities::EntityType::CircleOfReturn, Vec2{50.0f, 60.0f}}});
  velmoran::testing::MemoryLogCapture log;
  // Queued through the world and not through the fixture, whose queue() passes null arguments and
  // so could not bring about this error. The log capture is created before the tick, so that the
  // message written during it is caught.
  f.w.queue(f.invoker, "return", testing::args("{}"));
  f.w.tick();
  EXPECT_EQ(occurrences(log.text(), "Can't deserialize args of action return"), 1u);
  EXPECT_EQ(f.position(), (Vec2{10.0f, 20.0f}));
}

// Past a wall child to the circle; the body keeps its offset from the
// transform; a ground effect where it left, then one where it arrived.
TEST(ReturnAction, GoesToTheFirstCircleOfReturnAmongTheChildren) {
  // The kind of target plays no part: the invoker goes to its own circle for a position and even
  // for an empty entity list.
  for (const ActionTarget& target : {ActionTarget{ActionTargetThis{}}, ActionTarget{ActionTargetPosition{{0, 0}}},
                                     ActionTarget{ActionTargetEntities{}}}) {
    ReturnFixture f({{entities::EntityType::WoodWall, Vec2{1.0f, 1.0f}},
                     {entities::EntityType::CircleOfReturn, Vec2{50.0f, 60.0f}}});
    f.queue(target);
    f.w.tick();
    // One of the two held items is used for the journey.
    EXPECT_EQ(f.w.held(f.invoker), 1u);
    const auto* at = f.w.world.get<TransformComponent>(f.invoker);
    EXPECT_EQ(at->position.value, (Vec2{51.0f, 60.0f}));
    EXPECT_TRUE(at->position.dirty);
    // The new place is set through the replicated field and also flagged on the transform itself;
    // both marks are checked, since they are separate fields.
    EXPECT_TRUE(at->position.is_setted);
    EXPECT_TRUE(at->position_changed);
    EXPECT_EQ(f.w.world.fetch<physics::PhysicsWorld>().body(f.body)->position, (Vec2{51.0f, 60.0f}));
    const auto effects = f.effects();
    ASSERT_EQ(effects.size(), 2u);
    // The first effect is at the old transform position {10, 20}, not at the body's {11, 20}. It
    // has to be taken before the move, or both effects would show the place of arrival.
    EXPECT_EQ((Vec2{effects[0].effect.x, effects[0].effect.y}), (Vec2{10.0f, 20.0f}));
    EXPECT_EQ((Vec2{effects[0].area.x, effects[0].area.y}), (Vec2{10.0f, 20.0f}));
    EXPECT_EQ((Vec2{effects[1].effect.x, effects[1].effect.y}), (Vec2{51.0f, 60.0f}));
    for (const GroundEffect& e : effects) {
      EXPECT_EQ(e.effect.index, 1u);
      EXPECT_EQ(e.area.radius, 12.0f);
    }
  }
}

// Without a usable circle nothing is used, moved or sent: none at all, only
// one without a position (a later one is not tried), or a dead one.
TEST(ReturnAction, WithoutAUsableCircleNothingHappens) {
  // In the last row the second circle has a position and could be reached, yet the invoker stays:
  // the search ends at the first child of the right kind, whether it can be used or not.
  struct Case {
    const char* name;
    std::vector<ReturnFixture::Child> children;
  };
  const Case cases[] = {
      {"no children", {}},
      {"only a wall", {{entities::EntityType::WoodWall, Vec2{1.0f, 1.0f}}}},
      {"first circle has no position",
       {{entities::EntityType::CircleOfReturn, std::nullopt},
        {entities::EntityType::CircleOfReturn, Vec2{50.0f, 60.0f}}}},
  };
  for (const Case& c : cases) {
    ReturnFixture f(c.children);
    f.queue();
    f.w.tick();
    EXPECT_EQ(f.w.held(f.invoker), 2u) << c.name;
    EXPECT_EQ(f.position(), (Vec2{10.0f, 20.0f})) << c.name;
    EXPECT_TRUE(f.effects().empty()) << c.name;
    // The call is dropped after one tick and does not wait for a circle to appear.
    EXPECT_EQ(f.w.pending(f.invoker, "return"), nullptr) << c.name;
  }
  ReturnFixture dead_circle({{entities::EntityType::CircleOfReturn, Vec2{50.0f, 60.0f}}});
  // The circle is deleted while the invoker's parent component still lists it, so the action meets
  // a child that is no longer alive.
  dead_circle.w.world.delete_entity(dead_circle.children[0]);
  dead_circle.w.world.maintain();
  dead_circle.queue();
  dead_circle.w.tick();
  EXPECT_EQ(dead_circle.w.held(dead_circle.invoker), 2u);
  // No body: nothing either.
  ReturnFixture bodiless({{entities::EntityType::CircleOfReturn, Vec2{50.0f, 60.0f}}});
  // The invoker keeps its physics component, but the handle in it no longer finds a body, so there
  // is no offset to work with and the action gives up before using the item.
  bodiless.w.world.fetch_mut<physics::PhysicsWorld>().remove_body(bodiless.body);
  bodiless.queue();
  bodiless.w.tick();
  EXPECT_EQ(bodiless.w.held(bodiless.invoker), 2u);
  EXPECT_TRUE(bodiless.effects().empty());
}

// A trap holding the invoker lets go (free for the clients, a release event,
// its entry gone) and, destroying itself, is deleted; the invoker arrives.
TEST(ReturnAction, ReleasesTheTrapThatHoldsTheInvoker) {
  for (const bool auto_destroy : {true, false}) {
    ReturnFixture f({{entities::EntityType::CircleOfReturn, Vec2{50.0f, 60.0f}}});
    const ecs::Entity trap = f.w.world.create_entity();
    traps::TrapComponent holding;
    holding.auto_destroy = auto_destroy;
    // A hold is recorded twice, in the trap's component and in the map from held entity to trap.
    // Both are set up here, and both must be cleared on release, or one would still claim the
    // invoker.
    holding.held = traps::TrapHold{f.invoker, std::nullopt};
    // The trap starts with a clean id of 42, so the empty and dirty id found later must come from
    // the release.
    holding.trapped_id.value = 42;
    holding.trapped_id.dirty = false;
    f.w.world.insert(trap, std::move(holding));
    f.w.world.fetch_mut<traps::TrappedEntities>().trap_of[f.invoker] = trap;
    auto& events = f.w.world.fetch_mut<ecs::EventChannel<traps::TrapEvent>>();
    // The reader is registered before the tick, so it sees what the action writes during it.
    ecs::ReaderId reader = events.register_reader();

    f.queue();
    f.w.tick();
    EXPECT_EQ(f.position(), (Vec2{51.0f, 60.0f}));
    EXPECT_EQ(f.effects().size(), 2u);
    const auto* released = f.w.world.get<traps::TrapComponent>(trap);
    // The component can still be read after the tick, even for a trap that destroys itself. The
    // deletion takes effect by maintain() below, so these checks have to come before it.
    ASSERT_NE(released, nullptr);
    EXPECT_FALSE(released->held.has_value());
    EXPECT_EQ(released->trapped_id.value, std::nullopt);
    EXPECT_TRUE(released->trapped_id.dirty);
    EXPECT_TRUE(released->trapped_id.is_setted);
    EXPECT_FALSE(f.w.world.fetch<traps::TrappedEntities>().trap_of.contains(f.invoker));
    const auto written = events.read(reader);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].trap, trap);
    // An event without a target tells of a release.
    EXPECT_EQ(written[0].target, std::nullopt);
    f.w.world.maintain();
    EXPECT_EQ(f.w.world.is_alive(trap), !auto_destroy);
  }
}

TEST(ReturnAction, ADryRunChangesNothingUntilItIsCleared) {
  ReturnFixture f({{entities::EntityType::CircleOfReturn, Vec2{50.0f, 60.0f}}});
  ActionInvocation& call = f.queue();
  call.dry_run = true;
  call.energy = 10;
  // A dry run is not finished by a tick: the call stays pending through all three, with nothing
  // moved, sent or used.
  for (int i = 0; i < 3; ++i) {
    f.w.tick();
    ASSERT_NE(f.w.pending(f.invoker, "return"), nullptr);
  }
  EXPECT_EQ(f.position(), (Vec2{10.0f, 20.0f}));
  EXPECT_TRUE(f.effects().empty());
  EXPECT_EQ(f.w.held(f.invoker), 2u);
  // The same queued call is released by clearing its flag, and the next tick carries it out in
  // full, taking the held items from 2 to 1.
  f.w.pending(f.invoker, "return")->dry_run = false;
  f.w.tick();
  EXPECT_EQ(f.position(), (Vec2{51.0f, 60.0f}));
  EXPECT_EQ(f.w.held(f.invoker), 1u);
}

// The bundled charms of return are use items of "return" without arguments,
// shown with the teleport effect while used.
TEST(ReturnAction, TheBundledCharmsOfReturnUseIt) {
  // The path is relative, so the test has to run in a directory that lies beside the settings.
  auto bundled = load_configuration_from("../settings", std::nullopt, std::nullopt, {});
  ASSERT_TRUE(bundled) << bundled.error();
  auto database = inventory::load_items_database(*bundled);
  ASSERT_TRUE(database) << database.error();
  for (const inventory::ItemType charm : {inventory::item::CharmOfReturn, inventory::item::PremiumCharmOfReturn}) {
    const inventory::ItemInfo* info = inventory::find_item_info(*database, charm);
    ASSERT_NE(info, nullptr) << charm;
    // Gives null when the item's action is of another kind than a use, so the assertion below
    // fails for a charm that was set up differently.
    const auto* use = std::get_if<inventory::UseAction>(&info->item_action.settings);
    ASSERT_NE(use, nullptr) << charm;
    EXPECT_EQ(use->action, "return") << charm;
    EXPECT_EQ(use->effect, inventory::UseEffect::teleport) << charm;
    // An item without arguments has a null pointer here. It is turned into a null JSON value, the
    // one value the reader accepts.
    EXPECT_TRUE(read_action_no_args(use->args != nullptr ? use->args->value : nlohmann::json()).has_value());
  }
}

}  // namespace return_actions_test_cases
}  // namespace velmoran::modules::actions
