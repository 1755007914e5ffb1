// The game event systems on one core, on a world of 50,000 entities (1,000
// of them players with an inventory) and 10 events in force, none of them
// Halloween or Christmas:
//
//   BM_IdleEventSystemsTick  one tick of `game_events` (no answer, no notice;
//                            its start/finish pass comes once a second, so
//                            one tick in twenty walks the events) and of the
//                            pumpkin and santa hats, which wait for their
//                            event. Counter: `median_tick_us`.
//   BM_IsGameEventActive     one `is_game_event_active` by display name, over
//                            a mix of held and missing kinds in mixed case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/gameevents/components.h"
#include "modules/gameevents/systems/game_events.h"
#include "modules/hats/systems/pumpkinhat.h"
#include "modules/hats/systems/santahat.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules {
namespace {

using gameevents::GameEvent;
using gameevents::GameEventKind;
using Type = GameEventKind::Type;

constexpr int kEntities = 50'000;
constexpr int kPlayers = 1'000;
const gameevents::EventTime kNow = gameevents::EventTime(std::chrono::seconds(1'735'063'200));

// Ten running events of kinds the hats do not wait for.
void fill_events(gameevents::EventManager& manager) {
  constexpr std::array<Type, 10> kinds = {Type::IncreasedExpirience, Type::IncreasedCoins, Type::IncreasedDrop,
                                          Type::GoldenCow,           Type::PotionShop,     Type::DarkNight,
                                          Type::CrateHunt,           Type::Premium,        Type::Sale,
                                          Type::Casino};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::string id = "event-" + std::to_string(i);
    manager.active[id] = GameEvent{id, "Header", "Description", kNow - std::chrono::hours(1),
                                   kNow + std::chrono::hours(1), GameEventKind{kinds[i], 1.5f}};
  }
}

struct EventWorld {
  ecs::World world;
  gameevents::GameEventSystem events{[] { return kNow; }};
  hats::PumpkinHatSystem pumpkin{Config{}};
  hats::SantaHatSystem santa{Config{}};

  EventWorld() {
    ecs::ensure_access<gameevents::GameEventSystem>(world);
    ecs::ensure_access<hats::PumpkinHatSystem>(world);
    ecs::ensure_access<hats::SantaHatSystem>(world);
    world.fetch_mut<core::gameworld::Time>() = core::gameworld::Time{0.05, 100.0};
    for (int i = 0; i < kEntities; ++i) {
      const ecs::Entity e = world.create_entity();
      world.insert(e, TransformComponent(Vec2{static_cast<float>(i % 500), static_cast<float>(i / 500)}, 0.0f));
      health::HealthComponent health;  // alive: the hats' set of the dead stays empty
      health.health.value = 100.0f;
      health.max_health.value = 100.0f;
      world.insert(e, health);
      if (i < kPlayers) world.insert(e, inventory::InventoryComponent{});
    }
    fill_events(world.fetch_mut<gameevents::EventManager>());
    pumpkin.setup(world);
    santa.setup(world);
  }

  void tick() {
    events.run(world);
    pumpkin.run(world);
    santa.run(world);
    world.fetch_mut<network::NetworkBroadcastQueue>().items.clear();
  }
};

void BM_IdleEventSystemsTick(benchmark::State& state) {
  EventWorld w;
  for (int i = 0; i < 40; ++i) w.tick();  // past the first pass and the first request
  std::vector<double> ticks;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    w.tick();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    ticks.push_back(took.count() * 1e6);
  }
  std::nth_element(ticks.begin(), ticks.begin() + ticks.size() / 2, ticks.end());
  state.counters["median_tick_us"] = ticks[ticks.size() / 2];
  state.counters["active_events"] = static_cast<double>(w.world.fetch<gameevents::EventManager>().active.size());
}
BENCHMARK(BM_IdleEventSystemsTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_IsGameEventActive(benchmark::State& state) {
  gameevents::EventManager manager;
  fill_events(manager);
  constexpr std::array<std::string_view, 8> names = {"DarkNight", "halloween", "Christmas", "SALE",
                                                     "premium",   "Easter",    "casino",    "TreasureHunt"};
  std::size_t i = 0;
  std::size_t held = 0;
  for (auto _ : state) {
    const bool active = gameevents::is_game_event_active(manager, names[i++ & 7]);
    benchmark::DoNotOptimize(active);
    held += active ? 1 : 0;
  }
  state.counters["held_share"] = static_cast<double>(held) / static_cast<double>(std::max<std::size_t>(i, 1));
}
BENCHMARK(BM_IsGameEventActive)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace velmoran::modules
