// One tick of the interaction search and input on one core: 1,000 players
// among 20,000 interactables spread over the whole spatial grid (1,000 x
// 1,000 world units). Each player stands within reach of some interactable,
// and one player in ten presses interact each tick. Measured:
// interact_input then interact_search, as the schedule runs them. Refilling
// the presses, emptying the broadcast queue and reading the requests happen
// outside the timed region.
//
// "search allocs/tick" counts the calls of the global operator new made by
// interact_search once warm, "input allocs/request" those of interact_input
// per request it wrote: each passing press queues one RPCPlayerInteract
// record for the viewers, and a message record is one allocation.
//
// The interactables come from a table of kinds, each with its share of the
// 20,000 and the components it needs: a kind whose handler is built is one
// more row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/ecs/world.h"
#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "../damage/counting_new.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kPlayers = 1000;
constexpr int kInteractables = 20000;
constexpr float kWorldSide = 1000.0f;  // the spatial grid's 50 chunks of 20
constexpr float kRadius = 2.5f;        // the bundled interact.search_radius_max
constexpr int kPressEvery = 10;        // one player in ten presses per tick

// One interactable kind of the mix: its share and what it is made of beyond
// an id, a place and its interaction record.
struct KindMix {
  interaction::InteractKind kind;
  int share;  // of every 100 interactables
  void (*complete)(ecs::World& world, ecs::Entity e, std::mt19937& rng);
};

constexpr KindMix kMix[] = {
    {interaction::InteractKind::Door, 100,
     [](ecs::World& world, ecs::Entity e, std::mt19937& rng) {
       interaction::DoorComponent door;
       door.is_opened.value = rng() % 2 == 0;
       world.insert(e, door);
       world.insert(e, physics::new_physics_component());
     }},
};

struct InteractBench {
  ecs::World world;
  interact::InteractInputSystem input{kRadius};
  interact::InteractSearchSystem search{kRadius};
  ecs::ReaderId requests;
  std::vector<ecs::Entity> players;
  std::uint64_t next_id = 1;
  std::uint64_t requests_seen = 0;
  std::uint64_t tick = 0;

  ecs::Entity with_id(ecs::Entity e) {
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
    return e;
  }

  InteractBench() {
    ecs::ensure_access<interact::InteractInputSystem>(world);
    ecs::ensure_access<interact::InteractSearchSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
    requests = world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>().register_reader();

    std::mt19937 rng(42);
    std::uniform_real_distribution<float> anywhere(0.0f, kWorldSide);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> access(0, 2);
    std::vector<Vec2> placed;
    auto& hash = world.fetch_mut<spatial::SpatialHash>();
    for (int i = 0; i < kInteractables; ++i) {
      int pick = percent(rng);
      const KindMix* kind = &kMix[0];
      for (const KindMix& row : kMix) {
        if (pick < row.share) {
          kind = &row;
          break;
        }
        pick -= row.share;
      }
      const Vec2 at{anywhere(rng), anywhere(rng)};
      const ecs::Entity e = with_id(world.create_entity());
      world.insert(e, TransformComponent(at, 0.0f));
      // Mostly open to anyone; some only to the owner or its team.
      const auto mode = static_cast<interaction::InteractAccess>(i % 5 == 0 ? access(rng) : 0);
      world.insert(e, interaction::InteractComponent{1, mode, kind->kind, 0});
      kind->complete(world, e, rng);
      hash.insert(e, at);
      placed.push_back(at);
    }
    std::uniform_int_distribution<std::size_t> any_placed(0, placed.size() - 1);
    std::uniform_real_distribution<float> offset(-1.5f, 1.5f);
    for (int i = 0; i < kPlayers; ++i) {
      const Vec2 near = placed[any_placed(rng)];
      const Vec2 at{near.x + offset(rng), near.y + offset(rng)};
      const ecs::Entity e = with_id(world.create_entity());
      world.insert(e, TransformComponent(at, 0.0f));
      health::HealthComponent hp;
      hp.health.value = 100.0f;
      world.insert(e, hp);
      world.insert(e, interaction::InteractSearchComponent{});
      world.insert(e, network::NetworkComponent{});
      hash.insert(e, at);
      players.push_back(e);
    }
    world.maintain();
  }

  // What the network would have received; what it and the handlers would
  // have taken away.
  void prepare_tick() {
    const auto seen = world.fetch<ecs::EventChannel<interaction::InteractRequestEvent>>().read(requests);
    requests_seen += seen.size();
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    for (std::size_t i = 0; i < players.size(); ++i) {
      auto& received = world.get_mut<network::NetworkComponent>(players[i])->received;
      received.clear();
      if ((i + tick) % kPressEvery == 0) received.push_back(protos::make_message(protos::InputInteract{}));
    }
    ++tick;
  }

  void run_tick() {
    input.run(world);
    search.run(world);
  }
  // As run_tick, counting the allocations of each step.
  void run_tick_counted(std::uint64_t& input_allocations, std::uint64_t& search_allocations) {
    const std::uint64_t start = velmoran::bench::g_allocations.load(std::memory_order_relaxed);
    input.run(world);
    const std::uint64_t between = velmoran::bench::g_allocations.load(std::memory_order_relaxed);
    search.run(world);
    input_allocations += between - start;
    search_allocations += velmoran::bench::g_allocations.load(std::memory_order_relaxed) - between;
  }
};

void BM_InteractTick(benchmark::State& state) {
  InteractBench bench;
  for (int warm = 0; warm < 20; ++warm) {
    bench.prepare_tick();
    bench.run_tick();
  }
  bench.requests_seen = 0;
  std::uint64_t input_allocations = 0;
  std::uint64_t search_allocations = 0;
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.prepare_tick();
    state.ResumeTiming();
    bench.run_tick_counted(input_allocations, search_allocations);
    ++ticks;
  }
  bench.prepare_tick();
  std::uint64_t with_target = 0;
  for (const ecs::Entity player : bench.players) {
    if (bench.world.get<interaction::InteractSearchComponent>(player)->current_target.value) ++with_target;
  }
  state.counters["players"] = kPlayers;
  state.counters["interactables"] = kInteractables;
  state.counters["with target"] = static_cast<double>(with_target);
  state.counters["requests/tick"] = ticks == 0 ? 0.0 : static_cast<double>(bench.requests_seen) / static_cast<double>(ticks);
  state.counters["search allocs/tick"] =
      benchmark::Counter(static_cast<double>(search_allocations), benchmark::Counter::kAvgIterations);
  state.counters["input allocs/request"] =
      bench.requests_seen == 0 ? 0.0 : static_cast<double>(input_allocations) / static_cast<double>(bench.requests_seen);
}
BENCHMARK(BM_InteractTick)->Unit(benchmark::kMicrosecond);

}  // namespace
