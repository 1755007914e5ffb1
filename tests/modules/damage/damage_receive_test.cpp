/*
 * Drives the damage receive system end to end: a test builds a small world, queues hits, runs the
 * system once and looks at what came out. Hits go in through `hit()`, which hands back the queued
 * event so that a test can set more of its fields before `run()`. Results are read from component
 * state such as health, the hit record and the impulse, and from what the run queued: losses,
 * notices, experience, fire requests, action invocations and script requests. Table tests build a
 * fresh world per case, so no health or event carries over. Tests with several runs in one world
 * rely on what is kept between runs and what is not.
 */
#include "modules/damage/systems/damage_receive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "modules/damage/damage_world.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/script/hook_scripts.h"
#include "utils/random.h"

namespace velmoran::modules::damage {
namespace damage_receive_cases {

using testing::DamageWorld;

// Adds to the shared world the system under test and readers for the two event channels the tests
// check. The channel pointers point into resources held by `world`, so those resources must stay
// in place for as long as this object is used.
struct ReceiveWorld : DamageWorld {
  DamageReceiveSystem system;
  ecs::EventChannel<fire::RequestFireEvent>* fires = nullptr;
  ecs::EventChannel<experience::ExperienceEvent>* experience = nullptr;
  ecs::ReaderId fire_reader, experience_reader;

  // `prepare` comes first because the channels fetched below have to exist by then. The readers
  // are registered before any hit is queued, so what the first run writes is still unread when a
  // test asks for it. Time starts at 50, which leaves room for a moment in the past, such as a
  // record that expired at 10.
  ReceiveWorld() {
    prepare<DamageReceiveSystem>();
    world.register_component<transport::TransportComponent>();
    world.register_component<transport::TransportSeatComponent>();
    fires = &world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>();
    experience = &world.fetch_mut<ecs::EventChannel<experience::ExperienceEvent>>();
    fire_reader = fires->register_reader();
    experience_reader = experience->register_reader();
    world.fetch_mut<core::gameworld::Time>().total = 50.0;
  }
  // The hit list is emptied here after the system has gone over it; without that, the next run in
  // the same test would apply the old hits again. A reference obtained from `hit()` is dead once
  // this returns.
  void run() {
    system.run(world);
    events().clear();
  }
  // (from id, to id) of every damage notice queued, in order.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> notices() {
    // Nothing is removed from the broadcast queue, so a second call returns the same notices again
    // along with newer ones. Items with another kind of payload, or with a message that is not a
    // damage notice, are skipped.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (auto& item : world.fetch_mut<network::NetworkBroadcastQueue>().items) {
      auto* message = std::get_if<protos::AnyMessage>(&item.payload);
      if (message == nullptr) continue;
      if (const auto* notice = message->as<protos::RPCDamageReceive>()) out.emplace_back(notice->from, notice->to);
    }
    return out;
  }
  std::uint64_t id(ecs::Entity e) const { return world.get<id::IdComponent>(e)->id; }
  // Reading moves this world's reader on, so a second call returns just what was written since the
  // first. The events are copied out, so the result does not depend on the channel's storage.
  std::vector<experience::ExperienceEvent> experience_events() {
    auto span = experience->read(experience_reader);
    return {span.begin(), span.end()};
  }
  // Counts the requests unread so far and consumes them, so it gives the number once.
  std::size_t fire_requests() { return fires->read(fire_reader).size(); }
  const DamageReceiverComponent& record(ecs::Entity e) const { return *world.get<DamageReceiverComponent>(e); }
  // Losses pile up over several runs, as `run()` clears the hits but not these. A test that runs
  // twice therefore finds its first loss still at index 0.
  const std::vector<HealthLossEvent>& losses() const { return world.fetch<HealthLossEvents>().events; }
};

