// 1,000 build requests through the whole build pipeline in one tick: the
// input stage, the thirteen checks and the build system (each request paid
// from the inventory and its building queued for the next maintenance).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/building/systems/build_checks.h"
#include "modules/building/systems/build_input.h"
#include "modules/building/systems/build_system.h"
#include "modules/crafting/pipeline.h"
#include "modules/hierarchy/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/network/protos/build.msg.h"

namespace {

using namespace velmoran;
using namespace velmoran::modules;

// Builds one world with a wall record and well-stocked players, then reuses it for the whole run.
// Each iteration turns every player into one request, lets the input stage, the checks and the
// build system handle them in that order, and then removes what was built. Filling the message
// queues and the cleanup happen with the timer paused, so the measured part starts from the same
// layout each time.
constexpr int kPlayers = 1000;
// Keys the building record and also gives the requests their type code, so both must use this one
// constant for the lookup to match.
constexpr auto kWall = entities::EntityType::Place;

struct Bench {
  ecs::World world;
  std::vector<ecs::Entity> players;

  Bench() {
    world.register_component<network::NetworkComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<TransformComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    world.register_component<building::BuilderComponent>();
    world.register_component<building::ScaffoldComponent>();
    world.register_component<building::BuildZoneComponent>();
    world.register_component<building::FastBuildMarkerComponent>();
    world.register_component<hierarchy::ParentComponent>();
    world.register_component<hierarchy::ChildComponent>();
    world.register_component<interaction::PlaceComponent>();
    // The bench never advances this clock between iterations.
    world.insert_resource(core::gameworld::Time{0.05, 10.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{});
    building::BuildingsConfiguration buildings;
    building::BuildingRecord wall;
    // One log per wall against a stack of 1,000,000,000 in each inventory, so the stock outlasts
    // any realistic number of iterations without a refill.
    wall.price = {{inventory::item::Log, 1}};
    wall.mode = building::BuildMode::tile;
    wall.limit = 1'000'000;
    buildings.buildings[kWall] = wall;
    world.insert_resource(std::move(buildings));
    inventory::ItemInfo log;
    log.item_type = inventory::item::Log;
    log.stack = 1'000'000'000;
    for (int i = 0; i < kPlayers; ++i) {
      const ecs::Entity p = world.create_entity();
      world.insert(p, network::NetworkComponent{});
      world.insert(p, entities::EntityTypeComponent{entities::EntityType::Player});
      // A grid of 40 columns and 25 rows, 3 units apart: player 41 stands at (3, 3).
      world.insert(p, TransformComponent({static_cast<float>(i % 40) * 3.0f, static_cast<float>(i / 40) * 3.0f}, 0.0f));
      auto inventory = inventory::new_player_inventory();
      inventory.grid.slots[10].stack = inventory::make_item_stack(log, 1'000'000'000);
      world.insert(p, std::move(inventory));
      building::BuilderComponent builder;
      builder.build_radius = 4.0f;
      world.insert(p, std::move(builder));
      players.push_back(p);
    }
    world.maintain();
  }

  // Clears both message lists first, so old requests are not handled again and replies do not pile
  // up. Every player must still have its network component, as the pointer is not checked.
  void queue_requests() {
    auto& networks = world.write<network::NetworkComponent>();
    for (std::size_t i = 0; i < players.size(); ++i) {
      auto& network = *networks.get_mut(players[i]);
      network.received.clear();
      network.outgoing.clear();
      protos::InputBuildRequest m;
      m.id = static_cast<std::int32_t>(i);
      m.build_type = entities::entity_type_code(kWall);
      const Vec2 at = world.get<TransformComponent>(players[i])->position.get();
      // One unit to the right of the player, well inside the build radius of 4. With a spacing of
      // 3, no two requests share a spot.
      m.x = at.x + 1.0f;
      m.y = at.y;
      network.received.push_back(protos::make_message(m));
    }
  }
};

void BM_BuildPipeline1000Requests(benchmark::State& state) {
  Bench bench;
  building::BuildSystemNetworkInput input;
  building::BuildSystem build(0);
  for (auto _ : state) {
    state.PauseTiming();
    bench.queue_requests();
    state.ResumeTiming();
    input.run(bench.world);
    crafting::pipeline::run_all_checks<building::BuildPipeline>(bench.world);
    build.run(bench.world);
    state.PauseTiming();
    bench.world.maintain();  // the buildings are made here, outside the measured tick
    std::vector<ecs::Entity> built;
    // The walls are gathered first and deleted afterwards, so the join does not walk storage that
    // is being changed. Players carry no child component and are left alone.
    ecs::join(bench.world.entities(), bench.world.read<hierarchy::ChildComponent>())
        .each([&](ecs::Entity e, const hierarchy::ChildComponent&) { built.push_back(e); });
    for (const ecs::Entity e : built) bench.world.delete_entity(e);
    for (const ecs::Entity p : bench.players) {
      // Empties the lists that would otherwise still name the deleted walls. The check is needed
      // because players start without a parent component.
      if (auto* parent = bench.world.write<hierarchy::ParentComponent>().get_mut(p)) parent->children.clear();
    }
    bench.world.maintain();
    // The timer has to run again here, since the next iteration begins by pausing it.
    state.ResumeTiming();
  }
  // Makes the reported rate count requests, 1,000 per iteration, not ticks.
  state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_BuildPipeline1000Requests)->Unit(benchmark::kMicrosecond);

}  // namespace
