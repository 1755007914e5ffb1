// Throughput of the entity-component layer, reported per entity ("per_entity"
// is seconds per processed entity, shown in ns).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ecs/world.h"

namespace {

using namespace velmoran::ecs;

struct Pos {
  static constexpr auto ecs_storage = StorageKind::dense;
  float x, y;
};
struct Vel {
  static constexpr auto ecs_storage = StorageKind::dense;
  float dx, dy;
};
struct Mass {
  static constexpr auto ecs_storage = StorageKind::dense;
  float m;
};
struct RareMass {
  static constexpr auto ecs_storage = StorageKind::sparse;
  float m;
};
struct TrackedPos {
  static constexpr auto ecs_storage = StorageKind::dense;
  static constexpr bool ecs_tracked = true;
  float x, y;
};
struct Tag {
  static constexpr auto ecs_storage = StorageKind::tag;
};
struct Note {
  static constexpr auto ecs_storage = StorageKind::sparse;
  int value;
};

constexpr int kEntities = 100000;

void per_entity(benchmark::State& state, std::int64_t per_iteration) {
  state.SetItemsProcessed(state.iterations() * per_iteration);
  state.counters["per_entity"] = benchmark::Counter(double(state.iterations()) * double(per_iteration),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The floor: the same update over plain arrays.
void BM_PlainLoop(benchmark::State& state) {
  std::vector<Pos> pos(kEntities, Pos{0, 0});
  std::vector<Vel> vel(kEntities, Vel{1, 2});
  std::vector<Mass> mass(kEntities, Mass{0.5f});
  for (auto _ : state) {
    for (int i = 0; i < kEntities; ++i) {
      pos[i].x += vel[i].dx * mass[i].m;
      pos[i].y += vel[i].dy * mass[i].m;
    }
    benchmark::ClobberMemory();
  }
  per_entity(state, kEntities);
}
BENCHMARK(BM_PlainLoop);

struct JoinFixture {
  World w;
  int matched = 0;
  // every: 1 = all entities carry the third component, 10 = one in ten.
  JoinFixture(int every, bool sparse_third) {
    w.register_component<Pos>();
    w.register_component<Vel>();
    w.register_component<Mass>();
    w.register_component<RareMass>();
    for (int i = 0; i < kEntities; ++i) {
      const Entity e = w.create_entity();
      w.insert(e, Pos{0, 0});
      w.insert(e, Vel{1, 2});
      if (i % every == 0) {
        ++matched;
        if (sparse_third)
          w.insert(e, RareMass{0.5f});
        else
          w.insert(e, Mass{0.5f});
      }
    }
    w.maintain();
  }
};

template <class Third>
void join3(World& w) {
  join(w.write<Pos>(), w.read<Vel>(), w.read<Third>()).each([](Pos& p, const Vel& v, const Third& m) {
    p.x += v.dx * m.m;
    p.y += v.dy * m.m;
  });
}

void BM_Join3_AllMatch(benchmark::State& state) {
  JoinFixture f(1, false);
  for (auto _ : state) {
    join3<Mass>(f.w);
    benchmark::ClobberMemory();
  }
  per_entity(state, f.matched);
}
BENCHMARK(BM_Join3_AllMatch);

void BM_Join3_AllMatch_RangeFor(benchmark::State& state) {
  JoinFixture f(1, false);
  for (auto _ : state) {
    for (auto [p, v, m] : join(f.w.write<Pos>(), f.w.read<Vel>(), f.w.read<Mass>())) {
      p.x += v.dx * m.m;
      p.y += v.dy * m.m;
    }
    benchmark::ClobberMemory();
  }
  per_entity(state, f.matched);
}
BENCHMARK(BM_Join3_AllMatch_RangeFor);

void BM_Join3_OneInTen_Dense(benchmark::State& state) {
  JoinFixture f(10, false);
  for (auto _ : state) {
    join3<Mass>(f.w);
    benchmark::ClobberMemory();
  }
  per_entity(state, f.matched);
}
BENCHMARK(BM_Join3_OneInTen_Dense);

void BM_Join3_OneInTen_Sparse(benchmark::State& state) {
  JoinFixture f(10, true);
  for (auto _ : state) {
    join3<RareMass>(f.w);
    benchmark::ClobberMemory();
  }
  per_entity(state, f.matched);
}
BENCHMARK(BM_Join3_OneInTen_Sparse);

void BM_Join3_WithEntitiesMaybeWithout(benchmark::State& state) {
  JoinFixture f(10, true);
  f.w.register_component<Tag>();
  for (std::uint32_t i = 0; i < kEntities; i += 7) f.w.write<Tag>().insert_index(i, Tag{});
  int n = 0;
  for (auto _ : state) {
    n = 0;
    join(f.w.entities(), f.w.write<Pos>(), maybe(f.w.read<RareMass>()), without(f.w.read<Tag>()))
        .each([&](Entity, Pos& p, const RareMass* m) {
          p.x += m ? m->m : 1.0f;
          ++n;
        });
    benchmark::ClobberMemory();
  }
  per_entity(state, n);
}
BENCHMARK(BM_Join3_WithEntitiesMaybeWithout);

void BM_SingleStorage(benchmark::State& state) {
  JoinFixture f(1, false);
  for (auto _ : state) {
    join(f.w.write<Pos>()).each([](Pos& p) { p.x += 1.0f; });
    benchmark::ClobberMemory();
  }
  per_entity(state, kEntities);
}
BENCHMARK(BM_SingleStorage);

// Create, insert a dense and a sparse component, remove one, delete; the
// maintenance that frees the batch is part of the measured work.
void BM_Churn(benchmark::State& state) {
  World w;
  w.register_component<Pos>();
  w.register_component<Note>();
  // Other registered storages the maintenance must clear as well.
  w.register_component<Vel>();
  w.register_component<Mass>();
  constexpr int kBatch = 1000;
  std::vector<Entity> batch(kBatch);
  for (auto _ : state) {
    auto& pos = w.write<Pos>();
    auto& note = w.write<Note>();
    for (int i = 0; i < kBatch; ++i) {
      const Entity e = w.create_entity();
      pos.insert(e, Pos{1, 2});
      note.insert(e, Note{i});
      batch[i] = e;
    }
    for (int i = 0; i < kBatch; ++i) {
      note.remove(batch[i]);
      w.delete_entity(batch[i]);
    }
    w.maintain();
  }
  per_entity(state, kBatch);
}
BENCHMARK(BM_Churn);

// A mutable join over a tracked storage (one "modified" event per entity),
// then a tracker reading the events into a bit set.
void BM_ChangeEvents_WriteAndRead(benchmark::State& state) {
  World w;
  auto& s = w.register_component<TrackedPos>();
  for (int i = 0; i < kEntities; ++i) s.insert(w.create_entity(), TrackedPos{0, 0});
  ReaderId reader = s.register_reader();
  BitSet modified;
  for (auto _ : state) {
    join(s).each([](TrackedPos& p) { p.x += 1.0f; });
    modified.clear();
    for (const ComponentEvent& ev : s.read_events(reader))
      if (ev.kind == ComponentEventKind::modified) modified.add(ev.index);
    benchmark::DoNotOptimize(modified.word_count());
    w.maintain();
  }
  per_entity(state, kEntities);
}
BENCHMARK(BM_ChangeEvents_WriteAndRead);

void BM_ChangeEvents_Read(benchmark::State& state) {
  World w;
  auto& s = w.register_component<TrackedPos>();
  for (int i = 0; i < kEntities; ++i) s.insert(w.create_entity(), TrackedPos{0, 0});
  ReaderId reader = s.register_reader();
  ReaderId writer_side = s.register_reader();
  join(s).each([](TrackedPos&) {});
  BitSet modified;
  for (auto _ : state) {
    state.PauseTiming();
    s.unregister_reader(reader);
    reader = s.register_reader();
    s.read_events(writer_side);
    join(s).each([](TrackedPos&) {});
    state.ResumeTiming();
    modified.clear();
    for (const ComponentEvent& ev : s.read_events(reader))
      if (ev.kind == ComponentEventKind::modified) modified.add(ev.index);
    benchmark::DoNotOptimize(modified.word_count());
  }
  per_entity(state, kEntities);
}
BENCHMARK(BM_ChangeEvents_Read);

void BM_UntrackedVsTrackedMutableJoin_NoReaders(benchmark::State& state) {
  World w;
  auto& s = w.register_component<TrackedPos>();
  for (int i = 0; i < kEntities; ++i) s.insert(w.create_entity(), TrackedPos{0, 0});
  for (auto _ : state) {
    join(s).each([](TrackedPos& p) { p.x += 1.0f; });
    benchmark::ClobberMemory();
  }
  per_entity(state, kEntities);
}
BENCHMARK(BM_UntrackedVsTrackedMutableJoin_NoReaders);

}  // namespace