// The target alone changes from case to case, together with two switches that lift the sparing:
// one on the hit, one on the target. With 100 health and the default hit of 10, a spared target
// ends at 100 and any other at 90.
TEST(DamageReceive, RelatedHitsAreSparedUnlessTheHitOrTheTargetSaysOtherwise) {
  struct Case {
    const char* name;
    // 0 attacker, 1 its teammate, 2 its child, 3 its parent, 4 its sibling, 5 a stranger,
    // 6 a vehicle driven by the teammate
    int target;
    bool ignore_relation;
    bool friendly_fire_tag;
    float health_after;
  };
  // The relations are not symmetrical: a hit on one's parent is spared, while one on one's child
  // is not. The vehicle is in no team itself, so its case passes just when the relation is
  // followed through the seat to the driver.
  const Case cases[] = {
      {"stranger", 5, false, false, 90.0f},
      {"teammate", 1, false, false, 100.0f},
      {"teammate, hit ignores relations", 1, true, false, 90.0f},
      {"teammate allowing friendly fire", 1, false, true, 90.0f},
      {"own child is not spared here", 2, false, false, 90.0f},
      {"own parent", 3, false, false, 100.0f},
      {"sibling", 4, false, false, 100.0f},
      {"itself", 0, false, false, 90.0f},
      {"vehicle driven by a teammate", 6, false, false, 100.0f},
      {"vehicle driven by a teammate, hit ignores relations", 6, true, false, 90.0f},
  };
  for (const Case& c : cases) {
    ReceiveWorld w;
    const ecs::Entity parent = w.receiver();
    // The attacker is itself a child, which gives it a parent and, with `sibling` below, an entity
    // under the same parent. Its own `child` has it as parent, so the cases cover both directions
    // of the hierarchy.
    const ecs::Entity attacker = w.child_of(parent);
    const ecs::Entity mate = w.receiver();
    const ecs::Entity child = w.child_of(attacker);
    const ecs::Entity sibling = w.child_of(parent);
    const ecs::Entity stranger = w.receiver();
    const ecs::Entity vehicle = w.receiver();
    const ecs::Entity seat = w.world.create_entity();
    transport::TransportComponent transport;
    transport.seat_entities = {seat};
    w.world.insert(vehicle, std::move(transport));
    // The driver is reached in two steps: the vehicle lists its seat entity, and the seat names
    // `mate` as the one sitting in it. Both links are needed to tie the vehicle to the attacker's
    // team.
    w.world.insert(seat, transport::TransportSeatComponent{mate, {}, {}});
    w.same_team({attacker, mate});
    // The order must match the numbering given at `Case::target`, since that number is used as an
    // index here. A new entity belongs at the end, or the existing cases would point at the wrong
    // targets.
    const ecs::Entity who[] = {attacker, mate, child, parent, sibling, stranger, vehicle};
    if (c.friendly_fire_tag) w.tag(who[c.target], {tags::Tag::AllowFriendlyFire});
    // The event is changed through the returned reference while it is still queued; the system
    // sees it at `run()`.
    w.hit(attacker, who[c.target]).ignore_relation = c.ignore_relation;
    w.run();
    EXPECT_EQ(w.health_of(who[c.target]), c.health_after) << c.name;
  }
}

