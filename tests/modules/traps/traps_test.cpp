// The trap system's release, catch and hold passes on real physics overlaps,
// the held-entity test, and traps laid already holding their victim.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/argconfig/config.h"
#include "entities/bundle.h"
#include "entities/traps.h"
#include "modules/illusionhat/components.h"
#include "modules/inventory/item_kinds.h"
#include "modules/replication/components.h"
#include "modules/resurrection/components.h"
#include "modules/visibility/components.h"
#include "modules/traps/trap_world.h"

namespace velmoran::modules::traps::testing {
namespace {

// The entity must be in the entity table: the lookup's result is dereferenced without a check.
std::uint64_t id_of(TrapWorld& w, ecs::Entity e) { return *w.world.fetch<id::EntityTable>().id_of(e); }

// Follows one catch through all its traces: the trap's own record, the map from victim to trap,
// the trap's visibility and replication, one trap event and one damage event.
TEST(TrapCatch, CatchHidesTheTrapRecordsTheHoldAndHurtsOnce) {
  TrapWorld w;
  const ecs::Entity trap = w.trap({0, 0}, {tags::Tag::Trappable}, 15.0f);
  // Visibility and the owner-only mode are set up beforehand so that the catch has something to
  // change: it must set the visibility to 0 and widen replication to all.
  w.world.insert(trap, visibility::VisibilityComponent{});
  w.world.insert(trap, replication::ReplicationControllerComponent{replication::ReplicationMode::Owner});
  const ecs::Entity walker = w.walker({0.2f, 0});

  w.tick();

  const TrapComponent& t = w.trap_of(trap);
  ASSERT_TRUE(t.held);
  EXPECT_EQ(t.held->entity, walker);
  // The walker has no resurrection component, so the hold records no counter.
  EXPECT_FALSE(t.held->resurrection);
  EXPECT_EQ(t.trapped_id.value, id_of(w, walker));
  EXPECT_TRUE(t.trapped_id.dirty);
  // A fresh hold is dirty but not `is_setted`; a release leaves both flags true with an empty
  // value.
  EXPECT_FALSE(t.trapped_id.is_setted);
  EXPECT_EQ(w.trapped().trap_of.at(walker), trap);
  EXPECT_TRUE(w.held(walker));
  const auto& seen = w.world.get<visibility::VisibilityComponent>(trap)->visibility;
  EXPECT_EQ(seen.value, 0.0f);
  EXPECT_TRUE(seen.dirty && seen.is_setted);
  EXPECT_EQ(w.world.get<replication::ReplicationControllerComponent>(trap)->mode, replication::ReplicationMode::All);

  // Taking the events also moves the reader on, so the call after the second tick sees that tick's
  // events alone.
  const auto events = w.take_trap_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].trap, trap);
  EXPECT_EQ(events[0].target, walker);

  ASSERT_EQ(w.events().size(), 1u);
  const damage::DamageEvent& hit = w.events()[0];
  EXPECT_EQ(hit.from, trap);
  EXPECT_EQ(hit.to, walker);
  EXPECT_EQ(hit.damage, 15.0f);
  EXPECT_EQ(hit.power, 0.0f);
  EXPECT_EQ(hit.push, 0.0f);
  EXPECT_EQ(hit.tag, damage::DamageKind::trap);
  EXPECT_EQ(hit.item, inventory::kNoItem);
  EXPECT_EQ(hit.second_item, inventory::kNoItem);
  EXPECT_FALSE(hit.tag_mul || hit.action || hit.redirectable || hit.no_mirror || hit.ignore_relation || hit.no_credit);

  // Still overlapping: no second catch, no second hit.
  w.events().clear();
  w.tick();
  EXPECT_TRUE(w.events().empty());
  EXPECT_TRUE(w.take_trap_events().empty());
}

