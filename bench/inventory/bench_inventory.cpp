// One inventory tick on one core: 1,000 players, each with one request in
// its inbox (a swap of grid slot 2 with the cursor, so one slot and the
// cursor change every tick). Measured: the input system and the inventory
// replication together, with the encoding of the queued records left to the
// send pass; the queues are emptied outside the timed region as the send
// pass would. Figures are per tick (one iteration).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/drop/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/inventory/systems/inventory_input.h"
#include "modules/inventory/systems/inventory_replication.h"
#include "modules/network/protos/inventory.msg.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

constexpr int kPlayers = 1000;

struct InventoryBenchWorld {
  ecs::World world;
  inventory::InventoryInputSystem input{1.0f, 5.0f};
  inventory::InventoryReplicationSystem replication;

  InventoryBenchWorld() {
    world.register_component<network::NetworkComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<TransformComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    world.register_component<accounts::AppearanceComponent>();
    world.register_component<inventory::BagComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(ecs::EventChannel<drop::DropEvent>{});
    world.insert_resource(ecs::EventChannel<drop::DropFromEntityEvent>{});
    world.insert_resource(ecs::EventChannel<accounts::ResetAutosaveEvent>{}).register_reader();

    inventory::ItemInfo wood;
    wood.item_type = inventory::item::Log;
    wood.stack = 100;
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity e = world.create_entity();
      network::NetworkComponent network;
      protos::InputSwapItemAndCursor swap;
      swap.index = 2;
      network.received.push_back(protos::make_message(swap));
      world.insert(e, std::move(network));
      inventory::InventoryComponent inv;
      for (int s = 0; s < 45; s += 2) inv.grid.slots[s].stack = inventory::make_item_stack(wood, 50);
      world.insert(e, std::move(inv));
      world.insert(e, TransformComponent({float(i), 0.0f}, 0.0f));
      world.insert(e, authentication::AuthenticationComponent{"user-" + std::to_string(i)});
      world.insert(e, accounts::AppearanceComponent{});
    }
    world.maintain();
    // The first pass sends the new inventories whole; the measured ticks
    // send one slot and the cursor.
    tick();
    drain();
  }

  void tick() {
    input.run(world);
    replication.run(world);
  }

  // Empties the queues; returns how many records they held.
  std::size_t drain() {
    std::size_t queued = 0;
    ecs::join(world.entities(), world.write<network::NetworkComponent>())
        .each([&](ecs::Entity, network::NetworkComponent& n) {
          queued += n.outgoing.size();
          n.outgoing.clear();
        });
    world.maintain();
    return queued;
  }
};

void BM_InventoryInputAndReplication(benchmark::State& state) {
  InventoryBenchWorld bench;
  std::size_t queued = 0;
  for (auto _ : state) {
    bench.tick();
    state.PauseTiming();
    queued += bench.drain();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPlayers);
  // Two per player and tick: the changed slot (62) and the cursor (66).
  state.counters["records_per_tick"] = double(queued) / double(state.iterations());
}
BENCHMARK(BM_InventoryInputAndReplication)->Unit(benchmark::kMicrosecond);

}  // namespace
