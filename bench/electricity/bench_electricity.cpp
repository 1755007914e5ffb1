// The electricity network on one core: 10,000 parts in 500 networks of 20,
// one part to a cell along a row of 20 cells, one cell left empty between
// networks, on a grid of 462 x 46 cells (591 x 59 world units). Each network
// has one battery that gives enough for its consumers.
//
// BM_ElectricityFirstJoin: a fresh step files every part and joins every
// network, all parts new (flagged changed, each announced).
// BM_ElectricityOneSwitch: the update after one part in the middle of a
// network is switched (by turns off, splitting its network, and on, joining
// it again), as the switch interaction does it.
// BM_ElectricityNoChange: an update with nothing to do.
// Flagging parts and reading the announcements happen outside the timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/ecs/system.h"
#include "modules/electricity/grid.h"
#include "modules/electricity/systems/electricity.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules::electricity;

constexpr int kNetworks = 500;
constexpr int kCellsPerNetwork = 20;
constexpr int kNetworksPerRow = 22;
constexpr std::size_t kColumns = kNetworksPerRow * (kCellsPerNetwork + 1);
constexpr std::size_t kRows = 2 * ((kNetworks + kNetworksPerRow - 1) / kNetworksPerRow);

struct ElectricityBench {
  ecs::World world;
  ecs::ReaderId announcements;
  std::vector<ecs::Entity> parts;
  std::uint64_t announced = 0;

  ElectricityBench() {
    ecs::ensure_access<ElectricitySystem>(world);
    world.insert_resource(ElectricityTileGrid::create(kColumns, kRows).value());
    world.fetch_mut<core::gameworld::Time>().delta = 0.05;
    announcements = world.fetch_mut<ecs::EventChannel<ElectricalPowerChangedEvent>>().register_reader();
    for (int n = 0; n < kNetworks; ++n) {
      const int first_column = (n % kNetworksPerRow) * (kCellsPerNetwork + 1);
      const int row = 2 * (n / kNetworksPerRow);
      for (int c = 0; c < kCellsPerNetwork; ++c) {
        const ecs::Entity e = world.create_entity();
        world.insert(e, TransformComponent({(static_cast<float>(first_column + c) + 0.5f) * kElectricityCellSize,
                                            (static_cast<float>(row) + 0.5f) * kElectricityCellSize},
                                           0.0f));
        ElectricalComponent part;
        if (c == 0) {
          part.produce_power = 100;
        } else {
          part.consume_power = 5;
        }
        world.insert(e, part);
        parts.push_back(e);
      }
    }
    world.maintain();
  }

  void mark_all_new() {
    // Unseen by the step's change reader: a fresh step files every part anyway.
    auto& storage = world.write<ElectricalComponent>();
    storage.set_emit_modified(false);
    for (ecs::Entity e : parts) {
      auto* part = world.get_mut<ElectricalComponent>(e);
      part->state_changed = true;
      part->energized.value = false;
    }
    storage.set_emit_modified(true);
  }

  void read_announcements() {
    announced += world.fetch<ecs::EventChannel<ElectricalPowerChangedEvent>>().read(announcements).size();
  }
};

void BM_ElectricityFirstJoin(benchmark::State& state) {
  ElectricityBench bench;
  std::size_t networks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.mark_all_new();
    bench.world.insert_resource(ElectricityTileGrid::create(kColumns, kRows).value());
    ElectricitySystem electricity;
    electricity.setup(bench.world);
    state.ResumeTiming();
    electricity.run(bench.world);
    state.PauseTiming();
    networks = electricity.network_count();
    electricity.dispose(bench.world);
    bench.read_announcements();
    state.ResumeTiming();
  }
  state.counters["parts"] = static_cast<double>(bench.parts.size());
  state.counters["networks"] = static_cast<double>(networks);
  state.counters["announced/join"] =
      benchmark::Counter(static_cast<double>(bench.announced), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ElectricityFirstJoin)->Unit(benchmark::kMicrosecond);

void BM_ElectricityOneSwitch(benchmark::State& state) {
  ElectricityBench bench;
  ElectricitySystem electricity;
  electricity.setup(bench.world);
  electricity.run(bench.world);
  bench.read_announcements();
  bench.announced = 0;
  std::uint64_t flips = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The part in a network's eleventh cell: off splits the row, on joins it.
    const std::size_t network = (flips / 2 * 37) % kNetworks;
    const ecs::Entity lever = bench.parts[network * kCellsPerNetwork + 10];
    auto* part = bench.world.get_mut<ElectricalComponent>(lever);
    part->enabled.set(!part->enabled.value);
    part->state_changed = true;
    ++flips;
    state.ResumeTiming();
    electricity.run(bench.world);
    state.PauseTiming();
    bench.read_announcements();
    state.ResumeTiming();
  }
  state.counters["networks"] = static_cast<double>(electricity.network_count());
  state.counters["announced/update"] =
      benchmark::Counter(static_cast<double>(bench.announced), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ElectricityOneSwitch)->Unit(benchmark::kMicrosecond);

void BM_ElectricityNoChange(benchmark::State& state) {
  ElectricityBench bench;
  ElectricitySystem electricity;
  electricity.setup(bench.world);
  electricity.run(bench.world);
  for (auto _ : state) electricity.run(bench.world);
  state.counters["networks"] = static_cast<double>(electricity.network_count());
}
BENCHMARK(BM_ElectricityNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace
