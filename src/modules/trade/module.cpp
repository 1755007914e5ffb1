#include "modules/trade/module.h"

#include "modules/trade/components.h"
#include "modules/trade/systems/trade_system.h"

namespace velmoran::modules::trade {
namespace {

Expected<bool> set_up_world(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(TradeBook{});
  return true;
}

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TradeSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "trade", .register_systems = register_systems, .set_up_world = set_up_world};
}

}  // namespace velmoran::modules::trade
