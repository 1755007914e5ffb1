// One tick of the damage list on one core: 2,000 damageable entities (200 of
// them players in teams of four, a quarter of the rest owned by a player, a
// few gods) and 10,000 hits, one in ten carrying per-tag factors or a chance
// action. Measured: damage_filter_child, gamemode_damage_filter (standard
// mode), damage_receive and damage_clear_events. Filling the list with the
// tick's hits and emptying what the step queued for the network and the
// native actions happen outside the timed region.
//
// "allocs/tick" counts the calls of the global operator new inside the timed
// region, and "receive allocs/notice" those of damage_receive alone per damage
// notice. Message records come from their own allocator and are not counted;
// what is left are the pending native actions the hits queue (their table is
// emptied every tick here, as the native-action walk would). The filters' and
// the damage step's own working memory is reused once warm.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/damage/systems/damage_clear_events.h"
#include "modules/damage/systems/damage_filter_child.h"
#include "modules/damage/systems/damage_receive.h"
#include "modules/damage/systems/gamemode_damage_filter.h"
#include "utils/random.h"
#include "counting_new.h"


namespace {

using namespace velmoran;
using namespace velmoran::modules;
using damage::DamageEvent;

constexpr int kReceivers = 2000;
constexpr int kPlayers = 200;
constexpr int kTeamSize = 4;
constexpr int kHitsPerTick = 10000;

struct DamageBench {
  ecs::World world;
  damage::DamageChildFilterSystem child_filter;
  damage::GameModeDamageFilterSystem mode_filter;
  damage::DamageReceiveSystem receive;
  damage::DamageClearEventsSystem clear;
  std::vector<ecs::Entity> entities;
  std::vector<DamageEvent> hits;

  DamageBench() {
    ecs::ensure_access<damage::DamageChildFilterSystem>(world);
    ecs::ensure_access<damage::GameModeDamageFilterSystem>(world);
    ecs::ensure_access<damage::DamageReceiveSystem>(world);
    ecs::ensure_access<damage::DamageClearEventsSystem>(world);
    world.register_component<transport::TransportComponent>();
    world.register_component<transport::TransportSeatComponent>();

    std::mt19937 rng(42);
    auto& table = world.fetch_mut<id::EntityTable>();
    auto& teams = world.fetch_mut<teams::TeamManager>();
    auto& tag_table = world.fetch_mut<tags::Tags>();
    for (int i = 0; i < kReceivers; ++i) {
      const ecs::Entity e = world.create_entity();
      entities.push_back(e);
      const std::uint64_t id = 1000 + static_cast<std::uint64_t>(i);
      id::register_in_entity_table(table, id, e);
      world.insert(e, id::IdComponent{id});
      world.insert(e, damage::DamageReceiverComponent{});
      health::HealthComponent hp;
      hp.health.value = 1e30f;  // nobody reaches 0 over a long run
      hp.max_health.value = 1e30f;
      world.insert(e, hp);
      world.insert(e, TransformComponent({static_cast<float>(i % 50), static_cast<float>(i / 50)}, 0.0f));
      world.insert(e, physics::VelocityComponent{});
      const tags::Tag kinds[] = {tags::Tag::Units, tags::Tag::Buildings, tags::Tag::Fireable};
      tag_table.set_entity_tags(e.index, std::span(&kinds[i % 3], 1));
      if (i < kPlayers) {
        const std::uint64_t team = static_cast<std::uint64_t>(i / kTeamSize);
        teams.member_to_team[id] = team;
        teams.members[team].push_back(id);
        experience::ExperienceComponent level;
        level.level.value = 1 + i % 10;
        world.insert(e, level);
        world.insert(e, progression::StatisticsCollectorComponent{});
      } else if (i % 4 == 0) {
        world.insert(e, hierarchy::ChildComponent{entities[static_cast<std::size_t>(i % kPlayers)], {}});
      }
      if (i % 20 == 7) world.insert(e, damage::GodMarkerComponent{});
    }

    std::uniform_int_distribution<int> anyone(0, kReceivers - 1);
    std::uniform_int_distribution<int> player(0, kPlayers - 1);
    for (int h = 0; h < kHitsPerTick; ++h) {
      DamageEvent hit;
      hit.from = entities[static_cast<std::size_t>(h % 3 == 0 ? anyone(rng) : player(rng))];
      hit.to = entities[static_cast<std::size_t>(anyone(rng))];
      hit.damage = 1.0f + static_cast<float>(h % 7);
      hit.push = h % 5 == 0 ? 2.0f : 0.0f;
      hit.item = h % 2 == 0 ? inventory::item::Sword : inventory::kNoItem;
      hit.fire_chance = h % 11 == 0 ? 0.5f : 0.0f;
      if (h % 20 == 0) {
        hit.tag_mul = std::make_unique<tags::TagMultipliers>(tags::TagMultipliers{{tags::Tag::Buildings, 2.0f}});
      } else if (h % 20 == 10) {
        hit.action = std::make_unique<actions::FreeFormChanceAction>();
        hit.action->action = "trap";
        hit.action->chance = 0.5f;
      }
      hits.push_back(std::move(hit));
    }
    world.fetch_mut<core::gameworld::Time>().total = 10.0;
  }

  // What the sources would have appended; what the network and the native
  // actions would have taken away.
  void prepare_tick() {
    auto& events = world.fetch_mut<damage::DamageEvents>().events;
    events.assign(hits.begin(), hits.end());
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
    world.fetch_mut<actions::ActionInvocations>().entities.clear();
    world.fetch_mut<core::gameworld::Time>().total += 0.05;  // 20 ticks a second
  }
};

void BM_DamageTick(benchmark::State& state) {
  velmoran::random::seed_thread_generator(1);
  DamageBench bench;
  for (int warm = 0; warm < 3; ++warm) {
    bench.prepare_tick();
    bench.child_filter.run(bench.world);
    bench.mode_filter.run(bench.world);
    bench.receive.run(bench.world);
    bench.clear.run(bench.world);
  }
  std::uint64_t allocations = 0;
  std::uint64_t receive_allocations = 0;
  std::uint64_t notices = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.prepare_tick();
    state.ResumeTiming();
    const std::uint64_t start = velmoran::bench::g_allocations.load(std::memory_order_relaxed);
    bench.child_filter.run(bench.world);
    bench.mode_filter.run(bench.world);
    const std::uint64_t before_receive = velmoran::bench::g_allocations.load(std::memory_order_relaxed);
    bench.receive.run(bench.world);
    const std::uint64_t after_receive = velmoran::bench::g_allocations.load(std::memory_order_relaxed);
    bench.clear.run(bench.world);
    allocations += velmoran::bench::g_allocations.load(std::memory_order_relaxed) - start;
    receive_allocations += after_receive - before_receive;
    notices += bench.world.fetch<network::NetworkBroadcastQueue>().items.size();
  }
  state.counters["hits"] = kHitsPerTick;
  state.counters["allocs/tick"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["receive allocs/notice"] =
      notices == 0 ? 0.0 : static_cast<double>(receive_allocations) / static_cast<double>(notices);
}
BENCHMARK(BM_DamageTick)->Unit(benchmark::kMicrosecond);

}  // namespace
