// One tick of the lying-item systems on one core: 20,000 items already lying
// (20 kinds, 1,000 each: above the soft limit, below the hard one) and 200
// stacks dropped this tick at scattered spots. Measured: drop_system
// (grouping, normalising, building and queueing the 200 new items) followed
// by drop_limit over every item. Writing the events, and taking the new items
// out of the world again so that every tick starts from 20,000, happen
// outside the timed region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/items.h"
#include "modules/drop/systems/drop_limit.h"
#include "modules/drop/systems/drop_system.h"
#include "modules/inventory/item_stack.h"

namespace {

using namespace velmoran;
using modules::drop::DropComponent;
using modules::drop::DropEvent;
namespace inventory = modules::inventory;

constexpr int kLyingItems = 20000;
constexpr int kKinds = 20;
constexpr int kDropsPerTick = 200;
constexpr float kMapSide = 1000.0f;

inventory::ItemType kind_at(int i) { return static_cast<inventory::ItemType>(100 + i % kKinds); }

inventory::ItemStack stack_of(inventory::ItemType kind, std::uint64_t count) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 50;
  return inventory::make_item_stack(info, count);
}

struct DropWorld {
  ecs::World world;
  modules::drop::DropSystem drops;
  modules::drop::DropLimitSystem limits{modules::drop::DropLimits{800, 1500, 2.0f}};
  std::vector<DropEvent> events;

  DropWorld() {
    entities::register_bundle_components<entities::ItemBundle>(world);
    entities::register_bundle_components<entities::ItemPlatformBundle>(world);
    world.insert_resource(core::gameworld::Time{0.05, 1000.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(Config::from_json_text(R"({"entities": {"item": {"lifetime": 300}}})").value());
    world.insert_resource(ecs::EventChannel<DropEvent>{});
    world.insert_resource(ecs::EventChannel<modules::drop::DropFromEntityEvent>{});
    world.insert_resource(modules::drop::DropRateManager{});

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> anywhere(0.0f, kMapSide);
    for (int i = 0; i < kLyingItems; ++i) {
      entities::ItemBundle bundle = entities::build_item(entities::kItemSettingsPrefix, world.fetch<Config>());
      std::get<TransformComponent>(bundle).position.value = {anywhere(rng), anywhere(rng)};
      auto& drop = std::get<modules::drop::DropComponent>(bundle);
      drop.item_type.value = kind_at(i);
      drop.item_count.value = 1;
      // Outlives any run: the limits never run out of work.
      std::get<modules::environment::LifetimeComponent>(bundle).lifetime = 1e9;
      entities::spawn_item(world, std::move(bundle));
    }
    for (int i = 0; i < kDropsPerTick; ++i) {
      events.push_back(DropEvent{stack_of(kind_at(i * 7), 3), {}, {anywhere(rng), anywhere(rng)}, {1.0f, 0.0f}});
    }
    drops.run(world);  // registers its readers
    world.maintain();
  }

  void write_events() {
    auto& channel = world.fetch_mut<ecs::EventChannel<DropEvent>>();
    for (const DropEvent& event : events) channel.write(event);
  }

  // Creates the queued items, then takes them out again.
  void settle() {
    world.maintain();
    const auto& lying = world.read<DropComponent>();
    ecs::join(world.entities(), lying).each([&](ecs::Entity e, const DropComponent& drop) {
      if (drop.drop_time == 1000.0) world.delete_entity(e);
    });
    world.maintain();
  }
};

void BM_DropAndLimitTick(benchmark::State& state) {
  DropWorld w;
  for (auto _ : state) {
    state.PauseTiming();
    w.write_events();
    state.ResumeTiming();
    w.drops.run(w.world);
    w.limits.run(w.world);
    state.PauseTiming();
    w.settle();
    state.ResumeTiming();
  }
  state.counters["lying"] = static_cast<double>(w.world.read<DropComponent>().size());
}
BENCHMARK(BM_DropAndLimitTick)->Unit(benchmark::kMicrosecond);

}  // namespace
