/*
 * Checks component storages of the dense, sparse and tag kinds, and the change events that tracked
 * ones record. Inserting, replacing, mutable access and removing each write an event, which
 * registered readers fetch at their own pace. Mutable access counts as a modification whether or
 * not anything is written. Automatic modification events can be switched off, while insertions,
 * removals and manual flags still come through. Other tests check that values stay with their
 * entities through growth and removal, and that a storage must be registered before use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ecs/world.h"
#include "test_components.h"

namespace velmoran::ecs {
namespace {

using test::Frozen;
using test::Label;
using test::Position;
using test::Velocity;

using K = ComponentEventKind;

// std::span has no equality operator, so the events are copied into a vector for comparison.
std::vector<ComponentEvent> events(std::span<const ComponentEvent> s) { return {s.begin(), s.end()}; }

// The same insert/modify/remove script on each tracked storage kind.
template <class T>
class TrackedStorage : public ::testing::Test {};
using TrackedKinds = ::testing::Types<Position, Label, Frozen>;
TYPED_TEST_SUITE(TrackedStorage, TrackedKinds);

// The body uses only default-made values, since it also runs for a tag, which has no data to set
// or compare.
TYPED_TEST(TrackedStorage, TwoReadersAtDifferentCursorsSeeTheSameOrder) {
  using T = TypeParam;
  World w;
  auto& s = w.register_component<T>();
  const Entity a = w.create_entity(), b = w.create_entity();

  s.insert(a, T{});  // before any reader: seen by nobody
  ReaderId early = s.register_reader();
  s.insert(b, T{});             // inserted b
  s.insert(a, T{});             // replace: modified a
  ReaderId late = s.register_reader();
  ASSERT_NE(s.get_mut(b), nullptr);  // modified b
  s.remove(a);                  // removed a
  EXPECT_FALSE(s.remove(a).has_value());  // nothing to remove: no event
  EXPECT_EQ(s.get_mut(a), nullptr);       // absent: no event

  EXPECT_EQ(events(s.read_events(early)), (std::vector<ComponentEvent>{{K::inserted, b.index},
                                                                       {K::modified, a.index},
                                                                       {K::modified, b.index},
                                                                       {K::removed, a.index}}));
  EXPECT_EQ(events(s.read_events(late)),
            (std::vector<ComponentEvent>{{K::modified, b.index}, {K::removed, a.index}}));

  // Entity death at maintenance reports removals; both readers see them once.
  w.delete_entity(b);
  // The removal is made by the world and not through s, yet it must reach the channel. Maintain
  // must also keep that event, as neither reader has read it.
  w.maintain();
  // Only b is reported: a is still alive and lost its component earlier, by hand.
  EXPECT_EQ(events(s.read_events(early)), (std::vector<ComponentEvent>{{K::removed, b.index}}));
  EXPECT_TRUE(s.read_events(early).empty());
  EXPECT_EQ(events(s.read_events(late)), (std::vector<ComponentEvent>{{K::removed, b.index}}));
  EXPECT_EQ(s.size(), 0u);
}

TEST(Storage, SuppressedModificationsAreNotReportedButInsertsRemovesAndManualFlagsAre) {
  World w;
  auto& s = w.register_component<Position>();
  ReaderId r = s.register_reader();
  const Entity a = w.create_entity(), b = w.create_entity();
  s.insert(a, Position{});
  // Three changes to a follow that would normally be reported: get_mut, the mutable join and the
  // replacement. None of them appears in the list at the end.
  s.set_emit_modified(false);
  s.get_mut(a)->x = 5;
  join(s).each([](Position& p) { p.y = 1; });
  s.insert(a, Position{2, 2});  // replacement of a present value is a modification: suppressed too
  s.insert(b, Position{});
  // The manual flag is reported although automatic events are off, which gives the one modified
  // entry for a.
  s.flag_modified(a);
  s.set_emit_modified(true);
  s.get_mut(b);
  EXPECT_EQ(events(s.read_events(r)), (std::vector<ComponentEvent>{{K::inserted, a.index},
                                                                   {K::inserted, b.index},
                                                                   {K::modified, a.index},
                                                                   {K::modified, b.index}}));
}

TEST(Storage, MutableJoinFlagsEveryVisitedElementConstJoinNone) {
  World w;
  auto& s = w.register_component<Position>();
  auto& v = w.register_component<Velocity>();
  ReaderId r = s.register_reader();
  std::vector<Entity> es;
  for (int i = 0; i < 5; ++i) {
    es.push_back(w.create_entity());
    s.insert(es.back(), Position{});
    if (i % 2 == 0) v.insert(es.back(), Velocity{1, 1});
  }
  // Reads off the five insertion events, so that what follows shows only the effect of the joins.
  s.read_events(r);
  join(std::as_const(s)).each([](const Position&) {});
  EXPECT_TRUE(s.read_events(r).empty());
  // Velocities were given to entities 0, 2 and 4. Entities 1 and 3 have a position but are not
  // visited, so they must not be flagged.
  join(s, std::as_const(v)).each([](Position& p, const Velocity& vel) { p.x += vel.dx; });
  EXPECT_EQ(events(s.read_events(r)), (std::vector<ComponentEvent>{{K::modified, es[0].index},
                                                                   {K::modified, es[2].index},
                                                                   {K::modified, es[4].index}}));
}

TEST(Storage, ValuesSurviveGrowthAndSwapRemovalInEachKind) {
  World w;
  auto& labels = w.register_component<Label>();
  auto& pos = w.register_component<Position>();
  std::vector<Entity> es;
  for (int i = 0; i < 2000; ++i) {
    es.push_back(w.create_entity());
    labels.insert(es.back(), Label{"entity number " + std::to_string(i)});
    pos.insert(es.back(), Position{float(i), 0});
  }
  for (int i = 0; i < 2000; i += 3) {
    // The removed value is handed back to the caller, and its text shows that it came from the
    // right entity.
    auto removed = labels.remove(es[i]);
    ASSERT_TRUE(removed.has_value());
    EXPECT_EQ(removed->text, "entity number " + std::to_string(i));
  }
  for (int i = 0; i < 2000; ++i) {
    const Label* l = labels.get(es[i]);
    if (i % 3 == 0) {
      EXPECT_EQ(l, nullptr);
    } else {
      ASSERT_NE(l, nullptr) << i;
      // If a removal moves another value into the gap, the lookup for that value has to follow it;
      // a missed update would give the wrong text here.
      EXPECT_EQ(l->text, "entity number " + std::to_string(i));
    }
    // Removing labels must leave the positions of the same entities alone.
    EXPECT_EQ(pos.get(es[i])->x, float(i));
  }
  // The loop removed 0, 3 and so on up to 1998, which is 667 labels, so 1333 remain.
  EXPECT_EQ(labels.size(), 2000u - 667u);
}

TEST(Storage, ReaderRegisteredLateSeesOnlyLaterEventsAndUnregisteredReaderHoldsNothing) {
  World w;
  auto& s = w.register_component<Label>();
  ReaderId slow = s.register_reader();
  const Entity a = w.create_entity();
  for (int i = 0; i < 100; ++i) s.insert(a, Label{"v"});
  // The first insert adds the label and the other 99 replace it; each leaves one event.
  EXPECT_EQ(s.channel().pending(slow), 100u);
  s.unregister_reader(slow);
  // With its last reader gone, the channel drops the backlog at once, without waiting for a
  // maintain.
  EXPECT_EQ(s.channel().stored(), 0u);
  ReaderId fresh = s.register_reader();
  s.remove(a);
  EXPECT_EQ(events(s.read_events(fresh)), (std::vector<ComponentEvent>{{K::removed, a.index}}));
}

TEST(Storage, UnregisteredComponentAccessThrows) {
  World w;
  EXPECT_THROW(w.read<Position>(), std::logic_error);
  // The failed read must not have created the storage as a side effect.
  EXPECT_FALSE(w.has_storage<Position>());
}

}  // namespace
}  // namespace velmoran::ecs
