// One walk of the native actions on one core: 2,000 invokers among 5,000
// entities with a position, buffs and an id, each with five pending
// invocations: "damage" on three entities, "buff" on itself, "aoe_buff" of
// radius 5 at a point near it, a dry-run "heal" of an item use (the stack
// stays) and a dry-run "spawn" at itself. The three performed ones are queued
// again outside the timed region after each walk, and the tick's damage list
// emptied there; the dry runs stay pending from walk to walk. The positions
// come from a fixed seed, and a thousand walks run before the timed ones.
//
// "allocs/walk" counts the calls of the global operator new inside the timed
// region: the handlers' working memory and records are reused once warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "core/argconfig/record_reader.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/actions/invocations.h"
#include "modules/actions/systems/native_actions.h"
#include "modules/actions/table.h"
#include "modules/actions/walk.h"
#include "modules/inventory/item_stack.h"
#include "utils/random.h"
#include "../damage/counting_new.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;
using namespace velmoran::modules::actions;

constexpr int kEntities = 5000;
constexpr int kInvokers = 2000;
constexpr inventory::ItemType kPotion = 7;
constexpr int kWarmWalks = 1000;

std::shared_ptr<const ConfigNode> value(const char* json) {
  return std::make_shared<const ConfigNode>(records::node_of(nlohmann::json::parse(json), nullptr));
}

struct ActionsBench {
  ecs::World world;
  NativeActionTable table = register_native_actions();
  std::vector<ecs::Entity> entities;
  std::shared_ptr<const ConfigNode> damage = value(R"({"damage": 1})");
  std::shared_ptr<const ConfigNode> buff = value(R"({"buff": "speed", "timeout": 5})");
  std::shared_ptr<const ConfigNode> aoe = value(R"({"buff": "gather", "timeout": 5, "radius": 5})");
  std::shared_ptr<const ConfigNode> heal = value(R"({"heal": 10})");
  std::shared_ptr<const ConfigNode> spawn = value(R"({"ty": "pig", "count": 1})");

  ActionsBench() {
    random::seed_thread_generator(45);
    ecs::ensure_access<NativeActionsSystem>(world);
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(id::EntityTable{});
    auto& hash = world.fetch_mut<spatial::SpatialHash>();
    for (int i = 0; i < kEntities; ++i) {
      const ecs::Entity e = world.create_entity();
      const Vec2 at{static_cast<float>(random::uniform_below(900)) + 50.0f,
                    static_cast<float>(random::uniform_below(900)) + 50.0f};
      world.insert(e, TransformComponent(at, 0.0f));
      hash.insert(e, at);
      world.insert(e, buff::BuffComponent{});
      health::HealthComponent hp;
      hp.health.value = 50.0f;
      hp.max_health.value = 100.0f;
      world.insert(e, hp);
      id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), static_cast<std::uint64_t>(i) + 1, e);
      entities.push_back(e);
    }
    inventory::ItemInfo info;
    info.item_type = kPotion;
    info.stack = 10;
    for (int i = 0; i < kInvokers; ++i) {
      inventory::InventoryComponent inventory;
      inventory.grid.slots[0].stack = inventory::make_item_stack(info, 5);
      world.insert(entities[i], std::move(inventory));
      ActionInvocation use;
      use.args = heal;
      use.active_item = kPotion;
      use.dry_run = true;
      use.energy = 1 << 30;
      queue_action_invocation(invocations(), entities[i], "heal", use);
      ActionInvocation place;
      place.args = spawn;
      place.dry_run = true;
      place.energy = 1 << 30;
      queue_action_invocation(invocations(), entities[i], "spawn", place);
    }
    world.fetch_mut<damage::DamageEvents>().events.reserve(kInvokers * 3);
    world.maintain();
    requeue();
  }
  ActionInvocations& invocations() { return world.fetch_mut<ActionInvocations>(); }

  void requeue() {
    auto& all = invocations();
    for (int i = 0; i < kInvokers; ++i) {
      const ecs::Entity e = entities[i];
      if (!has_action_invocation(all, e, "damage")) {
        all.queue_if_absent(e, "damage", damage,
                            ActionTargetEntities{{entities[(i + 1) % kEntities], entities[(i + 2) % kEntities],
                                                  entities[(i + 3) % kEntities]}});
      }
      if (!has_action_invocation(all, e, "buff")) all.queue_if_absent(e, "buff", buff, ActionTargetThis{});
      if (!has_action_invocation(all, e, "aoe_buff")) {
        const Vec2 at = world.get<TransformComponent>(e)->position.value;
        all.queue_if_absent(e, "aoe_buff", aoe, ActionTargetPosition{at});
      }
    }
    world.fetch_mut<damage::DamageEvents>().events.clear();
  }
};

void BM_NativeActionWalk(benchmark::State& state) {
  ActionsBench bench;
  NativeActionContext context = native_action_context(bench.world);
  const auto now = std::chrono::steady_clock::now();
  // The server's steady state: invocations queued and finished tick after
  // tick for a long time (the first walks find the memory in the order the
  // set-up left it, tidier than it stays).
  for (int i = 0; i < kWarmWalks; ++i) {
    run_native_actions(bench.invocations(), bench.table, context, now);
    bench.requeue();
  }
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = bench::g_allocations.load(std::memory_order_relaxed);
    run_native_actions(bench.invocations(), bench.table, context, now);
    allocations += bench::g_allocations.load(std::memory_order_relaxed) - before;
    state.PauseTiming();
    bench.requeue();
    state.ResumeTiming();
  }
  state.counters["allocs/walk"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["invocations"] = 5.0 * kInvokers;
}
BENCHMARK(BM_NativeActionWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