TEST(DamageReceive, ProtectionOneShotAndReceiverTypes) {
  // The defaults describe a plain hit of 10 on an ordinary receiver, so a case names just what
  // differs. `health_after` has no default and has to be given in each case.
  struct Case {
    const char* name;
    bool god_target = false, god_parent = false, god_attacker = false, one_shot = false, self_hit = false;
    bool takes_damage = true, takes_power = false;
    float damage = 10.0f, power = 0.0f;
    float health_after;
  };
  // Several cases fix which rule wins when two meet. One-shot kills even a receiver that takes
  // nothing and even when the damage is not a number, but it does not apply to a self-hit, which
  // costs the usual 10. A god attacker gets through to another god, yet not to itself. Power
  // counts just where the receiver takes it: 100 - 10 - 5 = 85 with both, 100 - 5 = 95 with power
  // alone.
  const Case cases[] = {
      {.name = "plain hit", .health_after = 90.0f},
      {.name = "god target", .god_target = true, .health_after = 100.0f},
      {.name = "child of a god", .god_parent = true, .health_after = 100.0f},
      {.name = "god attacker hurts a god", .god_target = true, .god_attacker = true, .health_after = 90.0f},
      {.name = "self-hit of a god", .god_target = true, .god_attacker = true, .self_hit = true, .health_after = 100.0f},
      {.name = "one-shot", .one_shot = true, .health_after = 0.0f},
      {.name = "one-shot on a receiver taking nothing", .one_shot = true, .takes_damage = false, .health_after = 0.0f},
      {.name = "one-shot of a not-a-number hit", .one_shot = true, .damage = std::nanf(""), .health_after = 0.0f},
      {.name = "one-shot self-hit", .one_shot = true, .self_hit = true, .health_after = 90.0f},
      {.name = "receiver taking nothing", .takes_damage = false, .power = 5.0f, .health_after = 100.0f},
      {.name = "power only", .takes_damage = false, .takes_power = true, .power = 5.0f, .health_after = 95.0f},
      {.name = "damage and power", .takes_power = true, .power = 5.0f, .health_after = 85.0f},
  };
  for (const Case& c : cases) {
    ReceiveWorld w;
    const ecs::Entity owner = w.receiver();
    // For the child case the marker goes on the parent and the target carries none, so the
    // protection has to be found by way of the hierarchy.
    const ecs::Entity target = c.god_parent ? w.child_of(owner) : w.receiver();
    // In a self-hit both names stand for one entity, so markers meant for the attacker land on the
    // target as well. That is how the god self-hit case has a god on both sides.
    const ecs::Entity attacker = c.self_hit ? target : w.attacker();
    if (c.god_parent) w.world.insert(owner, GodMarkerComponent{});
    if (c.god_target) w.world.insert(target, GodMarkerComponent{});
    if (c.god_attacker) w.world.insert(attacker, GodMarkerComponent{});
    if (c.one_shot) w.world.insert(attacker, OneShotMarkerComponent{});
    auto* receiver = w.world.get_mut<DamageReceiverComponent>(target);
    receiver->takes_damage = c.takes_damage;
    receiver->takes_power = c.takes_power;
    // The damage is passed in and the power set afterwards, as `hit()` takes no power. No other
    // hit is queued in between, so the reference is still good.
    DamageEvent& hit = w.hit(attacker, target, c.damage);
    hit.power = c.power;
    w.run();
    EXPECT_EQ(w.health_of(target), c.health_after) << c.name;
    // Everyone hit with something gets told, protected or not; a hit of no
    // number is nothing to tell.
    EXPECT_EQ(w.notices().size(), c.damage > 0.0f || c.power > 0.0f ? 1u : 0u) << c.name;
  }
}

