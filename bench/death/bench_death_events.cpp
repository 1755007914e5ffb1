// One run of the death step on one core over 10,000 living entities with
// health and an id, none of them dying: the walk every tick pays.
#include <benchmark/benchmark.h>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/death/systems/death_events.h"

namespace {

using namespace velmoran;
using modules::death::DeathEventSendSystem;

constexpr int kLiving = 10000;

void BM_DeathEventsOverLivingEntities(benchmark::State& state) {
  ecs::World world;
  const ecs::SystemAccess access = ecs::access_of<DeathEventSendSystem>();
  for (const ecs::AccessItem& item : access.reads) item.ensure(world);
  for (const ecs::AccessItem& item : access.writes) item.ensure(world);
  for (int i = 0; i < kLiving; ++i) {
    const ecs::Entity e = world.create_entity();
    modules::health::HealthComponent health;
    health.health.value = 100.0f;
    world.insert(e, health);
    world.insert(e, modules::id::IdComponent{static_cast<std::uint64_t>(i + 1)});
  }
  world.maintain();
  modules::inventory::ItemsDatabase database;
  DeathEventSendSystem system({}, database);
  for (auto _ : state) system.run(world);
}
BENCHMARK(BM_DeathEventsOverLivingEntities)->Unit(benchmark::kMicrosecond);

}  // namespace
