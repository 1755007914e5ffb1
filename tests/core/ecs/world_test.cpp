/*
 * Checks the parts of World beyond entities and joins: resources held one per type, the queue of
 * deferred updates, the maintain step and the numbering of types. Updates are pushed to the lazy
 * queue at any time, also from several threads or from a running update, and wait there until
 * maintain. Maintain applies pending deaths first, then runs the queue until it is empty, so
 * updates see deleted entities as dead. It also drops component events that every reader has read.
 * The last test lets threads race to the first use of the same types and expects one number per
 * type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/ecs/world.h"
#include "test_components.h"

namespace velmoran::ecs {
namespace {

using test::Label;
using test::Position;

struct Score {
  int points = 0;
};
// Cannot be copied, so the resource calls used on it compile only if they move the value in and
// out.
struct OnlyMovable {
  std::unique_ptr<int> value;
};

TEST(Resources, InsertFetchReplaceRemove) {
  World w;
  EXPECT_FALSE(w.has_resource<Score>());
  // An absent resource can be asked for in two ways: try_fetch answers with null, while fetch and
  // fetch_mut throw.
  EXPECT_EQ(w.try_fetch<Score>(), nullptr);
  EXPECT_THROW(w.fetch<Score>(), std::logic_error);
  EXPECT_THROW(w.fetch_mut<Score>(), std::logic_error);

  w.insert_resource(Score{3});
  EXPECT_EQ(w.fetch<Score>().points, 3);
  w.fetch_mut<Score>().points += 4;
  EXPECT_EQ(w.try_fetch<Score>()->points, 7);
  w.insert_resource(Score{1});  // replaces
  EXPECT_EQ(w.fetch<Score>().points, 1);

  w.insert_resource(OnlyMovable{std::make_unique<int>(5)});
  EXPECT_EQ(*w.fetch<OnlyMovable>().value, 5);
  std::optional<OnlyMovable> taken = w.remove_resource<OnlyMovable>();
  ASSERT_TRUE(taken.has_value());
  // The removed resource now belongs to the caller, and the world no longer has it.
  EXPECT_EQ(*taken->value, 5);
  EXPECT_FALSE(w.has_resource<OnlyMovable>());
  EXPECT_FALSE(w.remove_resource<OnlyMovable>().has_value());
  EXPECT_TRUE(w.has_resource<Score>());
}

TEST(LazyUpdate, RunsOldestFirstIncludingUpdatesPushedWhileRunning) {
  World w;
  std::vector<std::string> log;
  w.lazy().exec([&](World& world) {
    log.push_back("a");
    // An update pushed by a running one goes to the back of the queue. From a, b, c, running a
    // adds a1 behind c, b adds b1 behind that, and a1 adds a1x last.
    world.lazy().exec([&](World& inner) {
      log.push_back("a1");
      inner.lazy().exec([&](World&) { log.push_back("a1x"); });
    });
  });
  w.lazy().exec([&](World& world) {
    log.push_back("b");
    world.lazy().exec([&](World&) { log.push_back("b1"); });
  });
  w.lazy().exec([&](World&) { log.push_back("c"); });
  // Only the three outer updates are queued so far; the inner ones are pushed when those run.
  EXPECT_EQ(w.lazy().size(), 3u);
  w.maintain();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "a1", "b1", "a1x"}));
  EXPECT_TRUE(w.lazy().empty());
  // Each update runs once, so a second maintain leaves the log at six entries.
  w.maintain();
  EXPECT_EQ(log.size(), 6u);
}

TEST(LazyUpdate, InsertsRemovesAndDeletesApplyAtMaintainAndSkipDeadEntities) {
  World w;
  w.register_component<Label>();
  const Entity keep = w.create_entity(), gone = w.create_entity(), victim = w.create_entity();
  w.insert(victim, Label{"v"});
  w.lazy().insert(keep, Label{"kept"});
  w.lazy().insert(gone, Label{"never"});
  w.lazy().remove<Label>(victim);
  w.delete_entity(gone);  // dies before the queue runs
  EXPECT_EQ(w.get<Label>(keep), nullptr);  // nothing applied before maintain
  EXPECT_NE(w.get<Label>(victim), nullptr);

  w.maintain();
  ASSERT_NE(w.get<Label>(keep), nullptr);
  EXPECT_EQ(w.get<Label>(keep)->text, "kept");
  EXPECT_EQ(w.get<Label>(victim), nullptr);
  EXPECT_FALSE(w.is_alive(gone));
  // Only the label of keep is left: the one on victim was removed, and the insert for gone was
  // dropped because its entity had died.
  EXPECT_EQ(w.read<Label>().size(), 1u);

  // A deferred deletion takes effect within the same maintenance.
  w.lazy().destroy(keep);
  // The destroy request is itself in the queue, which runs after the first deaths are applied.
  // Deaths that the queue causes therefore have to be applied again before maintain returns.
  w.maintain();
  EXPECT_FALSE(w.is_alive(keep));
  EXPECT_EQ(w.read<Label>().size(), 0u);
}

TEST(LazyUpdate, CreateNowComponentsLaterIsSeenByLaterUpdates) {
  World w;
  w.register_component<Position>();
  const Entity e = w.create_entity();
  w.lazy().insert(e, Position{4, 5});
  bool found = false;
  // This update was pushed after the insert and runs after it, so it must already find the
  // position.
  w.lazy().exec([&](World& world) { found = world.get<Position>(e) != nullptr; });
  w.maintain();
  EXPECT_TRUE(found);
}

TEST(LazyUpdate, PushesFromManyThreadsAllRun) {
  World w;
  // A plain int is enough, because the threads only push. The updates run inside maintain, after
  // all threads have been joined.
  int ran = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) w.lazy().exec([&](World&) { ++ran; });
    });
  for (auto& th : threads) th.join();
  w.maintain();
  EXPECT_EQ(ran, 2000);
}

TEST(Maintain, DeathsBeforeDeferredUpdatesWhichSeeThemDead) {
  World w;
  w.register_component<Position>();
  const Entity e = w.create_entity();
  w.insert(e, Position{});
  w.maintain();
  w.delete_entity(e);
  // Starts as true so that the test also fails if the update never runs.
  bool alive_in_update = true;
  w.lazy().exec([&](World& world) { alive_in_update = world.is_alive(e); });
  w.maintain();
  EXPECT_FALSE(alive_in_update);
}

// An untracked kind of the other storage form.
struct Heading {
  static constexpr auto ecs_storage = StorageKind::sparse;
  float angle = 0;
};

TEST(Maintain, DropsWhatEveryReaderReadOfEachTrackedStorage) {
  World w;
  // Untracked storages before and between the tracked ones, so that skipping
  // them does not skip their neighbours.
  w.register_component<test::Velocity>();
  auto& positions = w.register_component<Position>();
  auto& labels = w.register_component<Label>();
  w.register_component<Heading>();
  auto& frozen = w.register_component<test::Frozen>();
  ReaderId position_reader = positions.register_reader();
  ReaderId label_reader = labels.register_reader();
  ReaderId frozen_reader = frozen.register_reader();
  const Entity e = w.create_entity();
  positions.insert(e, Position{});
  labels.insert(e, Label{"a"});
  frozen.insert(e, test::Frozen{});
  positions.read_events(position_reader);
  frozen.read_events(frozen_reader);
  // No trim is called here: maintain alone has to drop the events that were read, in every tracked
  // storage.
  w.maintain();
  EXPECT_EQ(positions.channel().stored(), 0u);
  EXPECT_EQ(frozen.channel().stored(), 0u);
  // Not read yet: kept for its reader.
  EXPECT_EQ(labels.channel().stored(), 1u);
  labels.read_events(label_reader);
  w.maintain();
  EXPECT_EQ(labels.channel().stored(), 0u);
}

// Fresh types, numbered at their first use in the test below.
template <int N>
struct Numbered {};

// The braces evaluate the calls from left to right, so entry i is the number of Numbered<i> and
// the results of two calls can be compared directly.
template <int... N>
std::vector<std::uint32_t> indices_of(std::integer_sequence<int, N...>) {
  return {type_index<Numbered<N>>()...};
}

TEST(TypeIndex, EachTypeGetsOneNumberEvenWhenThreadsRaceToItsFirstUse) {
  constexpr int kThreads = 8;
  using Types = std::make_integer_sequence<int, 64>;
  std::vector<std::vector<std::uint32_t>> seen(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread reports in and then spins until all eight have done so, which makes their
      // first uses of the types overlap as much as possible.
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      // Every thread writes only its own entry of a vector sized beforehand, so the results need
      // no lock.
      seen[static_cast<std::size_t>(t)] = indices_of(Types{});
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[static_cast<std::size_t>(t)], seen[0]);
  std::vector<std::uint32_t> sorted = seen[0];
  std::sort(sorted.begin(), sorted.end());
  // After sorting, equal numbers would stand side by side, so finding no such pair proves all 64
  // distinct.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "two types share a number";
  // The last entry is the largest, so this bounds them all. Nothing is assumed about the smallest,
  // as other types in the process may have been numbered earlier.
  EXPECT_LT(sorted.back(), kTypeIndexLimit);
  // Later uses give the numbers of the first.
  EXPECT_EQ(indices_of(Types{}), seen[0]);
}

}  // namespace
}  // namespace velmoran::ecs
