/*
 * Checks joins, which walk the indices common to several terms and hand the values to a callback
 * or a range loop. A large world is filled by simple arithmetic rules, and each join is compared
 * with a plain loop over the same rules. Terms can require a component, exclude one with without,
 * or pass an optional one as a pointer with maybe. The later tests cover writing through yielded
 * references, plain bit sets as terms, and empty storages.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/ecs/world.h"
#include "test_components.h"

namespace velmoran::ecs {
namespace {

using test::Frozen;
using test::Label;
using test::Position;
using test::Velocity;

// A world with indices 0..count-1 where membership follows fixed rules; the
// rules spread across several 64-bit words and 4096-index summary words.
struct JoinWorld {
  // Two full summary words cover 8192 indices, so 9000 reaches into a third and leaves it partly
  // filled.
  static constexpr std::uint32_t kCount = 9000;
  // Besides the even indices, 8991 to 8999 are all present, which gives an unbroken run at the
  // very end.
  static bool has_pos(std::uint32_t i) { return i % 2 == 0 || i > 8990; }
  static bool has_vel(std::uint32_t i) { return i % 3 == 0; }
  // 4095 is a multiple of 7, so with 4096 to 4099 the labels form a run that crosses from one
  // summary word to the next.
  static bool has_label(std::uint32_t i) { return i % 7 == 0 || (i >= 4096 && i < 4100); }
  static bool frozen(std::uint32_t i) { return i % 5 == 0; }
  static bool deleted(std::uint32_t i) { return i % 11 == 0; }

  World w;
  std::vector<Entity> es;

  JoinWorld() {
    w.register_component<Position>();
    w.register_component<Velocity>();
    w.register_component<Label>();
    w.register_component<Frozen>();
    for (std::uint32_t i = 0; i < kCount; ++i) {
      const Entity e = w.create_entity();
      // The rules speak of i, so they hold only while a new world hands out indices 0, 1, 2 and so
      // on; es[i] must have index i.
      es.push_back(e);
      if (has_pos(i)) w.insert(e, Position{float(i), 0});
      if (has_vel(i)) w.insert(e, Velocity{float(i), 0});
      if (has_label(i)) w.insert(e, Label{std::to_string(i)});
      if (frozen(i)) w.insert(e, Frozen{});
    }
    // Makes the new entities visible to joins over entities(). The deletions follow as a separate
    // step, so their components have to be cleared from filled storages.
    w.maintain();
    for (std::uint32_t i = 0; i < kCount; ++i)
      if (deleted(i)) w.delete_entity(es[i]);
    w.maintain();
  }

  // The reference answer, found by testing every index in ascending order. Deleted indices are
  // left out here, so the rules passed in need not mention them.
  std::vector<std::uint32_t> expected(const std::function<bool(std::uint32_t)>& rule) const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 0; i < kCount; ++i)
      if (!deleted(i) && rule(i)) out.push_back(i);
    return out;
  }
};

TEST(Join, TermCombinationsVisitExactlyTheMatchingIndicesInAscendingOrder) {
  JoinWorld jw;
  World& w = jw.w;
  const auto& pos = w.read<Position>();
  const auto& vel = w.read<Velocity>();
  const auto& lab = w.read<Label>();
  const auto& fro = w.read<Frozen>();

  struct Case {
    const char* name;
    // Each combination of terms gives a join of a different type; the function wrapper lets them
    // share one table.
    std::function<std::vector<std::uint32_t>()> run;
    std::function<bool(std::uint32_t)> rule;
  };
  auto collect = [](auto&& j) {
    std::vector<std::uint32_t> out;
    // The trailing pack takes whatever values the terms yield, so one collector serves all cases.
    j.each([&](Entity e, auto&&...) { out.push_back(e.index); });
    return out;
  };
  const Case cases[] = {
      {"dense", [&] { return collect(join(w.entities(), pos)); }, JoinWorld::has_pos},
      {"dense and dense", [&] { return collect(join(w.entities(), pos, vel)); },
       [](std::uint32_t i) { return JoinWorld::has_pos(i) && JoinWorld::has_vel(i); }},
      {"dense and sparse", [&] { return collect(join(w.entities(), pos, lab)); },
       [](std::uint32_t i) { return JoinWorld::has_pos(i) && JoinWorld::has_label(i); }},
      {"sparse without tag", [&] { return collect(join(w.entities(), lab, without(fro))); },
       [](std::uint32_t i) { return JoinWorld::has_label(i) && !JoinWorld::frozen(i); }},
      {"dense without sparse without dense", [&] { return collect(join(w.entities(), pos, without(lab), without(vel))); },
       [](std::uint32_t i) { return JoinWorld::has_pos(i) && !JoinWorld::has_label(i) && !JoinWorld::has_vel(i); }},
      {"maybe does not narrow", [&] { return collect(join(w.entities(), vel, maybe(lab))); }, JoinWorld::has_vel},
      {"entities without tag", [&] { return collect(join(w.entities(), without(fro))); },
       [](std::uint32_t i) { return !JoinWorld::frozen(i); }},
  };
  // Index 42 has a position and a label, so "dense and sparse" visits it. For "sparse without
  // tag", 21 is visited, 35 is skipped as frozen, and 77 is missing because it was deleted.
  for (const Case& c : cases) EXPECT_EQ(c.run(), jw.expected(c.rule)) << c.name;
}

TEST(Join, YieldedValuesBelongToTheVisitedEntity) {
  JoinWorld jw;
  World& w = jw.w;
  std::size_t n = 0, with_label = 0;
  join(w.entities(), w.read<Velocity>(), maybe(w.read<Label>()), without(w.read<Frozen>()))
      .each([&](Entity e, const Velocity& v, const Label* l) {
        ++n;
        // The stored value was made from the index, so a value taken from a neighbouring slot
        // would show up here.
        EXPECT_EQ(v.dx, float(e.index));
        EXPECT_EQ(e, jw.es[e.index]);
        EXPECT_EQ(l != nullptr, JoinWorld::has_label(e.index));
        if (l) {
          ++with_label;
          EXPECT_EQ(l->text, std::to_string(e.index));
        }
      });
  EXPECT_EQ(n, jw.expected([](std::uint32_t i) { return JoinWorld::has_vel(i) && !JoinWorld::frozen(i); }).size());
  // Guards against a run in which no label was ever seen and the text check above never happened.
  // Index 21, for one, has a velocity and a label and is neither frozen nor deleted.
  EXPECT_GT(with_label, 0u);
}

TEST(Join, RangeFormMatchesEachAndWritesThroughReferences) {
  JoinWorld jw;
  World& w = jw.w;
  auto& pos = w.write<Position>();
  std::vector<std::uint32_t> by_range, by_each;
  for (auto [e, p, l] : join(w.entities(), pos, maybe(w.read<Label>()))) {
    by_range.push_back(e.index);
    // The names are bound from a copy of the yielded tuple, yet p still refers to the stored
    // position, so the write lasts. The join below reads it back.
    p.y = l ? 1.0f : 2.0f;
  }
  join(w.entities(), std::as_const(pos)).each([&](Entity e, const Position& p) {
    by_each.push_back(e.index);
    EXPECT_EQ(p.y, JoinWorld::has_label(e.index) ? 1.0f : 2.0f);
  });
  EXPECT_EQ(by_range, by_each);
  EXPECT_FALSE(by_range.empty());
}

TEST(Join, BitSetTermsGiveIndicesForTrackingWork) {
  World w;
  auto& pos = w.register_component<Position>();
  std::vector<Entity> es;
  for (int i = 0; i < 200; ++i) {
    es.push_back(w.create_entity());
    // Entity 130 is the one without a position, which the two joins below tell apart. No maintain
    // is needed, because neither join uses entities() as a term.
    if (i != 130) pos.insert(es.back(), Position{});
  }
  BitSet touched;
  // Added out of order, and spread over four 64-bit words: 3 in the first, 64 in the second, 130
  // and 150 in the third, 199 in the fourth. The join must still give them in ascending order.
  for (std::uint32_t i : {150u, 3u, 130u, 64u, 199u}) touched.add(i);
  std::vector<std::uint32_t> seen;
  join(touched, std::as_const(pos)).each([&](std::uint32_t i, const Position&) { seen.push_back(i); });
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{3, 64, 150, 199}));
  seen.clear();
  // An excluded term yields no value, so the callback gets the index alone.
  join(touched, without(pos)).each([&](std::uint32_t i) { seen.push_back(i); });
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{130}));
}

TEST(Join, EmptyStoragesAndEmptyWorldsVisitNothing) {
  World w;
  w.register_component<Position>();
  w.register_component<Label>();
  int n = 0;
  join(w.entities(), w.read<Position>()).each([&](Entity, const Position&) { ++n; });
  // A join of a single term still yields something to unpack, here into one name.
  for (auto [l] : join(w.read<Label>())) (void)l, ++n;
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace velmoran::ecs
