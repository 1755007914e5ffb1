// The health warden: which losses it notes, how it sums them and when it reports.
#include "modules/damage/systems/health_warden.h"

#include <gtest/gtest.h>

#include <limits>

#include <chrono>
#include <functional>

#include "modules/damage/damage_world.h"

namespace velmoran::modules::damage {
namespace {

using namespace std::chrono_literals;
namespace rel = core::gameworld::relation;

// A world with a warden at the origin, a wall for it to watch and a raider to cause losses. The
// clock is a plain field the tests move by hand, so no test has to wait. The system's callback
// holds `this`, so an object of this type must stay where it was built.
struct WardenWorld : testing::DamageWorld {
  WardenClock::time_point now{};
  HealthWardenSystem system{[this] { return now; }};
  ecs::Entity owner, warden, wall, raider;

  // The owner comes first, since the warden and the wall are both made as its children. The delay
  // is in seconds.
  WardenWorld(double delay = 10.0) {
    prepare<HealthWardenSystem>();
    owner = attacker();
    warden = child_of(owner);
    place(warden, {0.0f, 0.0f});
    HealthWardenComponent watch;
    watch.radius = 5.0f;
    // Watches what belongs to its own owner: the wall is the warden's sibling.
    watch.relation_mask = rel::same_parent;
    watch.delay = delay;
    world.insert(warden, std::move(watch));
    wall = child_of(owner);
    // The distance is sqrt(9 + 16) = 5, so the standard loss happens right at the edge, which
    // still counts as inside.
    place(wall, {3.0f, 4.0f});  // exactly at the radius
    world.insert(wall, entities::EntityTypeComponent{entities::EntityType::Heartstone});
    raider = attacker();
  }
  // Writes the loss straight into the list, as the receive system would, but leaves the target's
  // health component alone. The values may therefore be whatever a case needs.
  void lose(ecs::Entity from, ecs::Entity to, float before, float after, float max = 100.0f) {
    world.fetch_mut<HealthLossEvents>().events.push_back({inventory::kNoItem, inventory::kNoItem, from, to, before,
                                                          after, max});
  }
  // The order matters: time moves first so that the system sees the new moment, and the losses are
  // cleared last so that each is counted in one tick. Called without an argument, it runs the
  // system again at the same moment.
  void tick(std::chrono::milliseconds later = 0ms) {
    now += later;
    world.maintain();  // joins see new entities from the next maintenance on
    system.run(world);
    world.fetch_mut<HealthLossEvents>().events.clear();
  }
  HealthWardenComponent& watch() { return *world.get_mut<HealthWardenComponent>(warden); }
  const std::vector<WardenReport>& reports() const { return world.fetch<HealthWardenReport>().reports; }
};

// The raider's loss on the wall meets all conditions, and a refusing case breaks one of them. A
// loss of exactly 1 is enough, while 50 - 49.01 = 0.99 is not.
TEST(HealthWarden, WhichLossesAreNoted) {
  struct Case {
    const char* name;
    std::function<void(WardenWorld&)> act;
    bool noted;
  };
  const Case cases[] = {
      {"a loss of one point", [](WardenWorld& w) { w.lose(w.raider, w.wall, 50.0f, 49.0f); }, true},
      {"less than one point", [](WardenWorld& w) { w.lose(w.raider, w.wall, 50.0f, 49.01f); }, false},
      {"a gain", [](WardenWorld& w) { w.lose(w.raider, w.wall, 40.0f, 50.0f); }, false},
      {"the owner hurting its own wall", [](WardenWorld& w) { w.lose(w.owner, w.wall, 50.0f, 20.0f); }, false},
      {"a team mate of the owner",
       [](WardenWorld& w) {
         // The raider is teamed with the owner, not with the warden, so the warden has to judge
         // attackers by its owner's relations.
         w.same_team({w.owner, w.raider});
         w.lose(w.raider, w.wall, 50.0f, 20.0f);
       },
       false},
      {"just beyond the radius",
       [](WardenWorld& w) {
         // Gives sqrt(9 + 16.008), just over 5. Just the transform is moved, so it is the position
         // there that counts, not that of the physics body.
         w.world.get_mut<TransformComponent>(w.wall)->position.set({3.0f, 4.001f});
         w.lose(w.raider, w.wall, 50.0f, 20.0f);
       },
       false},
      {"a target of no relation the warden watches",
       [](WardenWorld& w) {
         // Has no parent, yet stands within the radius and has a kind, so the missing relation is
         // the one reason to ignore it.
         const ecs::Entity stranger = w.attacker();
         w.place(stranger, {1.0f, 1.0f});
         w.world.insert(stranger, entities::EntityTypeComponent{entities::EntityType::Heartstone});
         w.lose(w.raider, stranger, 50.0f, 20.0f);
       },
       false},
      {"a target without a kind",
       [](WardenWorld& w) {
         w.world.remove<entities::EntityTypeComponent>(w.wall);
         w.lose(w.raider, w.wall, 50.0f, 20.0f);
       },
       false},
      {"a target missing a tag the warden asks for",
       [](WardenWorld& w) {
         w.watch().tags = {tags::Tag::Buildings};
         w.lose(w.raider, w.wall, 50.0f, 20.0f);
       },
       false},
      {"a target carrying every tag asked for",
       [](WardenWorld& w) {
         w.watch().tags = {tags::Tag::Buildings};
         // Carries one tag more than asked for: extra tags do no harm, as long as none of the
         // wanted ones is missing.
         w.tag(w.wall, {tags::Tag::Buildings, tags::Tag::Characters});
         w.lose(w.raider, w.wall, 50.0f, 20.0f);
       },
       true},
  };
  for (const Case& c : cases) {
    WardenWorld w;
    c.act(w);
    w.tick();
    EXPECT_EQ(w.watch().entries.size(), c.noted ? 1u : 0u) << c.name;
    // The time of the first loss is set together with the entry, so an ignored loss must not start
    // the delay either.
    EXPECT_EQ(w.watch().first_loss_time.has_value(), c.noted) << c.name;
  }
}

TEST(HealthWarden, TwoHitsMakeOneEntryWithTheSumAndTheLaterValues) {
  WardenWorld w;
  w.lose(w.raider, w.wall, 100.0f, 70.0f);
  w.tick();
  // The wall moves between the two losses but stays within the radius, so the entry must take over
  // the newer position.
  w.world.get_mut<TransformComponent>(w.wall)->position.set({0.0f, 4.0f});
  w.lose(w.raider, w.wall, 70.0f, 60.0f, 90.0f);
  w.tick(2s);
  ASSERT_EQ(w.watch().entries.size(), 1u);
  const HealthWardenEntry& entry = w.watch().entries.at(w.wall);
  // The sum is (100 - 70) + (70 - 60) = 40. The other values are taken from the second loss and
  // replace those of the first.
  EXPECT_EQ(entry.health_lost, 40.0f);
  EXPECT_EQ(entry.health_after, 60.0f);
  EXPECT_EQ(entry.max_health, 90.0f);
  EXPECT_EQ(entry.position, (Vec2{0.0f, 4.0f}));
  EXPECT_EQ(entry.time, w.now);
  EXPECT_EQ(entry.kind, entities::EntityType::Heartstone);
  // Stays at the first loss, 2 s earlier, although the entry's own time has moved on. The report's
  // delay runs from here, so later hits do not put it off.
  EXPECT_EQ(*w.watch().first_loss_time, WardenClock::time_point{});
}

// A report is due when the delay has passed both since the first loss and since the last report.
// Each tick below moves the clock just short of such a moment or exactly onto it.
TEST(HealthWarden, ReportsAfterTheDelayAndNotMoreOftenThanOncePerDelay) {
  WardenWorld w(10.0);
  w.lose(w.raider, w.wall, 100.0f, 70.0f);
  w.tick();                    // t = 0: first loss
  EXPECT_TRUE(w.reports().empty());
  w.tick(9999ms);              // t = 9.999 s
  EXPECT_TRUE(w.reports().empty());
  w.tick(1ms);                 // t = 10 s: due
  ASSERT_EQ(w.reports().size(), 1u);
  EXPECT_EQ(w.reports()[0].warden, w.warden);
  EXPECT_EQ(w.reports()[0].entries.at(w.wall).health_lost, 30.0f);
  // Reporting empties the entries and the first loss time, so the next loss starts a new sum and a
  // new delay.
  EXPECT_TRUE(w.watch().entries.empty());
  EXPECT_FALSE(w.watch().first_loss_time);
  w.tick(1ms);
  EXPECT_TRUE(w.reports().empty()) << "a report lives for its tick only";

  // A loss 1 s after the report: 10 s from it have passed at t = 21 s, but 10 s
  // from the last report only at t = 20 s, so the later of the two decides.
  w.tick(999ms);               // t = 11 s
  // Queued at t = 11 s, so it is due at 11 + 10 = 21 s, later than the 10 + 10 = 20 s set by the
  // last report.
  w.lose(w.raider, w.wall, 70.0f, 60.0f);
  w.tick();
  w.tick(9s);                  // t = 20 s: 9 s since the loss
  EXPECT_TRUE(w.reports().empty());
  w.tick(1s);                  // t = 21 s
  ASSERT_EQ(w.reports().size(), 1u);
  // 10 rather than 40, as the 30 from the first report is not carried over.
  EXPECT_EQ(w.reports()[0].entries.at(w.wall).health_lost, 10.0f);

  // A report is also held back until the delay has passed since the last one.
  WardenWorld held(10.0);
  held.lose(held.raider, held.wall, 100.0f, 70.0f);
  held.tick();                 // first loss at t = 0
  // Set by hand to make the last report the later of the two: it allows the next one at 5 + 10 =
  // 15 s, while the loss alone would be due at 10 s.
  held.watch().last_report_time = WardenClock::time_point{} + 5s;
  held.tick(10s);              // 10 s since the loss, 5 s since the report
  EXPECT_TRUE(held.reports().empty());
  held.tick(5s);
  EXPECT_EQ(held.reports().size(), 1u);
}

TEST(HealthWarden, DelaysBeyondTheClocksReachNeverComeDue) {
  // As a 64-bit count of nanoseconds, 1e12 seconds would already overflow, since that range ends
  // near 9.2e9 seconds. A wrapped result could look like a moment long past and trigger a report
  // at once.
  for (const double delay : {1e12, 1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(delay);
    WardenWorld w(delay);
    w.lose(w.raider, w.wall, 100.0f, 70.0f);
    w.tick();
    // A year is about 3.2e7 seconds, far short of the smallest delay here, so the loss has to be
    // still waiting in the entries.
    w.tick(std::chrono::hours(24 * 365));
    EXPECT_TRUE(w.reports().empty());
    EXPECT_EQ(w.watch().entries.size(), 1u);
  }
}

}  // namespace
}  // namespace velmoran::modules::damage
