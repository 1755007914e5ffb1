#include "modules/crafting/systems/smelter_system.h"

#include <chrono>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/crafting/stations.h"

namespace velmoran::modules::crafting {

void SmelterSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const inventory::ItemsDatabase& database = database_ != nullptr ? *database_ : inventory::items_database();
    const auto now = std::chrono::steady_clock::now();
    const auto& chests = world.read<inventory::ChestComponent>();
    auto& bags = world.write<inventory::BagComponent>();
    auto& bars = world.write<interaction::ProgressBarComponent>();
    ecs::join(world.entities(), world.write<SmelterComponent>())
        .each([&](ecs::Entity smelter_entity, SmelterComponent& smelter) {
          const auto* chest = chests.get(smelter_entity);
          if (chest == nullptr) return;  // no bag yet: the chest maintenance makes it first
          const auto* bag = std::as_const(bags).get(chest->bag);
          auto* bar = bars.get_mut(smelter_entity);
          if (bag == nullptr || bar == nullptr) return;
          // The bag is written only when the smelting changed it: every write
          // of a bag sends it to the players who have it open.
          inventory::Grid items = bag->grid.value;
          if (!smelter_step(smelter, items, *bar, delta, database, now)) return;
          auto* written = bags.get_mut(chest->bag);
          written->grid.value = std::move(items);
          written->grid.dirty = true;
          written->grid.is_setted = true;
        });
  });
}

}  // namespace velmoran::modules::crafting
