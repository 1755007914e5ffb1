#pragma once
// The walk the repair boxes and the smelter share: every station of a kind
// whose chest has its bag gets its items and its progress bar handed to the
// kind's step, and the bag is written back only when the step changed an
// item (every write of a bag sends it to the players who have it open).
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/world.h"
#include "modules/interaction/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/chest.h"

namespace velmoran::modules::crafting {

// `step(station, items, bar)` returns whether it changed `items`.
template <class Station, class Step>
void step_station_bags(ecs::World& world, Step&& step) {
  const auto& chests = world.read<inventory::ChestComponent>();
  auto& bags = world.write<inventory::BagComponent>();
  auto& bars = world.write<interaction::ProgressBarComponent>();
  ecs::join(world.entities(), world.write<Station>()).each([&](ecs::Entity entity, Station& station) {
    const auto* chest = chests.get(entity);
    if (chest == nullptr) return;  // no bag yet: the chest maintenance makes it first
    const auto* bag = std::as_const(bags).get(chest->bag);
    auto* bar = bars.get_mut(entity);
    if (bag == nullptr || bar == nullptr) return;
    inventory::Grid items = bag->grid.value;
    if (!step(station, items, *bar)) return;
    auto* written = bags.get_mut(chest->bag);
    written->grid.value = std::move(items);
    written->grid.dirty = true;
    written->grid.is_setted = true;
  });
}

}  // namespace velmoran::modules::crafting