// One world goes through three runs, and the loss list grows across them. The counts 1, 2 and 2
// show which runs added a loss.
TEST(DamageReceive, HealthStopsAtZeroAndLossesAreRecorded) {
  ReceiveWorld w;
  const ecs::Entity attacker = w.attacker();
  // Starts at 30 of a maximum of 100, so a hit of 50 goes past zero. The loss has to show 30 -> 0,
  // the change in health, rather than the 50 that was dealt.
  const ecs::Entity target = w.receiver(30.0f);
  w.hit(attacker, target, 50.0f).item = inventory::item::Sword;
  w.run();
  EXPECT_EQ(w.health_of(target), 0.0f);
  ASSERT_EQ(w.losses().size(), 1u);
  // Refers into the loss list, which a later run may move when it appends. It is used just for the
  // checks before the second run.
  const HealthLossEvent& loss = w.losses()[0];
  EXPECT_EQ(loss.from, attacker);
  EXPECT_EQ(loss.to, target);
  EXPECT_EQ(loss.item, inventory::item::Sword);
  EXPECT_EQ(loss.health_before, 30.0f);
  EXPECT_EQ(loss.health_after, 0.0f);
  EXPECT_EQ(loss.max_health, 100.0f);
  const auto* health = w.world.get<health::HealthComponent>(target);
  // Lowering the number is not enough: both flags on the health field have to be set after a hit
  // as well.
  EXPECT_TRUE(health->health.dirty);
  EXPECT_TRUE(health->health.is_setted);

  // At 0: a hit of nothing records no loss, a real one records 0 -> 0.
  w.hit(attacker, target, 0.0f);
  w.hit(attacker, target, 5.0f);
  // Both hits find the target at 0 already. The one of 5 changes nothing in health but is still
  // recorded, so one loss is added and the count goes from 1 to 2.
  w.run();
  ASSERT_EQ(w.losses().size(), 2u);
  EXPECT_EQ(w.losses()[1].health_before, 0.0f);
  EXPECT_EQ(w.losses()[1].health_after, 0.0f);

  // A hit of no number reaches health without a crash; no loss is recorded.
  const ecs::Entity other = w.receiver();
  w.hit(attacker, other, std::numeric_limits<float>::quiet_NaN());
  w.run();
  // The health value itself turns into not-a-number, because the clamp at zero does not catch it.
  // `isnan` is needed here, since such a value compares unequal even to itself.
  EXPECT_TRUE(std::isnan(w.health_of(other)));
  EXPECT_EQ(w.losses().size(), 2u);
}

TEST(DamageReceive, NoticesOnlyForLivingTargetsWithIdsAndSomethingToFeel) {
  ReceiveWorld w;
  // The hits below differ in amount, push, power and target, so the notices left in the queue show
  // which of these lead to one. Neither side has a transform, so the push is announced even though
  // there is no direction to push in.
  const ecs::Entity attacker = w.attacker();
  const ecs::Entity target = w.receiver();
  const ecs::Entity dead = w.receiver();
  w.world.insert(dead, death::DeadComponent{});
  // Built by hand because `receiver()` would give it an id. It still has the receiver component,
  // so the missing id is what keeps its notice away.
  const ecs::Entity nameless = w.world.create_entity();
  w.world.insert(nameless, DamageReceiverComponent{});
  w.hit(attacker, target, 0.0f);                // nothing to feel
  w.hit(attacker, target, 0.0f).push = 1.0f;    // a push alone is felt
  w.hit(attacker, dead, 10.0f);                 // its death was announced
  w.hit(attacker, nameless, 10.0f);             // no id to name it by
  w.hit(attacker, target, 0.0f).power = 1.0f;   // power is felt even if not taken
  w.run();
  const auto expected = std::vector<std::pair<std::uint64_t, std::uint64_t>>{
      {w.id(attacker), w.id(target)}, {w.id(attacker), w.id(target)}};
  // The two pairs are equal: a push and a power hit between the same two entities are announced
  // one by one, not merged. The whole list is compared, so an extra notice for `dead` or
  // `nameless` would fail here.
  EXPECT_EQ(w.notices(), expected);
}