// Each row changes one thing about the trap or the walker before the first tick. The first row
// changes nothing and shows that this setup does lead to a catch, so a refusal in another row
// comes from its change.
TEST(TrapCatch, RefusedTargets) {
  struct Case {
    std::string name;
    std::function<void(TrapWorld&, ecs::Entity trap, ecs::Entity walker)> setup;
    bool caught = false;
  };
  // Puts one item of the given kind in the hat slot of an otherwise empty inventory. The two rows
  // that use it show that the kind of hat decides, not the wearing of one.
  const auto hat = [](TrapWorld& w, ecs::Entity e, inventory::ItemType kind) {
    inventory::ItemInfo info;
    info.item_type = kind;
    inventory::InventoryComponent inventory;
    inventory.hat_slot.value.stack = inventory::make_item_stack(info, 1);
    w.world.insert(e, std::move(inventory));
  };
  // The three rows that use this differ in the state alone: invulnerable and invisible protect the
  // walker, cooling down does not.
  const auto illusion = [](TrapWorld& w, ecs::Entity e, illusionhat::IllusionHatState state) {
    w.world.insert(e, illusionhat::IllusionHatComponent{state, 1.0});
  };
  const std::vector<Case> cases = {
      {"tagged walker", [](TrapWorld&, ecs::Entity, ecs::Entity) {}, true},
      {"tag the trap does not name",
       [](TrapWorld& w, ecs::Entity, ecs::Entity walker) { w.tag(walker, {tags::Tag::WebTrappable}); }},
      {"trap with no tags",
       [](TrapWorld& w, ecs::Entity trap, ecs::Entity) { w.world.get_mut<TrapComponent>(trap)->tags.clear(); }},
      {"team mate", [](TrapWorld& w, ecs::Entity trap, ecs::Entity walker) { w.same_team({trap, walker}); }},
      {"the trap's owner",
       [](TrapWorld& w, ecs::Entity trap, ecs::Entity walker) {
         // Makes the walker the parent of the trap, which is how the trap's owner is known.
         w.world.insert(trap, hierarchy::ChildComponent{walker, {}});
       }},
      {"magic hat", [&](TrapWorld& w, ecs::Entity, ecs::Entity walker) { hat(w, walker, inventory::item::MagicHat); }},
      {"another hat", [&](TrapWorld& w, ecs::Entity, ecs::Entity walker) { hat(w, walker, inventory::item::BushHat); },
       true},
      {"illusion hat invulnerable",
       [&](TrapWorld& w, ecs::Entity, ecs::Entity walker) {
         illusion(w, walker, illusionhat::IllusionHatState::Invulnerable);
       }},
      {"illusion hat invisible",
       [&](TrapWorld& w, ecs::Entity, ecs::Entity walker) {
         illusion(w, walker, illusionhat::IllusionHatState::Invisible);
       }},
      {"illusion hat cooling down",
       [&](TrapWorld& w, ecs::Entity, ecs::Entity walker) {
         illusion(w, walker, illusionhat::IllusionHatState::Cooldown);
       },
       true},
      {"held by another trap",
       [](TrapWorld& w, ecs::Entity, ecs::Entity walker) {
         // The other trap is far off and touches nothing. Its record and the map entry are both
         // written, because an entry whose trap does not hold the entity counts for nothing.
         const ecs::Entity other = w.trap({50, 50});
         w.world.get_mut<TrapComponent>(other)->held = TrapHold{walker, std::nullopt};
         w.trapped().trap_of[walker] = other;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    // Both components are registered in every row's world, also where the row inserts neither.
    w.world.register_component<inventory::InventoryComponent>();
    w.world.register_component<hierarchy::ChildComponent>();
    const ecs::Entity trap = w.trap({0, 0});
    const ecs::Entity walker = w.walker({0.2f, 0});
    c.setup(w, trap, walker);
    w.tick();
    EXPECT_EQ(w.trap_of(trap).held.has_value(), c.caught);
    // Damage and trap event go with the catch: a refused walker leaves no trace of either.
    EXPECT_EQ(w.events().size(), c.caught ? 1u : 0u);
    EXPECT_EQ(w.take_trap_events().size(), c.caught ? 1u : 0u);
  }
}

// A trap holds one entity at a time. The balls are about 0.72 apart, more than their two radii of
// 0.3 together, so they do not push each other.
TEST(TrapCatch, TwoEntitiesEnteringOneTrapInOneTickOnlyTheFirstIsCaught) {
  TrapWorld w;
  const ecs::Entity trap = w.trap({0, 0});
  const ecs::Entity a = w.walker({0.2f, 0});
  const ecs::Entity b = w.walker({-0.2f, 0.6f});
  w.tick();
  ASSERT_TRUE(w.trap_of(trap).held);
  const ecs::Entity caught = w.trap_of(trap).held->entity;
  // Either walker may come first. The test takes the one the trap holds and expects the other to
  // be free.
  const ecs::Entity other = caught == a ? b : a;
  EXPECT_TRUE(w.held(caught));
  EXPECT_FALSE(w.held(other));
  EXPECT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.trapped().trap_of.size(), 1u);
}

// Each row first makes an ordinary catch, then changes the victim and checks whether the trap lets
// go. The two rows without a change show that a hold does not end by itself.
TEST(TrapRelease, EndsOfAHold) {
  struct Case {
    std::string name;
    bool with_counter = false;
    bool auto_destroy = false;
    std::function<void(TrapWorld&, ecs::Entity walker)> change;
    bool released = true;
  };
  const std::vector<Case> cases = {
      {"held entity dies", false, false, [](TrapWorld& w, ecs::Entity e) { w.world.delete_entity(e); }},
      {"held entity loses its transform", false, false,
       [](TrapWorld& w, ecs::Entity e) { w.world.remove<TransformComponent>(e); }},
      {"held entity comes back from death", true, false,
       [](TrapWorld& w, ecs::Entity e) { w.world.get_mut<resurrection::ResurrectionComponent>(e)->counter += 1; }},
      {"held entity gains a resurrection counter", false, false,
       [](TrapWorld& w, ecs::Entity e) { w.world.insert(e, resurrection::ResurrectionComponent{0}); }},
      {"self-destroying trap, held entity dies", false, true,
       [](TrapWorld& w, ecs::Entity e) { w.world.delete_entity(e); }},
      {"nothing changes", false, false, [](TrapWorld&, ecs::Entity) {}, false},
      {"nothing changes, with a counter", true, false, [](TrapWorld&, ecs::Entity) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    const ecs::Entity trap = w.trap({0, 0}, {tags::Tag::Trappable}, 15.0f, c.auto_destroy);
    const ecs::Entity walker = w.walker({0.2f, 0});
    // Must be there before the catch, as the hold stores the counter it finds then: here 4, so
    // raising it to 5 ends the hold.
    if (c.with_counter) w.world.insert(walker, resurrection::ResurrectionComponent{4});
    w.tick();
    ASSERT_TRUE(w.trap_of(trap).held);
    EXPECT_EQ(w.trap_of(trap).held->resurrection.has_value(), c.with_counter);
    EXPECT_TRUE(w.held(walker));
    // Throws away the catch event, so that what is read later belongs to the release.
    w.take_trap_events();

    c.change(w, walker);
    w.tick();
    w.tick();  // a second tick lets nothing happen twice
    const auto events = w.take_trap_events();
    if (!c.released) {
      EXPECT_TRUE(w.trap_of(trap).held);
      EXPECT_TRUE(w.held(walker));
      EXPECT_TRUE(events.empty());
      continue;
    }
    // Exactly one event over two ticks: the release is not repeated, and the trap does not catch a
    // walker that is still standing in it.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].trap, trap);
    // A trap event without a target stands for a release.
    EXPECT_FALSE(events[0].target);
    EXPECT_FALSE(w.held(walker));
    EXPECT_TRUE(w.trapped().trap_of.empty());
    if (c.auto_destroy) {
      EXPECT_FALSE(w.world.is_alive(trap));
      // The trap is gone, so there is no record left to look at.
      continue;
    }
    const TrapComponent& t = w.trap_of(trap);
    EXPECT_FALSE(t.held);
    EXPECT_EQ(t.trapped_id.value, std::nullopt);
    // Unlike after a catch, both flags are set, here together with an empty id.
    EXPECT_TRUE(t.trapped_id.dirty && t.trapped_id.is_setted);
  }
}

// A release drops the map entry: the map stays as small as the traps that
// hold something, and a freed entity is not "held" while its old trap holds
// another entity.
TEST(TrapRelease, FreedEntityIsNotHeldWhileItsOldTrapHoldsAnother) {
  TrapWorld w;
  const ecs::Entity trap = w.trap({0, 0});
  const ecs::Entity first = w.walker({0.2f, 0});
  // The counter is 0 at the catch, so setting it to 1 below counts as a return from death.
  w.world.insert(first, resurrection::ResurrectionComponent{0});
  w.tick();
  ASSERT_EQ(w.trap_of(trap).held->entity, first);

  // It comes back from death far away; the trap lets go.
  w.world.get_mut<resurrection::ResurrectionComponent>(first)->counter = 1;
  // The body is moved as well, so that the first walker no longer overlaps the trap when the
  // second arrives.
  w.bodies().set_position(*w.world.get<physics::PhysicsComponent>(first)->body, {30, 30}, 0.0f);
  w.tick();
  EXPECT_FALSE(w.trap_of(trap).held);
  EXPECT_TRUE(w.trapped().trap_of.empty());

  const ecs::Entity second = w.walker({-0.2f, 0});
  w.tick();
  ASSERT_EQ(w.trap_of(trap).held->entity, second);
  EXPECT_TRUE(w.held(second));
  // The old trap holds something again, but not this entity.
  EXPECT_FALSE(w.held(first));
  EXPECT_EQ(w.trapped().trap_of.size(), 1u);
}

// Five walkers, one after the other, are caught by the same trap and deleted. The map must go back
// to empty each time, not gather an entry per victim.
TEST(TrapRelease, MapDoesNotGrowWithCatchesAndReleases) {
  TrapWorld w;
  w.trap({0, 0});
  for (int i = 0; i < 5; ++i) {
    // The starts run from 0 to 0.4 along x. Even the last ball, of radius 0.3, reaches in to 0.1
    // and so overlaps the trap.
    const ecs::Entity walker = w.walker({0.1f * static_cast<float>(i), 0});
    w.tick();
    EXPECT_EQ(w.trapped().trap_of.size(), 1u);
    w.world.delete_entity(walker);
    // Has to come before the next tick: the body handle is read from the deleted walker's
    // component, which stays readable until `maintain()` runs. Removing the body also keeps it out
    // of the next walker's way.
    w.world.fetch_mut<physics::PhysicsWorld>().remove_body(*w.world.get<physics::PhysicsComponent>(walker)->body);
    w.tick();
    EXPECT_TRUE(w.trapped().trap_of.empty());
  }
}

// Writes the map entry and the trap's record by hand and asks whether the entity is held, without
// any tick. It covers states in which the map and the record disagree.
TEST(IsHeld, Table) {
  enum class TrapState { none, unbuilt, deleted, free, holds_other, plain, counter_equal, counter_moved };
  struct Case {
    std::string name;
    TrapState state;
    bool entity_has_counter;
    bool held;
    // Asking can change the map: an entry whose trap is deleted, free or holding another entity is
    // erased. An entry stays if the trap still names the entity, even when the counters no longer
    // match and the answer is no.
    bool entry_kept;
  };
  const std::vector<Case> cases = {
      {"no entry", TrapState::none, false, false, false},
      {"trap made this tick, record not yet inserted", TrapState::unbuilt, false, true, true},
      {"trap deleted", TrapState::deleted, false, false, false},
      {"trap free", TrapState::free, false, false, false},
      {"trap holds another entity", TrapState::holds_other, false, false, false},
      {"plain hold, no counter", TrapState::plain, false, true, true},
      {"plain hold, entity has a counter", TrapState::plain, true, false, true},
      {"counter hold, same counter", TrapState::counter_equal, true, true, true},
      {"counter hold, counter moved on", TrapState::counter_moved, true, false, true},
      {"counter hold, entity lost its counter", TrapState::counter_equal, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrapWorld w;
    const ecs::Entity e = w.receiver();
    const ecs::Entity other = w.receiver();
    // 7 is the entity's present counter; the rows below compare it with a hold that stored 7 or 6,
    // or none.
    if (c.entity_has_counter) w.world.insert(e, resurrection::ResurrectionComponent{7});
    const ecs::Entity trap = w.world.create_entity();
    TrapComponent record;
    switch (c.state) {
      case TrapState::holds_other: record.held = TrapHold{other, std::nullopt}; break;
      case TrapState::plain: record.held = TrapHold{e, std::nullopt}; break;
      case TrapState::counter_equal: record.held = TrapHold{e, 7u}; break;
      case TrapState::counter_moved: record.held = TrapHold{e, 6u}; break;
      // The remaining states need no hold: the record stays empty, or is never inserted.
      default: break;
    }
    // Without a record the trap is an entity that lives but has no trap component yet. Such an
    // entry counts as a hold, which is what protects a trap laid earlier in the same tick.
    if (c.state != TrapState::unbuilt) w.world.insert(trap, std::move(record));
    if (c.state == TrapState::deleted) {
      w.world.delete_entity(trap);
      // Completes the deletion, so that the map points to an entity that no longer exists.
      w.world.maintain();
    }
    if (c.state != TrapState::none) w.trapped().trap_of[e] = trap;
    // Must come before the check of the map, because this call is what erases a stale entry.
    EXPECT_EQ(w.held(e), c.held);
    EXPECT_EQ(w.trapped().trap_of.contains(e), c.entry_kept);
  }
}

// The trap sets the position and nothing else: a held walker can still turn, and its velocity is
// not zeroed.
TEST(TrapHold, HeldBodyIsMovedToTheTrapKeepingRotationAndVelocity) {
  TrapWorld w;
  w.trap({3, 4});
  const ecs::Entity walker = w.walker({3.3f, 4.2f}, 0.7f);
  const physics::BodyHandle body = *w.world.get<physics::PhysicsComponent>(walker)->body;
  w.bodies().set_linear_velocity(body, {0.5f, 0.0f});
  // Physics and the trap system run apart here, not through `tick()`, so that `before` holds the
  // body after the step and before the trap system touches it. The difference to `after` is then
  // the system's work alone.
  w.physics();
  const auto before = *w.bodies().body(body);
  w.system.run(w.world);
  const auto after = *w.bodies().body(body);
  EXPECT_FLOAT_EQ(after.position.x, 3.0f);
  EXPECT_FLOAT_EQ(after.position.y, 4.0f);
  EXPECT_FLOAT_EQ(after.angle, before.angle);
  EXPECT_NEAR(after.angle, 0.7f, 1e-5f);
  EXPECT_EQ(after.linear_velocity.x, before.linear_velocity.x);
  EXPECT_EQ(after.linear_velocity.y, before.linear_velocity.y);
}

// A web trap laid on a target through its prefab, from `section` as
// "entities.webtrap", in a world that holds a laid trap's components.
struct LaidTrapWorld : TrapWorld {
  // The section is pasted into the text as it is, so it must be a complete JSON object: {"trap":
  // {"damage": 5.0}} becomes {"entities": {"webtrap": {"trap": {"damage": 5.0}}}}.
  explicit LaidTrapWorld(const std::string& section = "{}") {
    entities::register_bundle_components<entities::LaidTrapBundle>(world);
    world.insert_resource(Config::from_json_text(R"({"entities": {"webtrap": )" + section + "}}").value());
  }
  // The body the physics step would give the trap once its components arrive.
  void give_body(ecs::Entity trap, Vec2 at) {
    // Same shape, groups and sensor flag as in `TrapWorld::trap`, so a laid trap meets walkers the
    // same way. The owner entry links the body's overlaps to the trap entity.
    const auto body = bodies().insert_body({.position = at, .status = physics::BodyStatus::Static});
    bodies().attach_collider(body, {physics::CollisionShape::rectangle(0.5f, 0.5f), {}, kTrapGroups, true});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, trap};
  }
};

// Laying writes the map entry at once, while the trap's components arrive with the next
// `maintain()`. The target must count as held on both sides of that moment, with and without a
// counter.
TEST(LaidTrap, HoldsItsTargetFromTheStartAndTheTrapSystemKeepsIt) {
  for (const bool with_counter : {false, true}) {
    SCOPED_TRACE(with_counter ? "target with a resurrection counter" : "target without one");
    LaidTrapWorld w(R"({"trap": {"damage": 5.0}})");
    const ecs::Entity target = w.walker({8, 9});
    if (with_counter) w.world.insert(target, resurrection::ResurrectionComponent{3});
    const auto trap = entities::lay_trap(w.world, entities::EntityType::WebTrap, target);
    ASSERT_TRUE(trap);

    EXPECT_TRUE(w.world.is_alive(*trap));
    EXPECT_EQ(w.trapped().trap_of.at(target), *trap);
    EXPECT_TRUE(w.held(target));  // before its record arrives
    w.world.maintain();
    const TrapComponent& t = w.trap_of(*trap);
    ASSERT_TRUE(t.held);
    EXPECT_EQ(t.held->entity, target);
    // The counter is copied from the target when the trap is laid, as in an ordinary catch.
    EXPECT_EQ(t.held->resurrection, with_counter ? std::optional<std::uint32_t>(3) : std::nullopt);
    EXPECT_EQ(t.trapped_id.value, id_of(w, target));
    EXPECT_TRUE(t.trapped_id.dirty);
    EXPECT_FALSE(t.trapped_id.is_setted);
    EXPECT_EQ(t.damage, 5.0f);
    // The trap lies where its target stands.
    EXPECT_EQ(w.world.get<TransformComponent>(*trap)->position.value, (Vec2{8, 9}));
    EXPECT_TRUE(w.held(target));

    // The trap system keeps the hold, and laying dealt no damage.
    w.system.run(w.world);
    // The system runs without a physics step, so no overlap is involved: the hold lasts because
    // the record written at laying is valid. The configured damage of 5 is not dealt.
    EXPECT_TRUE(w.trap_of(*trap).held);
    EXPECT_TRUE(w.events().empty());
  }
}

// Once its target is gone a laid trap lets go: with auto_destroy it goes
// too; without, it stays empty and catches the next entity that steps in.
TEST(LaidTrap, ReleasedWhenItsTargetIsGoneThenDeletedOrFreeToCatchAgain) {
  for (const bool auto_destroy : {true, false}) {
    SCOPED_TRACE(auto_destroy ? "auto_destroy" : "stays");
    // Gives {"trap": {"tags": ["trappable"], "auto_destroy": true}} or the same with false. The
    // tag is what lets the trap catch the second walker later.
    LaidTrapWorld w(std::string(R"({"trap": {"tags": ["trappable"], "auto_destroy": )") +
                    (auto_destroy ? "true" : "false") + "}}");
    const ecs::Entity target = w.walker({8, 9});
    const auto trap = entities::lay_trap(w.world, entities::EntityType::WebTrap, target);
    ASSERT_TRUE(trap);
    w.world.maintain();
    // Follows `maintain()`, when the trap has its components. Without a body the trap could not
    // overlap the next walker.
    w.give_body(*trap, {8, 9});

    // The body goes first, while the target's component can still be read for its handle; it also
    // leaves the place free for the next walker.
    w.bodies().remove_body(*w.world.get<physics::PhysicsComponent>(target)->body);
    w.world.delete_entity(target);
    w.tick();
    // Settles what the tick deleted before the trap is looked at.
    w.world.maintain();
    EXPECT_FALSE(w.held(target));
    EXPECT_TRUE(w.trapped().trap_of.empty());
    if (auto_destroy) {
      EXPECT_FALSE(w.world.is_alive(*trap));
      continue;
    }
    ASSERT_TRUE(w.world.is_alive(*trap));
    EXPECT_FALSE(w.trap_of(*trap).held);
    EXPECT_EQ(w.trap_of(*trap).trapped_id.value, std::nullopt);

    // A new walker 0.2 beside the trap's centre. Catching it shows that the release left the trap
    // in working order, with its tags and an empty hold.
    const ecs::Entity next = w.walker({8.2f, 9});
    w.tick();
    ASSERT_TRUE(w.trap_of(*trap).held);
    EXPECT_EQ(w.trap_of(*trap).held->entity, next);
    EXPECT_TRUE(w.held(next));
  }
}

}  // namespace
}  // namespace velmoran::modules::traps::testing
