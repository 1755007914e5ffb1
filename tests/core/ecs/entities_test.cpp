/*
 * Checks the life of entity handles through World, where a handle is an index plus a generation.
 * Creation gives a live handle at once, deletion only marks it as dying, and maintain applies the
 * marks and frees the indices. A later creation may take a freed index, but under a new
 * generation, so handles kept from before stop matching. The tests follow that cycle on one
 * thread, then with several threads creating and deleting between two maintains. The rest pins
 * null and made-up handles, generation wrap-around and the printed form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "core/ecs/world.h"
#include "test_components.h"

namespace velmoran::ecs {
namespace {

using test::Label;
using test::Position;

TEST(Entities, DeletedEntityStaysUntilMaintainThenIndexIsReusedWithNewGeneration) {
  World w;
  w.register_component<Position>();
  const Entity a = w.create_entity();
  w.insert(a, Position{1, 2});
  w.maintain();

  EXPECT_FALSE(w.is_dying(a));
  w.delete_entity(a);
  // Still alive and readable for the rest of the tick, and known to be leaving.
  EXPECT_TRUE(w.is_alive(a));
  EXPECT_TRUE(w.is_dying(a));
  // Fatal on purpose, since the next line reads through the pointer.
  ASSERT_NE(w.get<Position>(a), nullptr);
  EXPECT_EQ(w.get<Position>(a)->x, 1);
  // A creation in the same tick does not take the index of a deletion not yet applied.
  const Entity b = w.create_entity();
  EXPECT_NE(b.index, a.index);
  EXPECT_FALSE(w.is_dying(b));

  w.maintain();
  EXPECT_FALSE(w.is_alive(a));
  EXPECT_FALSE(w.is_dying(a)) << "gone, no longer dying";
  EXPECT_EQ(w.get<Position>(a), nullptr);
  EXPECT_FALSE(w.read<Position>().contains_index(a.index));

  const Entity c = w.create_entity();
  // The index of a is the only free one here, so this creation has to take it.
  EXPECT_EQ(c.index, a.index);
  EXPECT_NE(c.generation, a.generation);
  EXPECT_NE(c, a);
  EXPECT_TRUE(w.is_alive(c));
  EXPECT_FALSE(w.is_alive(a));
  EXPECT_FALSE(w.is_dying(c));
  // The stale handle finds nothing even after the new occupant gets a component.
  w.insert(c, Position{7, 7});
  EXPECT_EQ(w.get<Position>(a), nullptr);
  // Insertion through a stale handle is refused and reports false. The value 7 checked next shows
  // that it did not land on c, which shares the index.
  EXPECT_FALSE(w.insert(a, Position{9, 9}));
  EXPECT_EQ(w.get<Position>(c)->x, 7);
  // The new occupant of a reused index, deleted in the tick of its creation.
  w.delete_entity(c);
  EXPECT_TRUE(w.is_dying(c));
  // Both handles have the same index, so a dying mark looked up by index alone would wrongly
  // answer for a as well.
  EXPECT_FALSE(w.is_dying(a));
}

TEST(Entities, CreatedEntityIsAliveAtOnceAndJoinsEntitiesAfterMaintain) {
  World w;
  const Entity e = w.create_entity();
  EXPECT_TRUE(w.is_alive(e));
  // Lookup by index works before maintain, while the mask that joins walk gains the index only at
  // maintain. Code that joins in the tick of creation therefore does not meet the new entity.
  EXPECT_EQ(w.entities().at(e.index), e);
  EXPECT_FALSE(w.entities().mask().contains(e.index));
  w.maintain();
  EXPECT_TRUE(w.entities().mask().contains(e.index));
  EXPECT_EQ(w.entities().alive_count(), 1u);
}

TEST(Entities, CreateAndDeleteInOneTick) {
  World w;
  w.register_component<Label>();
  const Entity e = w.create_entity();
  w.insert(e, Label{"x"});
  w.delete_entity(e);
  w.delete_entity(e);  // twice is harmless
  EXPECT_TRUE(w.is_dying(e));
  w.maintain();
  EXPECT_FALSE(w.is_dying(e));
  EXPECT_FALSE(w.is_alive(e));
  EXPECT_EQ(w.read<Label>().size(), 0u);
  EXPECT_EQ(w.entities().alive_count(), 0u);
  const Entity again = w.create_entity();
  EXPECT_EQ(again.index, e.index);
  // Two delete calls still make one death: the generation moves by one, not two.
  EXPECT_EQ(again.generation, e.generation + 1);
}

TEST(Entities, HandlesThatNeverExistedOrAreNullAreNotAlive) {
  World w;
  const Entity a = w.create_entity();
  w.maintain();
  struct Case {
    Entity e;
  };
  // In order: the null handle, generation zero on a used index, a generation not issued yet, an
  // index just past the sole entity, and the highest index allowed. The last two must be answered
  // without reaching beyond what the world has stored.
  const Case cases[] = {{Entity{}}, {Entity{a.index, 0}}, {Entity{a.index, a.generation + 1}},
                        {Entity{a.index + 1, 1}}, {Entity{kMaxEntityIndex, 1}}};
  for (const Case& c : cases) EXPECT_FALSE(w.is_alive(c.e)) << debug_string(c.e);
  EXPECT_EQ(w.entities().at(a.index + 1), Entity{});
}

TEST(Entities, GenerationWrapsToOneNeverZero) {
  struct Case {
    std::int32_t from, to;
  };
  // 0x7FFFFFFF is the largest 32-bit signed value, so adding one would overflow; it goes to 1
  // instead. A negative input such as -5 also comes back to 1, which keeps zero for handles that
  // never name a live entity.
  const Case cases[] = {{1, 2}, {0x7FFFFFFE, 0x7FFFFFFF}, {0x7FFFFFFF, 1}, {0, 1}, {-5, 1}};
  for (const Case& c : cases) EXPECT_EQ(next_generation(c.from), c.to) << c.from;
}

TEST(Entities, ManyReusesKeepGenerationsDistinctPerIndex) {
  World w;
  std::set<std::int32_t> seen;
  Entity e = w.create_entity();
  for (int round = 0; round < 50; ++round) {
    // The second member is false if the set already held this generation, so a repeat in any of
    // the 50 rounds fails.
    EXPECT_TRUE(seen.insert(e.generation).second);
    w.delete_entity(e);
    w.maintain();
    const Entity n = w.create_entity();
    // The distinctness check means something only while the same index comes back each round, so
    // the test stops if it does not.
    ASSERT_EQ(n.index, e.index);
    e = n;
  }
}

TEST(Entities, ParallelCreationHandsOutDistinctLiveEntities) {
  World w;
  // Some free indices to reuse, the rest fresh.
  std::vector<Entity> old;
  // 300 freed indices against 4000 creations make the threads draw on reused indices as well as
  // new ones.
  for (int i = 0; i < 300; ++i) old.push_back(w.create_entity());
  w.maintain();
  for (const Entity& e : old) w.delete_entity(e);
  w.maintain();

  constexpr int kThreads = 4, kEach = 1000;
  std::vector<std::vector<Entity>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const Entity e = w.create_entity();
        // Each thread appends to its own vector, and the outer vector was sized before the threads
        // started, so no lock is needed.
        made[t].push_back(e);
        if (!w.is_alive(e)) ADD_FAILURE() << "not alive right after creation";
        // Marks positions 0, 3, 6 and so on up to 999, which is 334 per thread. 666 per thread
        // survive, 2664 in all.
        if (i % 3 == 0) w.delete_entity(e);
      }
    });
  for (auto& th : threads) th.join();

  std::set<std::uint32_t> indices;
  for (const auto& v : made)
    for (const Entity& e : v) EXPECT_TRUE(indices.insert(e.index).second) << "index handed out twice";
  for (const Entity& e : old) EXPECT_FALSE(w.is_alive(e));
  w.maintain();
  std::size_t alive = 0;
  for (const auto& v : made)
    for (std::size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(w.is_alive(v[i]), i % 3 != 0);
      alive += w.is_alive(v[i]);
    }
  EXPECT_EQ(w.entities().alive_count(), alive);
  // The count and the mask are separate answers about the same entities and must agree after
  // maintain.
  EXPECT_EQ(w.entities().mask().count(), alive);
}

TEST(Entities, DebugFormShowsIndexAndGeneration) {
  EXPECT_EQ(fmt::format("{}", Entity{12, 3}), "Entity(12, Generation(3))");
  EXPECT_EQ(fmt::format("[{}]", Entity{0, 1}), "[Entity(0, Generation(1))]");
  EXPECT_EQ(debug_string(Entity{12, 3}), "Entity(12, Generation(3))");
}

}  // namespace
}  // namespace velmoran::ecs