TEST(DamageReceive, LastHitRecordAndHistory) {
  ReceiveWorld w;
  const ecs::Entity attacker = w.attacker();
  // Health this high keeps the target alive throughout: the 52 hits further down have amounts 0 to
  // 51, which add up to 1326.
  const ecs::Entity target = w.receiver(1e9f);
  // A hit without a weapon: recorded as the last hit, not in the history.
  w.hit(attacker, target, 1.0f);
  w.run();
  EXPECT_EQ(w.record(target).last_attacker, attacker);
  EXPECT_EQ(w.record(target).last_hit_time, 50.0);
  // The history holds weapon hits, so it stays empty although the last attacker and the time were
  // just recorded.
  EXPECT_TRUE(w.record(target).damage_history.empty());

  // 52 weapon hits keep the last 51.
  for (int i = 0; i < 52; ++i) w.hit(attacker, target, static_cast<float>(i)).item = inventory::item::Sword;
  w.run();
  // The reference follows the component's own list, so it must not be used once later runs have
  // changed that list.
  const auto& history = w.record(target).damage_history;
  ASSERT_EQ(history.size(), DamageReceiverComponent::kMaxHistory);
  // Each amount doubles as the hit's number, so a front of 1 and a back of 51 show that the kept
  // ones are the newest and stand oldest first.
  EXPECT_EQ(history.front().amount, 1.0f);
  EXPECT_EQ(history.back().amount, 51.0f);
  EXPECT_EQ(w.record(target).last_item, inventory::item::Sword);

  // A hit without credit clears the attacker and items, keeps the history.
  DamageEvent& anonymous = w.hit(attacker, target, 1.0f);
  anonymous.item = inventory::item::Sword;
  // The sword is set as well, so the cleared `last_item` below comes from the missing credit and
  // not from a missing weapon.
  anonymous.no_credit = true;
  // Time moves on so that the hit can be told from the earlier ones: it updates `last_hit_time` to
  // 60 even though it names no attacker.
  w.world.fetch_mut<core::gameworld::Time>().total = 60.0;
  w.run();
  EXPECT_EQ(w.record(target).last_attacker, std::nullopt);
  EXPECT_EQ(w.record(target).last_item, inventory::kNoItem);
  EXPECT_EQ(w.record(target).last_hit_time, 60.0);
  EXPECT_EQ(w.record(target).damage_history.size(), DamageReceiverComponent::kMaxHistory);

  // Full health again: the history is forgotten at the next run.
  w.world.fetch_mut<ecs::EventChannel<regeneration::HealthRestoredEvent>>().write({target});
  // No hit is queued for this run, so the history is emptied by the restored event alone. The
  // event is written by hand, and the target's actual health plays no part in it.
  w.run();
  EXPECT_TRUE(w.record(target).damage_history.empty());
}

// The push goes from the attacker to the target, scaled to unit length, times the push and divided
// by a mass of at least 1.
TEST(DamageReceive, KnockBack) {
  struct Case {
    const char* name;
    float push;
    Vec2 attacker_at, target_at;
    float mass;  // 0: no body
    Vec2 impulse;
  };
  // From (0, 0) to (3, 4) is a distance of 5, so the direction is (0.6, 0.8) and a push of 10
  // gives (6, 8). A mass of 4 divides that to (1.5, 2), while 0.5 is raised to 1 and changes
  // nothing. For two entities almost in one place the difference (0.005, 0) is used unscaled,
  // which gives (0.05, 0) and avoids dividing by a length near zero.
  const Case cases[] = {
      {"no push", 0.0f, {0, 0}, {3, 4}, 0.0f, {0, 0}},
      {"along the line, unit length", 10.0f, {0, 0}, {3, 4}, 0.0f, {6, 8}},
      {"heavy body", 10.0f, {0, 0}, {3, 4}, 4.0f, {1.5f, 2}},
      {"light body counts as 1", 10.0f, {0, 0}, {3, 4}, 0.5f, {6, 8}},
      {"same place: the raw difference", 10.0f, {1, 1}, {1.005f, 1}, 0.0f, {0.05f, 0}},
  };
  for (const Case& c : cases) {
    ReceiveWorld w;
    const ecs::Entity attacker = w.attacker();
    const ecs::Entity target = w.receiver();
    w.world.insert(attacker, TransformComponent(c.attacker_at, 0.0f));
    w.world.insert(target, TransformComponent(c.target_at, 0.0f));
    w.world.insert(target, physics::VelocityComponent{});
    if (c.mass > 0.0f) {
      physics::PhysicsComponent body;
      // The mass comes from `inertia` on the component. The handle is made up here instead of
      // being returned by a physics world, so the case covers a component that names a body
      // without creating one.
      body.body = physics::BodyHandle{1, 1};
      body.inertia = c.mass;
      w.world.insert(target, body);
    }
    // With no damage, whatever the run does to the target comes from the push.
    w.hit(attacker, target, 0.0f).push = c.push;
    w.run();
    const Vec2 impulse = w.world.get<physics::VelocityComponent>(target)->impulse;
    // Compared with a tolerance because values such as 0.6 and 1.005 have no exact float form.
    EXPECT_NEAR(impulse.x, c.impulse.x, 1e-4f) << c.name;
    EXPECT_NEAR(impulse.y, c.impulse.y, 1e-4f) << c.name;
  }
}

