#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/ecs/dispatcher.h"
#include "test_components.h"

namespace velmoran::ecs {
namespace {

using test::Label;
using test::Position;
using test::Velocity;

struct ResA {
  int v = 0;
};
struct ResB {
  int v = 0;
};
struct NoDefault {
  explicit NoDefault(int) {}
};

// A system whose name and declared access are type parameters; it appends its
// name to a shared log so the tests can see the order of runs.
struct RunLog {
  std::vector<std::string> order;
};

template <const char* Name, class R, class W>
struct Probe {
  static constexpr std::string_view name = Name;
  using Reads = R;
  using Writes = W;
  RunLog* log;
  void run(World&) { log->order.emplace_back(name); }
};

std::vector<std::vector<std::vector<std::string>>> layout(const Dispatcher& d) {
  std::vector<std::vector<std::vector<std::string>>> out;
  for (const auto& stage : d.stages()) {
    auto& s = out.emplace_back();
    for (const auto& group : stage) {
      auto& g = s.emplace_back();
      for (std::size_t i : group) g.emplace_back(d.system_name(i));
    }
  }
  return out;
}

constexpr char kA[] = "a", kB[] = "b", kC[] = "c", kD[] = "d", kE[] = "e", kF[] = "f";

TEST(Dispatcher, StagesFollowDeclaredAccessAndDependencies) {
  RunLog log;
  DispatcherBuilder b;
  b.add(Probe<kA, Types<Position>, Types<ResA>>{&log});       // writes ResA
  b.add(Probe<kB, Types<Velocity>, Types<Label>>{&log});      // independent of a
  b.add(Probe<kC, Types<ResA>, Types<>>{&log});               // reads what a writes: after a, in a's group
  b.add(Probe<kD, Types<>, Types<Position>>{&log});           // writes what a reads: after a
  b.add(Probe<kE, Types<Label>, Types<ResB>>{&log}, {"a"});   // reads what b writes, depends on a
  b.add(Probe<kF, Types<Position>, Types<>>{&log}, {});       // reads what d writes
  Dispatcher d = b.build(2);

  using L = std::vector<std::vector<std::vector<std::string>>>;
  EXPECT_EQ(layout(d), (L{{{"a", "c", "d", "f"}, {"b"}}, {{"e"}}}));
}

TEST(Dispatcher, ConflictingWritersNeverShareAStageUnlessChainedInOneGroup) {
  // Four systems writing the same resource with unrelated readers around them.
  RunLog log;
  DispatcherBuilder b;
  b.add(Probe<kA, Types<>, Types<ResA>>{&log});
  b.add(Probe<kB, Types<ResB>, Types<>>{&log});
  b.add(Probe<kC, Types<>, Types<ResB>>{&log});
  b.add(Probe<kD, Types<>, Types<ResA>>{&log});
  b.add(Probe<kE, Types<ResA, ResB>, Types<>>{&log});
  Dispatcher d = b.build(2);
  // e must follow d (group of a) and c (group of b): two groups, so a new stage.
  using L = std::vector<std::vector<std::vector<std::string>>>;
  EXPECT_EQ(layout(d), (L{{{"a", "d"}, {"b", "c"}}, {{"e"}}}));

  // Whatever the layout, no two conflicting systems are in different groups of one stage.
  for (const auto& stage : d.stages())
    for (std::size_t g1 = 0; g1 < stage.size(); ++g1)
      for (std::size_t g2 = g1 + 1; g2 < stage.size(); ++g2)
        for (std::size_t x : stage[g1])
          for (std::size_t y : stage[g2])
            EXPECT_FALSE(d.system(x).access().conflicts_with(d.system(y).access()))
                << d.system_name(x) << " / " << d.system_name(y);

  d.run_sequential(*std::make_unique<World>());
  EXPECT_EQ(log.order, (std::vector<std::string>{"a", "d", "b", "c", "e"}));
}

TEST(Dispatcher, RegistrationErrors) {
  RunLog log;
  DispatcherBuilder b;
  b.add(Probe<kA, Types<>, Types<>>{&log});
  EXPECT_THROW(b.add(Probe<kA, Types<>, Types<>>{&log}), std::logic_error);
  EXPECT_THROW(b.add(Probe<kB, Types<>, Types<>>{&log}, {"zzz"}), std::logic_error);
  EXPECT_THROW(b.add(Probe<kC, Types<>, Types<>>{&log}, {"c"}), std::logic_error);  // itself: not registered yet
}

struct WithSetup {
  static constexpr std::string_view name = "with_setup";
  using Reads = Types<Position, ResA>;
  using Writes = Types<Label>;
  ReaderId reader;
  void setup(World& w) { reader = w.write<Label>().register_reader(); }
  void run(World&) {}
};
struct NeedsMissing {
  static constexpr std::string_view name = "needs_missing";
  using Reads = Types<NoDefault>;
  void run(World&) {}
};

TEST(Dispatcher, SetupRegistersStoragesInsertsDefaultResourcesAndRunsSetupInOrder) {
  World w;
  w.insert_resource(ResA{42});
  DispatcherBuilder b;
  b.add(WithSetup{});
  Dispatcher d = b.build(1);
  d.setup(w);
  EXPECT_TRUE(w.has_storage<Position>());
  EXPECT_TRUE(w.has_storage<Label>());
  EXPECT_EQ(w.fetch<ResA>().v, 42);  // present: kept
  ASSERT_NE(d.get<WithSetup>(), nullptr);
  EXPECT_TRUE(d.get<WithSetup>()->reader.valid());

  DispatcherBuilder b2;
  b2.add(NeedsMissing{});
  Dispatcher d2 = b2.build(1);
  World w2;
  EXPECT_THROW(d2.setup(w2), std::logic_error);
}

// A system that waits on a tracked kind and an event channel runs only in a
// tick where one of them holds something; otherwise the skip hook is called
// with its position, and a system without the list runs every tick.
struct Ping {
  int n = 0;
};
struct Runs {
  int waiter = 0;
  int always = 0;
  std::vector<std::size_t> skipped;
};
struct Waiter {
  static constexpr std::string_view name = "waiter";
  using Reads = Types<Position, EventChannel<Ping>>;
  using Writes = Types<Runs>;
  using RunsIfAny = Types<Position, EventChannel<Ping>>;
  ReaderId changes, pings;
  void setup(World& w) {
    changes = w.write<Position>().register_reader();
    pings = w.fetch_mut<EventChannel<Ping>>().register_reader();
  }
  void run(World& w) {
    (void)w.read<Position>().channel().read(changes);
    (void)w.fetch<EventChannel<Ping>>().read(pings);
    ++w.fetch_mut<Runs>().waiter;
  }
};
struct Always {
  static constexpr std::string_view name = "always";
  using Writes = Types<Runs>;
  void run(World& w) { ++w.fetch_mut<Runs>().always; }
};

TEST(Dispatcher, ASystemWaitingOnEmptyInputsIsPassedOver) {
  const struct {
    std::string what;
    void (*before)(World&, Entity kept);  // changes the world before the tick
    bool runs;
    bool runs_next;  // in the tick after, with nothing new
  } cases[] = {
      {"nothing held", [](World&, Entity) {}, false, false},
      {"a component", [](World& w, Entity e) { w.insert(e, Position{1, 2}); }, true, true},
      {"only a removal event, the storage empty",
       [](World& w, Entity e) {
         w.insert(e, Position{1, 2});
         (void)w.remove<Position>(e);
       },
       true, false},
      {"an event on the channel", [](World& w, Entity) { w.fetch_mut<EventChannel<Ping>>().write(Ping{1}); }, true,
       false},
      {"an event on a channel put in after set-up",
       [](World& w, Entity) {
         EventChannel<Ping> fresh;
         ReaderId r = fresh.register_reader();
         (void)r;
         fresh.write(Ping{2});
         w.insert_resource(std::move(fresh));
       },
       true, false},
      {"a component of a kind it does not wait on", [](World& w, Entity e) { w.insert(e, Velocity{1, 1}); }, false,
       false},
  };
  for (const auto& c : cases) {
    for (const bool parallel : {false, true}) {
      SCOPED_TRACE(c.what + (parallel ? " (parallel)" : ""));
      World w;
      w.register_component<Velocity>();
      DispatcherBuilder b;
      b.add(Always{});
      b.add(Waiter{});
      Dispatcher d = b.build(2);
      d.on_skip([](std::size_t position, World& world) { world.fetch_mut<Runs>().skipped.push_back(position); });
      d.setup(w);
      const Entity e = w.create_entity();
      d.run(w, parallel);  // set-up's reader positions and the entity settle
      w.maintain();
      w.fetch_mut<Runs>() = Runs{};
      c.before(w, e);
      d.run(w, parallel);
      const Runs& runs = w.fetch<Runs>();
      EXPECT_EQ(runs.always, 1);
      EXPECT_EQ(runs.waiter, c.runs ? 1 : 0);
      EXPECT_EQ(runs.skipped, c.runs ? std::vector<std::size_t>{} : std::vector<std::size_t>{d.find("waiter")});
      // Events it has read, still held by the channel, do not make it run.
      w.maintain();
      d.run(w, parallel);
      EXPECT_EQ(w.fetch<Runs>().waiter, (c.runs ? 1 : 0) + (c.runs_next ? 1 : 0));
    }
  }
}

// The dispatcher remembers a kind it found empty (its occupancy byte) and
// reads that kind's storage again only after an insert. The insert may come
// from anywhere: from outside the tick, from the deferred updates of the
// world's maintenance, or from the system just before the waiter in the
// same tick, after the dispatcher has looked at the waiter's inputs ahead.
struct InsertNow {
  Entity entity;
  bool yes = false;
};
struct Inserter {
  static constexpr std::string_view name = "inserter";
  using Writes = Types<Position, InsertNow>;
  void run(World& w) {
    InsertNow& now = w.fetch_mut<InsertNow>();
    if (now.yes) w.insert(now.entity, Position{3, 4});
    now.yes = false;
  }
};

TEST(Dispatcher, AKindFoundEmptyIsLookedAtAgainAfterAnInsert) {
  const struct {
    std::string what;
    void (*before)(World&, Entity e);
  } cases[] = {
      {"inserted between ticks", [](World& w, Entity e) { w.insert(e, Position{1, 2}); }},
      {"inserted by the world's deferred updates",
       [](World& w, Entity e) {
         w.lazy().insert(e, Position{1, 2});
         w.maintain();
       }},
      {"inserted by the system before it, in the tick",
       [](World& w, Entity e) { w.fetch_mut<InsertNow>() = InsertNow{e, true}; }},
  };
  for (const auto& c : cases) {
    for (const bool parallel : {false, true}) {
      SCOPED_TRACE(c.what + (parallel ? " (parallel)" : ""));
      World w;
      DispatcherBuilder b;
      b.add(Inserter{});
      b.add(Waiter{}, {"inserter"});
      Dispatcher d = b.build(2);
      d.setup(w);
      const Entity e = w.create_entity();
      for (int tick = 0; tick < 3; ++tick) {  // found empty, and again with its byte cleared
        d.run(w, parallel);
        w.maintain();
      }
      ASSERT_EQ(w.fetch<Runs>().waiter, 0);
      c.before(w, e);
      d.run(w, parallel);
      EXPECT_EQ(w.fetch<Runs>().waiter, 1);
      // Emptied again (removed, and the removal read): passed over once more.
      (void)w.remove<Position>(e);
      d.run(w, parallel);
      w.maintain();
      d.run(w, parallel);
      EXPECT_EQ(w.fetch<Runs>().waiter, 2);
      d.run(w, parallel);
      EXPECT_EQ(w.fetch<Runs>().waiter, 2);
    }
  }
}

// Parallel and sequential runs give the same world: systems in separate groups
// work on separate storages, chained systems see each other's writes in order.
struct Counter {
  static constexpr auto ecs_storage = StorageKind::dense;
  long value = 0;
};
struct Other {
  static constexpr auto ecs_storage = StorageKind::sparse;
  long value = 0;
};
struct Total {
  unsigned long sum = 0;
};
struct AddOne {
  static constexpr std::string_view name = "add_one";
  using Writes = Types<Counter>;
  void run(World& w) {
    join(w.write<Counter>()).each([](Counter& c) { c.value += 1; });
  }
};
struct Double {
  static constexpr std::string_view name = "double";
  using Writes = Types<Counter>;
  void run(World& w) {
    join(w.write<Counter>()).each([](Counter& c) { c.value *= 2; });
  }
};
struct Spin {
  static constexpr std::string_view name = "spin";
  using Writes = Types<Other>;
  void run(World& w) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    join(w.write<Other>()).each([](Other& o) { o.value = o.value * 3 + 1; });
  }
};
struct Sum {
  static constexpr std::string_view name = "sum";
  using Reads = Types<Counter, Other>;
  using Writes = Types<Total>;
  void run(World& w) {
    unsigned long s = 0;
    join(w.read<Counter>(), maybe(w.read<Other>())).each([&](const Counter& c, const Other* o) {
      s = s * 31 + static_cast<unsigned long>(c.value + (o ? o->value : 0));
    });
    w.fetch_mut<Total>().sum += s;
  }
};

unsigned long run_ticks(bool parallel) {
  World w;
  DispatcherBuilder b;
  b.add(AddOne{});
  b.add(Spin{});
  b.add(Double{});
  b.add(Sum{}, {"spin"});
  Dispatcher d = b.build(3);
  d.setup(w);
  EXPECT_EQ(d.stages().size(), 2u);
  for (int i = 0; i < 300; ++i) {
    const Entity e = w.create_entity();
    w.insert(e, Counter{i});
    if (i % 4 == 0) w.insert(e, Other{i});
  }
  for (int tick = 0; tick < 20; ++tick) {
    d.run(w, parallel);
    w.maintain();
  }
  return w.fetch<Total>().sum;
}

TEST(Dispatcher, ParallelRunEqualsSequentialRun) {
  const unsigned long seq = run_ticks(false);
  for (int rep = 0; rep < 5; ++rep) EXPECT_EQ(run_ticks(true), seq);
}

struct P1 {
  static constexpr std::string_view name = "p1";
  using Writes = Types<ResA>;
  std::atomic<int>* running;
  std::atomic<int>* peak;
  void run(World&) {
    const int now = ++*running;
    int p = *peak;
    while (now > p && !peak->compare_exchange_weak(p, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --*running;
  }
};
struct P2 : P1 {
  static constexpr std::string_view name = "p2";
  using Writes = Types<ResB>;
};
struct Boom {
  static constexpr std::string_view name = "boom";
  using Writes = Types<Total>;
  void run(World&) { throw std::runtime_error("boom"); }
};

TEST(Dispatcher, ParallelRunUsesSeveralThreadsAndRethrowsAfterTheStage) {
  std::atomic<int> running{0}, peak{0};
  World w;
  DispatcherBuilder b;
  b.add(P1{&running, &peak});
  b.add(P2{{&running, &peak}});
  b.add(Boom{});
  Dispatcher d = b.build(2);
  d.setup(w);
  ASSERT_EQ(d.stages().size(), 1u);
  EXPECT_THROW(d.run_parallel(w), std::runtime_error);
  EXPECT_EQ(running.load(), 0);  // the other groups finished before the rethrow
  EXPECT_EQ(peak.load(), 2);
}

}  // namespace
}  // namespace velmoran::ecs