TEST(DamageReceive, DamageExperienceOncePerUnrelatedAttacker) {
  ReceiveWorld w;
  const ecs::Entity attacker = w.attacker();
  const ecs::Entity mate = w.receiver();
  const ecs::Entity wolf = w.receiver();
  const ecs::Entity training = w.receiver();
  const ecs::Entity ignored = w.receiver();
  w.same_team({attacker, mate});
  w.tag(ignored, {tags::Tag::IgnoreExp});
  // The levels are 2 for the attacker and 6 for the wolf; the amount of 4 expected below equals
  // the gap between them.
  experience::ExperienceComponent low, high;
  low.level.value = 2;
  high.level.value = 6;
  w.world.insert(attacker, low);
  w.world.insert(wolf, high);
  w.hit(attacker, wolf);
  w.hit(attacker, wolf);  // the same attacker earns once per run
  // The flag lets the damage through but does not undo the relation, so the hit hurts the team
  // mate and still earns nothing.
  w.hit(attacker, mate).ignore_relation = true;  // related: never damage experience
  w.hit(attacker, ignored);
  w.run();
  // Reading here also moves the reader past this run's event, which the check for an empty result
  // after the next run depends on.
  auto events = w.experience_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, experience::ExperienceKind::Damage);
  EXPECT_EQ(events[0].entity, attacker);
  EXPECT_EQ(events[0].amount, 4);

  // No credit, a self-hit and a dead target earn nothing; a new run earns again.
  w.hit(attacker, training).no_credit = true;
  w.hit(training, training);
  const ecs::Entity corpse = w.receiver();
  // The corpse is marked dead before the hit lands, so this is a hit on something already dead,
  // not a killing blow.
  w.world.insert(corpse, death::DeadComponent{});
  w.hit(attacker, corpse);
  w.run();
  EXPECT_TRUE(w.experience_events().empty());
  w.hit(attacker, training);
  w.run();
  // The same attacker already earned in the first run, so the limit of one holds within a run and
  // starts afresh with the next.
  EXPECT_EQ(w.experience_events().size(), 1u);
}

// This experience is separate from the damage kind: it comes as `Direct`, has the amount set on
// the target, and is granted per hit, not once per attacker.
TEST(DamageReceive, AdditionalExperienceOnEveryTaggedHitEvenWhenProtected) {
  ReceiveWorld w;
  const ecs::Entity unit = w.attacker();
  const ecs::Entity player = w.attacker();
  const ecs::Entity mannequin = w.receiver();
  w.world.insert(mannequin, GodMarkerComponent{});
  // The tag in this component is looked for on the attacker. `unit` carries it and earns 7 for
  // each of its two hits; `player` does not and earns nothing.
  w.world.insert(mannequin, experience::AdditionalExpirienceComponent{7, tags::Tag::Units});
  // Together with the god marker this rules out the other sources: neither a tag against
  // experience nor full protection from damage holds this award back.
  w.tag(mannequin, {tags::Tag::IgnoreExp});
  w.tag(unit, {tags::Tag::Units});
  w.hit(unit, mannequin);
  w.hit(unit, mannequin);
  w.hit(player, mannequin);
  w.run();
  const auto events = w.experience_events();
  ASSERT_EQ(events.size(), 2u);
  for (const auto& e : events) {
    EXPECT_EQ(e.kind, experience::ExperienceKind::Direct);
    EXPECT_EQ(e.entity, unit);
    EXPECT_EQ(e.amount, 7);
  }
  EXPECT_EQ(w.health_of(mannequin), 100.0f);
}

TEST(DamageReceive, FireChanceNeedsAFireableTarget) {
  // Fixes the random sequence. The chances in the table are exactly 1 and 0, so the expected
  // counts do not hang on a particular draw.
  random::seed_thread_generator(7);
  struct Case {
    const char* name;
    float chance;
    bool fireable;
    std::size_t requests;
  };
  const Case cases[] = {
      {"certain, fireable", 1.0f, true, 1},
      {"certain, not fireable", 1.0f, false, 0},
      {"never", 0.0f, true, 0},
  };
  for (const Case& c : cases) {
    ReceiveWorld w;
    const ecs::Entity target = w.receiver();
    // Whether the target can catch fire is decided by this tag alone; the untagged case differs in
    // nothing else.
    if (c.fireable) w.tag(target, {tags::Tag::Fireable});
    w.hit(w.attacker(), target).fire_chance = c.chance;
    w.run();
    EXPECT_EQ(w.fire_requests(), c.requests) << c.name;
  }
}

// Invocations are grouped by attacker and then by action name. Five hits shrink to one entry: the
// repeated hit on `a` adds no second target, the self-hit adds none, and the chance of 0 never
// fires, so `b` gets no entry as an attacker.
TEST(DamageReceive, ChanceActionQueuesOneInvocationWithEachTargetOnce) {
  ReceiveWorld w;
  const ecs::Entity attacker = w.attacker();
  const ecs::Entity a = w.receiver();
  const ecs::Entity b = w.receiver();
  // Makes a new object per call, because an event owns its action through a `unique_ptr` and two
  // hits cannot share one.
  const auto action = [](float chance) {
    auto out = std::make_unique<actions::FreeFormChanceAction>();
    out->action = "trap";
    out->chance = chance;
    return out;
  };
  w.hit(attacker, a).action = action(1.0f);
  w.hit(attacker, b).action = action(1.0f);
  w.hit(attacker, a).action = action(1.0f);
  w.hit(attacker, attacker).action = action(1.0f);
  w.hit(b, a).action = action(0.0f);
  w.run();
  const auto& pending = w.world.fetch<actions::ActionInvocations>().entities;
  // Checked before the lookups, because `at()` throws on a missing key and would hide how many
  // entries there were.
  ASSERT_EQ(pending.size(), 1u);
  const auto& invocation = pending.at(attacker).invocations.at("trap");
  const auto* targets = std::get_if<actions::ActionTargetEntities>(&invocation.target);
  ASSERT_NE(targets, nullptr);
  // The list is in the order in which the targets were first hit: `a`, then `b`.
  EXPECT_EQ(targets->entities, (actions::ActionTargetList{a, b}));
}

// A hit is kept on the victim when both sides carry the collector, it has an item, and attacker
// and victim differ. Each hit below that breaks one of these conditions must leave no trace.
TEST(DamageReceive, StatisticsRecordWeaponHitsBetweenTrackedPlayers) {
  ReceiveWorld w;
  const ecs::Entity shooter = w.receiver();
  const ecs::Entity victim = w.receiver();
  const ecs::Entity wolf = w.attacker();
  w.world.insert(shooter, progression::StatisticsCollectorComponent{});
  progression::StatisticsCollectorComponent old;
  // Placed in the list beforehand so that the run has something to drop: its expiry of 10 lies
  // before the current time of 50.
  old.recent_hits.push_back({10.0, inventory::item::Bow, inventory::kNoItem, 3.0f});  // expired at 50
  w.world.insert(victim, old);
  w.hit(shooter, victim, 4.0f).item = inventory::item::Bow;
  w.hit(shooter, victim, 4.0f);         // no item at all: not kept
  w.hit(wolf, victim, 9.0f).item = inventory::item::Sword;  // the wolf is not tracked
  w.hit(victim, victim, 2.0f).item = inventory::item::Sword;  // self-hit
  w.run();
  const auto& hits = w.world.get<progression::StatisticsCollectorComponent>(victim)->recent_hits;
  // A count of 1 covers both halves at once: the old entry is gone, and of the four new hits just
  // the bow shot was added.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].item, inventory::item::Bow);
  EXPECT_EQ(hits[0].damage, 4.0f);
  // The entry is to be kept for 20 beyond the current time: 50 + 20 = 70.
  EXPECT_EQ(hits[0].expires_at, 70.0);
}

TEST(DamageReceive, TargetWithoutHealthStillKeepsItsRecordAndIsPushed) {
  ReceiveWorld w;
  const ecs::Entity attacker = w.attacker();
  // Assembled by hand, because `receiver()` would add health. What is left is what recording a hit
  // and being pushed need.
  const ecs::Entity post = w.world.create_entity();
  w.world.insert(post, DamageReceiverComponent{});
  w.world.insert(post, TransformComponent({1, 0}, 0.0f));
  w.world.insert(post, physics::VelocityComponent{});
  w.world.insert(attacker, TransformComponent({0, 0}, 0.0f));
  DamageEvent& hit = w.hit(attacker, post, 10.0f);
  hit.push = 2.0f;
  hit.item = inventory::item::Sword;
  const ecs::Entity gone = w.receiver();
  w.hit(attacker, gone);
  // The hit stays queued while its target is deleted, so the run meets an event naming an entity
  // that no longer exists and must pass over it.
  w.world.delete_entity(gone);
  w.world.maintain();
  w.run();
  EXPECT_EQ(w.record(post).last_attacker, attacker);
  EXPECT_EQ(w.record(post).damage_history.size(), 1u);
  // The direction (1, 0) already has unit length, so a push of 2 gives exactly (2, 0) and no
  // tolerance is needed.
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(post)->impulse, (Vec2{2, 0}));
  // The one event comes from the hit on `post`: earning experience does not require the target to
  // have health.
  EXPECT_EQ(w.experience_events().size(), 1u);  // the dead target earned nothing
  EXPECT_TRUE(w.losses().empty());
}

// The hook runs after the dispatch, once per applied hit, with the attacker
// and the amount taken; a target whose script is not registered raises none.
TEST(DamageReceive, AScriptedTargetHearsOfEachAppliedHit) {
  ReceiveWorld w;
  script::hook_scripts::HookScripts scripts;
  const ecs::Entity attacker = w.attacker();
  const ecs::Entity target = w.receiver(30.0f);
  // The script prints both arguments, which makes the order and the values of the calls visible in
  // `printed`.
  scripts.attach(w.world, target, "fn on_damage_event(from, amount) { print(`${from} ${amount}`); }");
  const ecs::Entity unregistered = w.receiver();
  w.world.insert(unregistered, script::ScriptComponent{std::nullopt, "fn on_damage_event(a, b) { print(1); }"});

  w.hit(attacker, target, 12.5f);
  // The first hit leaves 30 - 12.5 = 17.5, so this one takes more than there is. The script is
  // still told 50, not the 17.5 actually lost.
  w.hit(attacker, target, 50.0f);  // applied as 50, health stops at 0
  w.hit(attacker, unregistered, 5.0f);
  w.run();
  EXPECT_TRUE(scripts.printed.empty()) << "no script runs during the dispatch";
  // The run merely queues the requests; this call is what executes them. Splitting the two allows
  // the check above that nothing was printed in between.
  scripts.run_requests(w.world);
  // Spells out how the script prints an entity, so that the test compares the attacker's index and
  // generation too.
  const std::string from = fmt::format("Entity({}, Generation({}))", attacker.index, attacker.generation);
  // Requests run newest first.
  EXPECT_EQ(scripts.printed, (std::vector<std::string>{from + " 50.0", from + " 12.5"}));
}

}  // namespace damage_receive_cases
}  // namespace velmoran::modules::damage
